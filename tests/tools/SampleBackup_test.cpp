// The main road end to end: the sample backup in both layouts, analysed and scanned through
// the hand-over with the real parsers on a test dispatcher, checked for what a person sees:
// how many records of each kind, which are marked deleted, contact names joined to calls and
// messages, message times and texts, and files found where the records say they lie. Also:
// the sample is written byte for byte the same on every run.
#include "BackupFileResolver.h"
#include "EngineLog.h"
#include "ParserRegistration.h"
#include "RecordingScanDelegate.h"
#include "SampleBackup.h"
#include "SamplePhoneData.h"
#include "ScanHandOver.h"
#include "TempDir.h"
#include "TestDispatcher.h"
#include "MD5_CTX.h"
#include "OpenWatch.h"
#include "WxSystemText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

namespace {

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename List, typename Pred>
int CountIf(const List& list, Pred pred) {
    return int(std::count_if(list.begin(), list.end(), [&](const auto& r) { return pred(*r); }));
}

struct LayoutCase {
    const char* name;
    SampleLayout layout;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class SampleScan : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        handOver.SetDispatcher(loop.Dispatcher());
        handOver.setScanFileDelegate(&rec);
        handOver.setBackUpdelegate(&rec);
        handOver.SetWorkParent(dir / "work");
        handOver.SetParsers(MakeParserRegistry());
        ASSERT_TRUE(handOver.InitScanFileSuffix(RECORY_EXC_DIR "/conf", RECORY_EXC_DIR "/Option"));
    }

    // Writes the sample, analyses and scans it with every kind selected; the backup's version is
    // the sample device's, or none as when it cannot be read.
    void Scan(bool withVersion = true) {
        const FixtureResult written = WriteSampleBackup(Folder(), GetParam().layout);
        ASSERT_TRUE(written) << written.error;
        ScanWritten(withVersion);
    }

    std::filesystem::path Folder() const { return dir / SampleDevice(GetParam().layout).sUniqueDeviceId; }

    // Analyses and scans the backup in Folder() as it lies, again after a scan before.
    void ScanWritten(bool withVersion = true) {
        rec.analyzeFinish.clear();
        rec.scanEnds = 0;
        auto info = std::make_shared<DeviceInfo>();
        info->BackUpPath = Folder().string();
        if (withVersion) info->BackUpVersion = SampleDevice(GetParam().layout).sProductVersion;
        handOver.StartAnalyze(info);
        loop.RunUntil([&] { return !rec.analyzeFinish.empty(); });
        ASSERT_EQ(rec.analyzeFinish, (std::vector<std::string>{""}));
        ASSERT_TRUE(handOver.StartScan(info, SelectionArray(kDataKindCount, "1")));
        loop.RunUntil([&] { return rec.scanEnds > 0; });
        ASSERT_TRUE(rec.contacts && rec.callLog && rec.sms && rec.photos && rec.videos && rec.music &&
                    rec.smsPictures && rec.smsMedia);
    }

    TempDir dir{"sample-scan"};
    TestDispatcher loop;
    RecordingScanDelegate rec;
    ScanHandOver handOver;  // after the loop and the delegate: its worker ends first
};

