/*
 * Builds small backups and settings files in temporary folders and checks which WeChat accounts
 * and WhatsApp stores are found in them, and with what values. The first two tests go the whole
 * way, from a written manifest through the parser to the account records. The others feed bytes
 * straight to the two settings readers, the MMKV scan and the archive reader, to pin their rules
 * on damaged, reordered and very large input. The helpers at the top encode both formats by hand,
 * so a case can also hold lengths that don't fit.
 */
#include "BackupBuilder.h"
#include "CHandles.h"
#include "CMbdbFileParser.h"
#include "HangGuard.h"
#include "MD5_CTX.h"
#include "TempDir.h"
#include "WeChatStores.h"
#include "WideLists.h"
#include "WxAccountSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr const char* kWx = "AppDomain-com.tencent.xin";
constexpr const char* kWa = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";

// A settings archive whose $objects array holds the given texts.
std::string SettingsArchive(std::initializer_list<std::string> objects) {
    // The root owns the whole tree: the strings pass to the array and the array to the dictionary,
    // so none of them may be freed separately.
    PlistPtr root(plist_new_dict());
    plist_t array = plist_new_array();
    for (const std::string& o : objects) plist_array_append_item(array, plist_new_string(o.c_str()));
    plist_dict_set_item(root.get(), "$objects", array);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    // Built with an explicit length, because a binary property list contains zero bytes; the
    // buffer belongs to the caller and is freed next.
    std::string out(bin, length);
    free(bin);
    return out;
}

// Writes seven bits a byte, lowest first, with the high bit set on each byte but the last: 200
// becomes C8 01. Zero still takes one byte.
std::string Varint(uint64_t v) {
    std::string out;
    while (v >= 0x80) {
        out.push_back(char(0x80 | (v & 0x7f)));
        v >>= 7;
    }
    out.push_back(char(v));
    return out;
}

// One MMKV entry: key length, key, value length, text length, text.
std::string MmkvEntry(const std::string& key, const std::string& text) {
    // The text is wrapped in two lengths, and the outer one counts the inner: key "88" with text
    // "Bee" gives 02 "88" 04 03 "Bee". The scan's cases rely on that relation.
    const std::string value = Varint(text.size()) + text;
    return Varint(key.size()) + key + Varint(value.size()) + value;
}

// Only a view: the string must outlive the span, so don't pass a temporary whose result is kept.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

const std::string kAvatar = std::string(kWxAvatarHostPrefix) + "mmhead/ver_1/abc/132";

}  // namespace