TEST_P(SampleScan, ContactsShowEveryNumberWithItsNameAndPicture) {
    Scan();
    const auto& contacts = *rec.contacts;
    // Fifteen people, one of them with two numbers; three deleted.
    EXPECT_EQ(contacts.size(), 16u);
    EXPECT_EQ(CountIf(contacts, [](const NSContactData& c) { return c.bDelete; }), 3);
    std::map<std::string, const NSContactData*> byPhone;
    for (const auto& c : contacts) {
        EXPECT_TRUE(byPhone.emplace(c->Phone, c.get()).second) << "listed twice: " << c->Phone;
        EXPECT_FALSE(c->Name.empty()) << c->Phone;
    }
    struct Expected {
        const char* phone;
        const char* name;
        bool deleted;
        const char* email;
        const char* pictureStart;  // null: no picture
    };
    const Expected expected[] = {
        {"14155550101", "Parker Emma", false, "emma.parker@example.com", "\xFF\xD8\xFF"},
        {"14155550102", "Miller James", false, "", nullptr},
        {"14155550112", "Miller James", false, "", nullptr},
        {"13800138000", "陈伟", false, "", "\x89PNG"},
        {"971501234567", "الحسن أحمد", false, "", nullptr},
        {"14155550111", "Bay Dental Clinic", false, "", nullptr},
        {"14155550114", "Clark Ethan", true, "", nullptr},
        {"15105550115", "Lewis Ava", true, "", nullptr},
        {"13700002222", "王芳", true, "", nullptr},
    };
    for (const Expected& e : expected) {
        const auto found = byPhone.find(e.phone);
        ASSERT_NE(found, byPhone.end()) << e.phone;
        const NSContactData& c = *found->second;
        EXPECT_EQ(c.Name, e.name) << e.phone;
        EXPECT_EQ(c.bDelete, e.deleted) << e.phone;
        EXPECT_EQ(c.Email, e.email) << e.phone;
        if (!e.pictureStart) {
            EXPECT_TRUE(c.ImagePath.empty()) << e.phone;
            continue;
        }
        // The picture was copied into the scan's work folder, bytes unchanged.
        EXPECT_TRUE(ReadBytes(c.ImagePath).starts_with(e.pictureStart)) << e.phone << " " << c.ImagePath;
        EXPECT_EQ(std::filesystem::path(c.ImagePath).string().rfind((dir / "work").string(), 0), 0u) << c.ImagePath;
    }
}

TEST_P(SampleScan, CallsCarryTheirContactsNames) {
    Scan();
    const auto& calls = *rec.callLog;
    EXPECT_EQ(calls.size(), 14u);
    EXPECT_EQ(CountIf(calls, [](const NSCallLogData& c) { return c.bDelete; }), 3);
    EXPECT_EQ(CountIf(calls, [](const NSCallLogData& c) { return c.nType == 1; }), 6);  // outgoing
    EXPECT_EQ(CountIf(calls, [](const NSCallLogData& c) { return c.lDuration == 0; }), 3);  // missed
    const int64_t earliest = sample::DaysBefore(90, 0, 0);
    for (const auto& c : calls) {
        EXPECT_GE(c->lDataTime, earliest) << c->Phone;
        EXPECT_LE(c->lDataTime, sample::kSampleBackupTime) << c->Phone;
    }
    struct Expected {
        const char* phone;
        const char* name;
        bool deleted;
        int64_t time;
        int64_t duration;
    };
    const Expected expected[] = {
        {"14155550112", "Miller James", false, sample::DaysBefore(28, 10, 15), 180},  // the second number
        {"13800138000", "陈伟", false, sample::DaysBefore(40, 2, 0), 420},
        {"14155550199", "", false, sample::DaysBefore(8, 10, 0), 0},
        {"14155550111", "Bay Dental Clinic", false, sample::DaysBefore(10, 9, 15), 60},
        {"14155550114", "Clark Ethan", true, sample::DaysBefore(74, 8, 50), 180},  // a deleted contact too
        {"16285550103", "Brown Olivia", true, sample::DaysBefore(12, 20, 0), 540},
    };
    for (const Expected& e : expected) {
        const auto found = std::find_if(calls.begin(), calls.end(), [&](const auto& c) {
            return c->Phone == e.phone && c->lDataTime == e.time;
        });
        ASSERT_NE(found, calls.end()) << e.phone;
        EXPECT_EQ((*found)->Name, e.name) << e.phone;
        EXPECT_EQ((*found)->bDelete, e.deleted) << e.phone;
        EXPECT_EQ((*found)->lDuration, e.duration) << e.phone;
    }
}

// Messages beyond the first with the same direction and text in a conversation: old copies of
// a row whose bytes were partly overwritten come back once more with another time.
int ExtraCopies(const NSSMSHeadData& head) {
    std::set<std::pair<int32_t, std::string>> seen;
    for (const auto& m : head.SMSDataList) seen.emplace(m->nType, m->Content);
    return int(head.SMSDataList.size() - seen.size());
}

int StaleCopies(const SmsDictionary& conversations) {
    int stale = 0;
    for (const auto& [key, head] : conversations) stale += ExtraCopies(*head);
    return stale;
}

TEST_P(SampleScan, ConversationsShowNamesTextsAndDeletedMessages) {
    Scan();
    const auto& conversations = *rec.sms;
    EXPECT_EQ(conversations.size(), 9u);
    int messages = 0, deleted = 0;
    for (const auto& [key, head] : conversations) {
        messages += int(head->SMSDataList.size());
        deleted += CountIf(head->SMSDataList, [](const NSSMSData& m) { return m.bDelete; });
        for (const auto& m : head->SMSDataList) {
            EXPECT_GE(m->lDataTime, sample::DaysBefore(90, 0, 0)) << key << " " << m->Content;
            EXPECT_LE(m->lDataTime, sample::kSampleBackupTime) << key << " " << m->Content;
        }
    }
    // Stale copies are checked apart (NoStaleCopyWithADamagedTime below).
    const int stale = StaleCopies(conversations);
    EXPECT_EQ(messages - stale, 35);
    EXPECT_EQ(deleted - stale, 8);

    struct Expected {
        const char* key;
        const char* name;
        size_t messages;
        int deleted;
        const char* newestLive;  // the first live message shown
    };
    const Expected expected[] = {
        {"14155550101", "Parker Emma", 7, 2, "No worries, we just sat down."},
        {"14155550102", "Miller James", 6, 1, "See you there."},
        {"13800138000", "陈伟", 4, 1, "Sure, I'll bring two copies."},
        {"971501234567", "الحسن أحمد", 3, 0, "أهلا وسهلا. See you at the office tomorrow."},
        {"14155550199", "", 2, 0, "Your verification code is 482913."},
        {"olivia.brown84@example.com", "", 4, 0, "Thank you so much!"},  // digits stay in an address
        {"14155550114", "Clark Ethan", 4, 4, nullptr},  // the whole conversation was deleted
        {"13912345678", "李娜", 2, 0, "谢谢娜娜！"},
    };
    for (const Expected& e : expected) {
        const auto found = conversations.find(e.key);
        ASSERT_NE(found, conversations.end()) << e.key;
        const NSSMSHeadData& head = *found->second;
        EXPECT_EQ(head.Name, e.name) << e.key;
        EXPECT_EQ(head.bDelete, e.deleted > 0) << e.key;
        const int stale = ExtraCopies(head);
        ASSERT_EQ(head.SMSDataList.size() - size_t(stale), e.messages) << e.key;
        EXPECT_EQ(CountIf(head.SMSDataList, [](const NSSMSData& m) { return m.bDelete; }) - stale, e.deleted) << e.key;
        // Deleted messages come first, then the live ones, newest first.
        const auto live = std::find_if(head.SMSDataList.begin(), head.SMSDataList.end(),
                                       [](const auto& m) { return !m->bDelete; });
        if (!e.newestLive) {
            EXPECT_EQ(live, head.SMSDataList.end()) << e.key;
            continue;
        }
        ASSERT_NE(live, head.SMSDataList.end()) << e.key;
        EXPECT_EQ((*live)->Content, e.newestLive) << e.key;
    }
    // A deleted message keeps its text, direction and time.
    const auto& emma = conversations.at("14155550101")->SMSDataList;
    const auto photos = std::find_if(emma.begin(), emma.end(), [](const auto& m) {
        return m->Content == "Can you bring the photos from the trip?";
    });
    ASSERT_NE(photos, emma.end());
    EXPECT_TRUE((*photos)->bDelete);
    EXPECT_EQ((*photos)->nType, 1);
    EXPECT_EQ((*photos)->lDataTime, sample::DaysBefore(20, 18, 10));
}