TEST(WxAccountDiscovery, FindsAccountsFromSettingsArchivesAndMmkvFiles) {
    // An account's folder is named by the hash of its user name. For the second account that hash
    // is the only link between the folder and its MMKV file, whose name ends in the plain user
    // name.
    const std::string a = "Documents/" + Md5Hex("wxid_a");
    const std::string b = "Documents/" + Md5Hex("wxid_b");
    const std::string c = "Documents/" + Md5Hex("nobody");
    const std::string d = "Documents/" + Md5Hex("wxid_d");
    // The user name comes first because entries before it are ignored. Key "87" fills sWxId, "88"
    // the nick name and "headimgurl" the avatar.
    const std::string mmkvB = "wxid_b" + MmkvEntry("87", "bee_id") + MmkvEntry("88", "Bee") +
                              MmkvEntry("headimgurl", kAvatar);
    BackupBuilder builder;
    // Near misses are mixed in with the real files: names ending in .tmp, -wal, .bak and .crc, and
    // an MMKV file for "(null)". The .crc file carries a valid entry with the nick name "Wrong",
    // so reading it by mistake would show up in the second account.
    builder.AddFile(kWx, a + "/DB/MM.sqlite", "db")
        .AddFile(kWx, a + "/mmsetting.archive",
                 SettingsArchive({"$null", "x", "wxid_a", "Alice", "some text ending in 132", kAvatar,
                                  std::string(kWxAvatarHostPrefix) + "late"}))
        .AddFile(kWx, a + "/DB/WCDB_Contact.sqlite", "db")
        .AddFile(kWx, a + "/fts/fts_message.db", "db")
        .AddFile(kWx, a + "/session/data/11/aa", "s")      // after both databases: still listed
        .AddFile(kWx, a + "/session/data/11/aa.tmp", "s")
        .AddFile(kWx, a + "/session/lsm_data/1", "l")
        .AddFile(kWx, a + "/DB/message_1.sqlite", "db")
        .AddFile(kWx, a + "/DB/message_1.sqlite-wal", "w")
        .AddFile(kWx, a + "/Brand/BrandMsg.db", "db")
        .AddFile(kWx, a + "/Brand/BrandMsg2.db", "db")
        .AddFile(kWx, b + "/DB/MM.sqlite", "db")
        .AddFile(kWx, "Documents/MMappedKV/mmsetting.archive.wxid_b", mmkvB)
        .AddFile(kWx, "Documents/MMappedKV/mmsetting.archive.wxid_b.crc", "wxid_b" + MmkvEntry("88", "Wrong"))
        .AddFile(kWx, "Documents/MMappedKV/mmsetting.archive.(null)", "x")
        .AddFile(kWx, c + "/DB/MM.sqlite", "db")  // no settings, no MMKV file: dropped
        .AddFile(kWx, d + "/DB/MM.sqlite", "db")
        .AddFile(kWx, d + "/mmsetting.archive", SettingsArchive({"$null", "x", "wxid_d"}))
        .AddFile(kWx, "Documents/other/DB/MM.sqlite.bak", "db")
        .AddFile(kWa, "ChatStorage.sqlite", "db")
        .AddFile(kWa, "ChatStorage.sqlite-wal", "w")
        .AddFile(kWa, "Second/ChatStorage.sqlite", "db");
    TempDir dir;
    ASSERT_TRUE(builder.WriteMbdbBackup(dir.Path()));
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9));

    parser.LoadWxAccounts();
    const WxAccountList& accounts = parser.LoadWxAccounts();  // a second call lists nothing twice
    ASSERT_EQ(accounts.size(), 3u);
    auto loc = [](const std::string& rel) { return MakeBackupFileId(kWx, rel); };
    const std::string root = "/var/mobile/Applications/com.tencent.xin/";

    const WxAccountRecord& alice = *accounts[0];
    EXPECT_EQ(alice.nIndex, 0);
    // The device path is made from the domain without its "AppDomain-" prefix, followed by the
    // relative folder.
    EXPECT_EQ(alice.sFolder, root + a);
    // This archive has no keys, only a list of objects, so it is read by position: object 2 is the
    // user name and object 3 the nick name.
    EXPECT_EQ(alice.sUserName, "wxid_a");
    EXPECT_EQ(alice.sWxId, "wxid_a");
    EXPECT_EQ(alice.sNickName, "Alice");
    // The text ending in 132 that stands before the avatar is skipped, and the later avatar-like
    // text is not reached, since the walk ends at the first avatar ending in 132.
    EXPECT_EQ(alice.sHeadUrl, kAvatar);
    EXPECT_EQ(alice.sMainDb, loc(a + "/DB/MM.sqlite"));
    EXPECT_EQ(alice.sContactDb, loc(a + "/DB/WCDB_Contact.sqlite"));
    EXPECT_EQ(alice.sFtsDb, loc(a + "/fts/fts_message.db"));
    // The .tmp file beside it is not listed.
    EXPECT_EQ(alice.lstSessionFiles, std::vector<std::string>{loc(a + "/session/data/11/aa")});
    EXPECT_EQ(alice.lstLsmFiles, std::vector<std::string>{loc(a + "/session/lsm_data/1")});
    EXPECT_EQ(alice.lstMessageDbs, std::vector<std::string>{loc(a + "/DB/message_1.sqlite")});
    // Both brand databases are in the backup, and BrandMsg2.db is the one kept.
    EXPECT_EQ(alice.sBrandDb, loc(a + "/Brand/BrandMsg2.db"));

    const WxAccountRecord& bee = *accounts[1];
    EXPECT_EQ(bee.nIndex, 1);
    EXPECT_EQ(bee.sUserName, "wxid_b");
    EXPECT_EQ(bee.sWxId, "bee_id");
    EXPECT_EQ(bee.sNickName, "Bee");
    EXPECT_EQ(bee.sHeadUrl, kAvatar);
    EXPECT_TRUE(bee.lstLsmFiles.empty());

    // The account without matching settings is left out and the next one takes its index; a
    // settings archive of fewer than four objects gives no nick name.
    const WxAccountRecord& dee = *accounts[2];
    EXPECT_EQ(dee.nIndex, 2);
    EXPECT_EQ(dee.sFolder, root + d);
    EXPECT_EQ(dee.sUserName, "wxid_d");
    EXPECT_EQ(dee.sNickName, "");
    EXPECT_EQ(dee.sHeadUrl, "");

    // Called twice, as with the accounts, to show that a repeat adds no stores; the -wal file
    // makes no store of its own either.
    parser.LoadWaStores();
    const WaStoreList& stores = parser.LoadWaStores();
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0]->sFolder, "/var/mobile/Applications/group.net.whatsapp.WhatsApp.shared/");
    EXPECT_EQ(stores[0]->sStoreFile, MakeBackupFileId(kWa, "ChatStorage.sqlite"));
    EXPECT_EQ(stores[1]->sFolder, "/var/mobile/Applications/group.net.whatsapp.WhatsApp.shared/Second/");
    // Unlike the accounts, the second store does not get a running index.
    EXPECT_EQ(stores[1]->nIndex, 0);
}