TEST_P(SampleScan, WeChatConversationsCarryLiveAndDeletedMessages) {
    Scan();
    ASSERT_FALSE(rec.wxChats.empty());
    const auto& accounts = *rec.wxChats.back();
    ASSERT_EQ(accounts.size(), 2u);  // the older-store account and the newer-store one
    const NSWxChatAccount& account = accounts[0]->sWxNicek == "Mia Chen" ? *accounts[0] : *accounts[1];
    EXPECT_EQ(account.sWxNicek, "Mia Chen");
    int total = 0, deleted = 0;
    std::set<std::string> partners;
    std::set<int64_t> kinds;
    for (const auto& [key, group] : account.WXChatFriendList) {
        partners.insert(group->FrinedWxNicek);
        for (const auto& m : group->WxSMSList) {
            ++total;
            deleted += m->bDelete ? 1 : 0;
            kinds.insert(m->eType);
        }
    }
    // A group and the conversation whose partner is unknown show "Qun" and a number.
    EXPECT_EQ(partners, (std::set<std::string>{"Li Wei", "Qun1", "Qun2", "City News", "Old Friend"}));
    // Live: 6 of the friend, 4 of the group, 1 of the news account, 2 of the unknown partner;
    // deleted: one of the friend and three of the group carved (a message, an invitation and a
    // recall), the dropped conversation's two rows and its session message.
    EXPECT_EQ(total, 20);
    EXPECT_EQ(deleted, 7);
    EXPECT_EQ(kinds, (std::set<int64_t>{1, 3, 48, 49, 50, 10000, 10002}));
}

// The system texts say what they say (a group's notices without a sender, the deleted ones too;
// a plain text's inline link as its words), and the live picture
// of the conversation whose partner is unknown is found in the backup: the chat view opens it
// and the save writes it from these bytes.
TEST_P(SampleScan, WeChatSystemTextsAndTheUnknownPartnersPicture) {
    Scan();
    ASSERT_FALSE(rec.wxChats.empty());
    const NSWxChatAccount* mia = nullptr;
    for (const auto& a : *rec.wxChats.back())
        if (a->sWxNicek == "Mia Chen") mia = a.get();
    ASSERT_NE(mia, nullptr);
    std::vector<std::string> system;
    const NSWxChatModel* picture = nullptr;
    for (const auto& [key, group] : mia->WXChatFriendList)
        for (const auto& m : group->WxSMSList) {
            if (NSWxChatModel::IsSystemKind(m->eType))
                system.push_back(key + "|" + m->csNicek + "|" + WxReadableSystemText(m->Content));
            if (m->eType == 3 && m->Content.find(Md5Hex("wxid_hikerpal77")) != std::string::npos) picture = m.get();
        }
    std::sort(system.begin(), system.end());
    EXPECT_EQ(system, (std::vector<std::string>{
                          "20881234@chatroom||\"Sun Li\" recalled a message",
                          "20881234@chatroom||\"Zhao Yu\" invited \"Chen Jie\" to the group chat",
                          "20881234@chatroom||\"Zhao Yu\" invited you and \"Sun Li\" to the group chat",
                          "20881234@chatroom||\"Zhao Yu\" recalled a message",
                          "wxid_liwei88|Li Wei|You have added Li Wei as your WeChat contact. Start chatting!",
                          "wxid_oldfriend|Old Friend|Old Friend has enabled friend confirmation. You are "
                          "not yet friends. Send Friend Request"}));
    ASSERT_NE(picture, nullptr);
    const auto bytes = picture->PicImageData();
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 2u);
    EXPECT_EQ((*bytes)[0], 0xFF);  // a JPEG
    EXPECT_EQ((*bytes)[1], 0xD8);
    EXPECT_FALSE(picture->MediaFilePath(NSWxChatModel::MediaFile::PicThum).empty());
}

// Calendar, reminders (calendar database and reminder store), notes, bookmarks and WhatsApp:
// each kind shows its live and deleted records, joined as a person expects.
TEST_P(SampleScan, PersonalKindsShowLiveAndDeletedRecords) {
    Scan();
    ASSERT_TRUE(rec.calendar && rec.reminders && rec.notes && rec.bookmarks && !rec.whatsApp.empty());
    struct Kind {
        const char* name;
        int total, deleted;
        int gotTotal, gotDeleted;
    };
    auto deletedOf = [](const auto& list) { return CountIf(list, [](const auto& r) { return r.bDelete; }); };
    const Kind kinds[] = {
        {"calendar", 6, 2, int(rec.calendar->size()), deletedOf(*rec.calendar)},
        {"reminders", 8, 2, int(rec.reminders->size()), deletedOf(*rec.reminders)},
        {"notes", 6, 2, int(rec.notes->size()), deletedOf(*rec.notes)},
        {"bookmarks", 6, 2, int(rec.bookmarks->size()), deletedOf(*rec.bookmarks)},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(k.gotTotal, k.total) << k.name;
        EXPECT_EQ(k.gotDeleted, k.deleted) << k.name;
    }
    // Deleted records come first.
    EXPECT_TRUE((*rec.calendar)[0]->bDelete && (*rec.notes)[0]->bDelete && (*rec.bookmarks)[0]->bDelete);
    const auto event = std::find_if(rec.calendar->begin(), rec.calendar->end(),
                                    [](const auto& e) { return e->Title == "Dentist"; });
    ASSERT_NE(event, rec.calendar->end());
    EXPECT_EQ((*event)->addres, "Bay Dental Clinic");
    const auto milk = std::find_if(rec.reminders->begin(), rec.reminders->end(),
                                   [](const auto& r) { return r->Title == "Buy milk"; });
    ASSERT_NE(milk, rec.reminders->end());
    EXPECT_EQ((*milk)->Type, "Groceries");
    EXPECT_EQ((*milk)->Location, "Corner shop");
    EXPECT_TRUE((*milk)->bComplete);
    const auto parcel = std::find_if(rec.reminders->begin(), rec.reminders->end(),
                                     [](const auto& r) { return r->Title == "Pick up parcel"; });
    ASSERT_NE(parcel, rec.reminders->end());
    EXPECT_EQ((*parcel)->Location, "Post office, 24th St");  // from the store's location trigger
    // The deleted recipe's body spilled to an overflow page and comes back whole.
    const auto pie = std::find_if(rec.notes->begin(), rec.notes->end(),
                                  [](const auto& n) { return n->Content.starts_with("Grandma's apple pie\n"); });
    ASSERT_NE(pie, rec.notes->end());
    EXPECT_TRUE((*pie)->bDelete);
    EXPECT_GE((*pie)->Content.size(), 9000u);

    const auto& accounts = *rec.whatsApp.back();
    ASSERT_EQ(accounts.size(), 1u);
    std::map<std::string, std::pair<int, int>> chats;  // name -> messages, deleted
    std::shared_ptr<NSWhatsAppChatModel> photo, voice;
    for (const auto& group : accounts[0]->ChatGroupList) {
        for (const auto& m : group->ChatModelList) {
            ++chats[group->sNickname].first;
            chats[group->sNickname].second += m->bDelete ? 1 : 0;
            if (m->eType == 1) photo = m;
            if (m->eType == 3) voice = m;
        }
    }
    const std::map<std::string, std::pair<int, int>> expected = {
        {"Emma Parker", {5, 1}}, {"陈伟", {2, 0}}, {"Hiking club", {4, 1}}};
    EXPECT_EQ(chats, expected);
    // The photo message names its file, found in the backup through the manifest.
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->sFile, "Media/14155550101@s.whatsapp.net/4/2/4f1a9c2e-beach.jpg");
    const auto file = photo->ChatImageFilePath();
    ASSERT_TRUE(file && !file->empty());
    EXPECT_TRUE(ReadBytes(file->path).starts_with("\xFF\xD8\xFF"));
    // So does the voice note, an Opus sound in Ogg.
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->sFile, "Media/14155550101@s.whatsapp.net/9/c/9c3e51b7-voice.opus");
    const auto note = voice->ChatAudioFilePath();
    ASSERT_TRUE(note && !note->empty());
    EXPECT_TRUE(ReadBytes(note->path).starts_with("OggS"));
}