TEST(WxAccountDiscovery, SettingsFileMissingFromTheFolderKeepsTheAccount) {
    TempDir dir;
    const std::string a = "Documents/" + Md5Hex("wxid_a");
    BackupBuilder builder;
    builder.AddFile(kWx, a + "/DB/MM.sqlite", "db").AddFile(kWx, a + "/mmsetting.archive", "not a property list");
    ASSERT_TRUE(builder.WriteManifestDbBackup(dir.Path()));
    // Entries are in the order they were added, so index 1 is the settings archive; adding a file
    // before it would remove the wrong one. The manifest still lists the file after it is gone.
    std::filesystem::remove(dir / BackupBuilder::FileName(builder.Entries()[1]));
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.db").string(), dir.Path().string(), 10));
    const WxAccountList& accounts = parser.LoadWxAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->sUserName, "");
    // File ids from this kind of manifest begin with a two-character folder, so the slash is the
    // third character.
    EXPECT_EQ(accounts[0]->sMainDb.substr(2, 1), "/");
}

// Rules M1-M4 of the MMKV scan.
TEST(WxAccountDiscovery, MmkvScanTakesOnlyFittingValuesAfterTheUserName) {
    struct Case {
        const char* name;
        std::string bytes;
        MmkvAccountValues want;
    };
    const std::string head = "....";  // keys count from offset 4 on (M3)
    // The literals are split after "\x02" because a hex escape takes every hex digit that follows:
    // unsplit, the 8 and 7 of the key would become part of the escape. In the M2 case the outer
    // length says 9, but one length byte and three text bytes make 4, so the entry is passed over
    // and the later "good" is taken.
    const Case cases[] = {
        {"user name never occurs", head + MmkvEntry("87", "id") + MmkvEntry("88", "nick"), {}},
        {"values before the user name are ignored (M1)",
         head + MmkvEntry("88", "early") + "wxid_u" + MmkvEntry("88", "late"), {"", "late", ""}},
        {"a value whose lengths disagree is passed over (M2)",
         head + "wxid_u" + "\x02" "87" + Varint(9) + Varint(3) + "abc" + MmkvEntry("87", "good"), {"good", "", ""}},
        {"the first fitting value wins", head + "wxid_u" + MmkvEntry("87", "one") + MmkvEntry("87", "two"),
         {"one", "", ""}},
        {"a length running past the end reads nothing (M4)",
         head + "wxid_u" + "\x02" "88" + Varint(200) + Varint(199) + "short", {}},
        {"all three", head + "wxid_u" + MmkvEntry("headimgurl", "http://x/1") + MmkvEntry("88", "N") +
                          MmkvEntry("87", "I"),
         {"I", "N", "http://x/1"}},
        {"cut inside the key", head + "wxid_u" + "\x02" "8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MmkvAccountValues got = ScanMmkvSettings(Bytes(c.bytes), "wxid_u");
        EXPECT_EQ(got.sWxId, c.want.sWxId);
        EXPECT_EQ(got.sNickName, c.want.sNickName);
        EXPECT_EQ(got.sHeadUrl, c.want.sHeadUrl);
    }
}

// The archive's objects are in the encoder's order: the values are read by their keys, so an
// archive that lists the alias first names the same account; only an archive without the keys
// is read by position, its avatar found by the walk over its texts.
TEST(WxAccountDiscovery, SettingsArchiveValuesByKeyElsePositionAndAvatarWalk) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string archive;
        std::string user, nick, avatar;
    };
    const std::string p(kWxAvatarHostPrefix);
    const std::string avatar = p + "mmhead/ver_1/key/132";
    const wxdb::SettingsValues values{"wxid_owner", "Owner Nick", "owner_alias", avatar};
    // The alias must never turn up as the user name, and a missing nick name stays empty instead
    // of being filled from a neighbouring object. In the positional cases, an avatar not ending in
    // 132 is only remembered: "a/0" gives way to a later "b/0", but once one is held, any text
    // ending in 132 stops the walk, so "b/132" is not reached.
    const Case cases[] = {
        {"keys, the user name first", wxdb::SettingsArchive(values), "wxid_owner", "Owner Nick", avatar},
        {"keys, the alias first", wxdb::SettingsArchive(values, wxdb::SettingsOrder::AliasFirst), "wxid_owner",
         "Owner Nick", avatar},
        {"keys, no nick name", wxdb::SettingsArchive({"wxid_owner", "", "owner_alias", ""}, wxdb::SettingsOrder::AliasFirst),
         "wxid_owner", "", ""},
        {"a 132 text before any avatar does not stop the walk",
         SettingsArchive({"$null", "", "u", "n", "not an avatar 132", p + "a/132", p + "b/0"}), "u", "n", p + "a/132"},
        {"a 132 text after an avatar ends the walk",
         SettingsArchive({"$null", "", "u", "n", p + "a/0", "some text ending in 132", p + "b/132"}), "u", "n",
         p + "a/0"},
        {"without a 132 avatar the last avatar wins", SettingsArchive({"$null", "", "u", "n", p + "a/0", p + "b/0"}),
         "u", "n", p + "b/0"},
        {"the bare prefix is no avatar", SettingsArchive({"$null", "", "u", "n", p}), "u", "n", ""},
        {"two objects: no names", SettingsArchive({"$null", "x"}), "", "", ""},
        {"not a property list", "garbage", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(dir / "s", c.archive.data(), c.archive.size()));
        const auto got = ReadWxAccountSettings((dir / "s").string());
        // A result is present even for garbage, with empty values; callers must not take its
        // presence as proof that an account was read.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->sUserName, c.user);
        EXPECT_EQ(got->sNickName, c.nick);
        EXPECT_EQ(got->sHeadUrl, c.avatar);
    }
    EXPECT_FALSE(ReadWxAccountSettings("/tmp/\xff\xfe/s"));  // a path that is not UTF-8 drops the account
}