TEST_P(SampleScan, NewerStoreWeChatAccountHasContactsGroupsAndCarvedMessages) {
    Scan();
    ASSERT_FALSE(rec.wxAddressBooks.empty() || rec.wxChats.empty());
    const NSWxChatAddressBookAccount* book = nullptr;
    for (const auto& a : *rec.wxAddressBooks.back())
        if (a->WxNicek == "Leo Wang") book = a.get();
    ASSERT_NE(book, nullptr);
    // name -> deleted, per category (friends, official accounts, group chats with their members)
    std::map<std::string, bool> friends, officials, members;
    std::string groupName;
    for (const auto& category : book->AddressBookList) {
        for (const auto& m : category->AddressBookModelList)
            (category->WXType == 1 ? officials : friends)[m->NickName.empty() ? m->WxDefaultId : m->NickName] = m->bDelete;
        for (const auto& group : category->NextModel) {
            groupName = group->AddressBookName;
            for (const auto& m : group->AddressBookModelList) members[m->WxDefaultId] = m->bDelete;
        }
    }
    EXPECT_EQ(friends.at("Sun Mei"), false);
    EXPECT_EQ(friends.at("Ex Colleague"), true);  // type 4 in the contact table
    EXPECT_EQ(friends.at("Old Mate"), true);      // known only from the chat record file
    EXPECT_EQ(friends.at("Leo Wang"), false);     // the owner
    EXPECT_EQ(officials, (std::map<std::string, bool>{{"Weather Daily", false}}));
    EXPECT_EQ(groupName, "Book Club");
    EXPECT_EQ(members, (std::map<std::string, bool>{{"wxid_sunmei22", false}, {"wxid_tianhe7", true}, {"wxid_leowang01", false}}));
    EXPECT_FALSE(book->DeleteAddressBookList.empty());

    const NSWxChatAccount* chats = nullptr;
    for (const auto& a : *rec.wxChats.back())
        if (a->sWxNicek == "Leo Wang") chats = a.get();
    ASSERT_NE(chats, nullptr);
    std::map<std::string, std::vector<std::pair<std::string, bool>>> texts;  // partner -> (content, deleted)
    for (const auto& [key, group] : chats->WXChatFriendList)
        for (const auto& m : group->WxSMSList) texts[group->FrinedWxNicek].push_back({m->Content, m->bDelete});
    using Texts = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(texts["Sun Mei"], (Texts{{"Have you started the new novel?", false},
                                       {"Did you like the ending?", true},
                                       {"Yes, halfway through.", false}}));
    const std::string joined = "\"Tian He\" joined the group chat via the QR code shared by \"Sun Mei\"";
    EXPECT_EQ(texts["Book Club"],
              (Texts{{joined, true}, {"Meeting on Friday?", false}, {"I will bring the snacks", true}}));
    ASSERT_EQ(texts["Weather Daily"].size(), 1u);
    EXPECT_TRUE(texts["Weather Daily"][0].second);
}

TEST_P(SampleScan, MediaAndAttachmentsAreFoundWhereTheyLie) {
    Scan();
    struct Kind {
        const char* name;
        const Delivered<NSDeletedFile>& files;
        size_t count;
        const char* bytesStart;  // of every file of the kind
    };
    const Kind kinds[] = {
        {"photos", rec.photos, 6, nullptr},
        {"videos", rec.videos, 1, "\0\0\0\x18" "ftypqt  "},
        {"voice memos", rec.music, 1, "\0\0\0\x18" "ftypM4A "},
        {"message pictures", rec.smsPictures, 2, nullptr},
        {"message files", rec.smsMedia, 2, nullptr},
        {"WeChat pictures", rec.wxPictures, 2, nullptr},  // a picture and its thumbnail
    };
    for (const Kind& k : kinds) {
        ASSERT_EQ(k.files->size(), k.count) << k.name;
        for (const auto& f : *k.files) {
            EXPECT_FALSE(f->DeleteMark) << k.name;
            // The location is found without regard to case, as in every real backup.
            const auto path = BackupFileResolver(f->BackUpPath).Resolve(f->SHA1);
            ASSERT_TRUE(path) << k.name << " " << f->SHA1;
            const std::string bytes = ReadBytes(*path);
            EXPECT_FALSE(bytes.empty()) << k.name << " " << f->SHA1;
            if (k.bytesStart) {
                EXPECT_TRUE(bytes.starts_with(std::string_view(k.bytesStart, 12))) << k.name << " " << f->FileName;
            }
        }
    }
    // Photos: five JPEGs and one PNG, newest first.
    std::vector<std::string> suffixes;
    for (const auto& f : *rec.photos) suffixes.push_back(f->Suffix);
    EXPECT_EQ(suffixes, (std::vector<std::string>{"*.png;", "*.jpg;", "*.jpg;", "*.jpg;", "*.jpg;", "*.jpg;"}));
    std::vector<std::string> files;
    for (const auto& f : *rec.smsMedia) files.push_back(f->Suffix);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"*.pdf;", "*.vcf;"}));
}

// The sample's message table has outgrown its root page, and the interior cell written at the
// end of that page overwrote the last bytes (the date) of the old copy of message 1 left there.
// That copy must not come back as a second deleted message with a wrong time: a candidate that
// starts in a page's free space ends before the page's live cells, interior cells included.
TEST_P(SampleScan, NoStaleCopyWithADamagedTime) {
    Scan();
    EXPECT_EQ(StaleCopies(*rec.sms), 0);
}

// A backup whose version cannot be read is read in the layout its files show: its messages,
// calls, calendar and notes are all found, and the log says which layout was taken. Before, the
// oldest layout was taken and those kinds of an iOS 9 backup came out empty.
TEST_P(SampleScan, WithoutAReadableVersionTheFilesChooseTheLayout) {
    std::vector<std::string> log;
    std::mutex logMutex;
    const auto previous = SetEngineLogSink([&](std::string_view line) {
        std::lock_guard lock(logMutex);
        log.emplace_back(line);
    });
    Scan(false);
    SetEngineLogSink(previous);
    ASSERT_TRUE(rec.calendar && rec.notes);
    int messages = 0;
    for (const auto& [key, head] : *rec.sms) messages += int(head->SMSDataList.size());
    EXPECT_EQ(rec.sms->size(), 9u);
    EXPECT_GT(messages, 0);
    EXPECT_EQ(rec.callLog->size(), 14u);
    EXPECT_EQ(rec.calendar->size(), 6u);
    EXPECT_EQ(rec.notes->size(), 6u);
    const std::string layout = GetParam().layout == SampleLayout::Mbdb ? "iOS 9" : "iOS 10";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
        return l.find("the backup's version cannot be read; it is read in the layout of " + layout) != std::string::npos;
    }));
}