// Settings archives of hundreds of thousands of items are read in one walk of each array: an
// archived dictionary of 150,000 pairs with the account's values last, and an archive whose
// avatar is found by the walk over 300,000 texts like avatars (before, each item was found by a
// walk from its array's start: minutes of work). A stop ends the walks.
TEST(WxAccountDiscovery, WideSettingsArchivesAreWalkedOnceAndAStopEndsTheWalk) {
    TempDir dir;
    const std::string p(kWxAvatarHostPrefix);
    std::vector<std::string> avatars;
    // None of these ends in 132, so each is only a candidate and the walk has to go on to the very
    // last text.
    for (size_t i = 0; i < 300'000; ++i) avatars.push_back(p + "mmhead/" + std::to_string(i) + "/0");
    avatars.push_back(p + "mmhead/last/132");
    struct Case {
        const char* name;
        std::vector<uint8_t> archive;
        WxAccountSettings want;
    };
    const Case cases[] = {
        {"150,000 pairs before the account's",
         WideKeyedArchive(150'000, {{"UsrName", "wxid_w"}, {"NickName", "Wide"}, {"HeadImgUrl", p + "w/132"}}),
         {"wxid_w", "Wide", p + "w/132"}},
        {"300,000 avatar-like texts", KeyedArchiveWithTexts({{"UsrName", "wxid_t"}, {"NickName", "Texts"}}, avatars),
         {"wxid_t", "Texts", p + "mmhead/last/132"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(dir / "s", c.archive.data(), c.archive.size()));
        // Declared before the guard so that it outlives the guard's callback, and atomic so that
        // it can be set from another thread while the reader polls it.
        std::atomic<bool> stop{false};
        HangGuard guard("the walk", [&] { stop = true; });
        const auto got = ReadWxAccountSettings((dir / "s").string(), {}, [&] { return stop.load(); });
        guard.Finish();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->sUserName, c.want.sUserName);
        EXPECT_EQ(got->sNickName, c.want.sNickName);
        EXPECT_EQ(got->sHeadUrl, c.want.sHeadUrl);
        // A stop requested from the start still returns a result, but an empty one, so by its
        // values it looks the same as an unreadable archive.
        const auto stopped = ReadWxAccountSettings((dir / "s").string(), {}, [] { return true; });
        ASSERT_TRUE(stopped);
        EXPECT_EQ(stopped->sUserName, "");
        EXPECT_EQ(stopped->sHeadUrl, "");
    }
}