namespace {

// How many records of each kind the last scan delivered (conversations and their messages for
// messages, accounts for the messengers).
std::map<std::string, size_t> DeliveredCounts(const RecordingScanDelegate& rec) {
    std::map<std::string, size_t> counts;
    auto count = [&](const char* kind, const auto& list) { counts[kind] = list ? list->size() : 0; };
    count("photos", rec.photos);
    count("videos", rec.videos);
    count("voice memos", rec.music);
    count("message pictures", rec.smsPictures);
    count("message files", rec.smsMedia);
    count("note pictures", rec.memoPictures);
    count("note files", rec.memoMedia);
    count("WeChat pictures", rec.wxPictures);
    count("WeChat files", rec.wxMedia);
    count("WhatsApp pictures", rec.waPictures);
    count("WhatsApp files", rec.waMedia);
    count("conversations", rec.sms);
    count("calls", rec.callLog);
    count("contacts", rec.contacts);
    count("bookmarks", rec.bookmarks);
    count("reminders", rec.reminders);
    count("notes", rec.notes);
    count("calendar", rec.calendar);
    for (const auto& [address, head] : rec.sms ? *rec.sms : SmsDictionary())
        counts["messages"] += head->SMSDataList.size();
    auto last = [](const auto& deliveries) -> size_t {
        return deliveries.empty() || !deliveries.back() ? 0 : deliveries.back()->size();
    };
    counts["WeChat address books"] = last(rec.wxAddressBooks);
    counts["WeChat accounts"] = last(rec.wxChats);
    counts["WhatsApp accounts"] = last(rec.whatsApp);
    return counts;
}

}  // namespace

// The folder of the sample that holds the message database, replaced by a link to the same folder
// elsewhere: the scan neither lists nor opens the folder outside nor reads any file of it, and
// delivers what it delivers with that folder gone. Before, the lookup of the database listed the
// folder outside through the link (its file was then refused).
TEST_P(SampleScan, AFolderThatIsALinkIsNeitherListedNorOpened) {
    if (GetParam().layout != SampleLayout::ManifestDb)
        GTEST_SKIP() << "a backup of this layout has no two-hex folders";
    ASSERT_TRUE(WriteSampleBackup(Folder(), GetParam().layout));
    const std::filesystem::path linked = Folder() / "3d";  // "HomeDomain-Library/SMS/sms.db" -> 3d0d7e5f...
    ASSERT_TRUE(std::filesystem::is_regular_file(linked / "3d0d7e5fb2ce288813306e4d4636395e047a3d28"));
    const std::filesystem::path outside = dir / "outside";
    std::filesystem::rename(linked, outside);
    std::filesystem::create_directory_symlink(outside, linked);
    {
        OpenWatch watch(outside);
        ASSERT_TRUE(watch.Watching());
        ScanWritten();
        EXPECT_FALSE(watch.FolderReached());
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
    }
    const auto throughLink = DeliveredCounts(rec);
    EXPECT_EQ(throughLink.at("conversations"), 0u);
    EXPECT_GT(throughLink.at("calls"), 0u);
    std::filesystem::remove(linked);
    ScanWritten();
    EXPECT_EQ(throughLink, DeliveredCounts(rec));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SampleScan,
                         ::testing::Values(LayoutCase{"ManifestDb_iOS14", SampleLayout::ManifestDb},
                                           LayoutCase{"Mbdb_iOS9", SampleLayout::Mbdb}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs write the same files with the same bytes, so the sample a person tries is the one
// the tests checked.
TEST(SampleBackupWriter, WritesTheSameBytesEveryTime) {
    for (const SampleLayout layout : {SampleLayout::ManifestDb, SampleLayout::Mbdb}) {
        TempDir dir("sample-twice");
        ASSERT_TRUE(WriteSampleBackup(dir / "a", layout));
        ASSERT_TRUE(WriteSampleBackup(dir / "b", layout));
        std::map<std::string, std::string> a, b;
        for (auto* side : {&a, &b}) {
            const auto root = dir / (side == &a ? "a" : "b");
            for (const auto& e : std::filesystem::recursive_directory_iterator(root))
                if (e.is_regular_file()) (*side)[std::filesystem::relative(e.path(), root).string()] = ReadBytes(e.path());
        }
        // Sixteen phone files, the manifest, three property lists, eight WeChat files of the
        // older store (two of them a picture) and five of the newer, and the calendar, reminder
        // store, notes, bookmarks and WhatsApp databases with one WhatsApp photo and one voice note.
        EXPECT_EQ(a.size(), 40u);
        EXPECT_TRUE(a == b);
    }
}

}  // namespace
