// Session files of one account.
//
// Contact block, layout A: fields one after the other by tag byte:
//   0x0A (first)  header: varint nested length, 0x50 varint, 0x22 nickname, 0x0A user name
//                 (not empty); a new node then needs 0x32 remark, 0x12 alias, 0x72 head URL
//   0x32/0x3A/0x42 place texts 1..3 (before the header: the address)
//   0x4A signature; 0x48 (first time, >= 5 bytes left) varint, 0x58, varint (rule S2)
//   0x1A member list of a group (after the header); anything else skipped (rule S1)
// Contact block, layout B: header 0x0A | length H; an optional 0x48 prefix (0x50 within five
//   bytes, 0x58 within five more, a varint); 0x0A user name; then 0x12 alias, 0x22 nickname,
//   0x32 remark, 0x72 head URL under their conditions (the head URL ends the header); after the
//   header 0x20 field 4, 0x32/0x3A/0x42 place texts, 0x1A member list, 0x4A signature (ends).
// Rules: S1 skipping a field reads tag, length and jumps the value unless it starts with 0x0A;
// S2 a missing required field fails the layout; S3 every length must fit what is left.
#include "CWxSession.h"

#include "BackupFileAccess.h"
#include "ByteReader.h"
#include "CScanManager.h"
#include "EngineLog.h"
#include "FieldReaders.h"
#include "ScanCategory.h"
#include "TextHelpers.h"
#include "WxMessageContent.h"

#include <algorithm>


namespace {

constexpr uint8_t kTagHeader = 0x0A;
constexpr uint8_t kTagMessageBlock = 0x12;
constexpr size_t kMinMessageBlock = 12;
constexpr size_t kMaxSessionFileBytes = 16u << 20;  // a session file is a few kilobytes

// Looks without moving the cursor. At the end it gives nullopt, which equals no tag, so callers
// can compare the result directly.
std::optional<uint8_t> PeekByte(const ByteReader& r) {
    if (r.AtEnd()) return std::nullopt;
    return r.Bytes()[r.Position()];
}

// A varint at the cursor (rule S3 with fit); the cursor moves past it.
std::optional<uint64_t> Varint(ByteReader& r, bool fit) {
    // On failure the cursor stays where it was. Lengths are read with fit, plain numbers such as
    // times without it, because their value may well exceed the count of bytes left.
    uint64_t v = 0;
    const int32_t n = ReadProtoVarint(r.Bytes().subspan(r.Position()), v, fit);
    if (n < 0) return std::nullopt;
    r.Skip(static_cast<size_t>(n));
    return v;
}

// The text field with this tag at the cursor.
std::optional<std::string> Field(ByteReader& r, uint8_t tag) {
    // The cursor does not move on another tag. Callers that need a field at this very place treat
    // nullopt as a failed layout, without telling a wrong tag from an unreadable text.
    if (PeekByte(r) != tag) return std::nullopt;
    std::string out;
    if (!ReadTagLenTextField(r, &out, true)) return std::nullopt;
    return out;
}

bool Skip(ByteReader& r) { return ReadTagLenTextField(r, nullptr, false); }

// Address from the three place texts.
std::string MakeAddress(const std::string& a, const std::string& b, const std::string& c) {
    // "A", "B", "C" give "A/B/C"; "A" alone gives "A"; "A", empty, "C" give "A/C"; "A", "B", empty
    // give "A/B/". Three empty texts give "/", which is not empty, so layout B still accepts a
    // signature after them.
    if (!a.empty() && b.empty() && c.empty()) return a;
    std::string out = a + "/";
    if (!b.empty()) out += b + "/";
    return out + c;
}

void FillIfEmpty(std::string& target, const std::string& value) {
    if (target.empty() && !value.empty()) target = value;
}

}  // namespace

// The state of one contact block being read.
struct CWxSession::Filling {
    // found and node together tell the case: found alone is a live contact, both are a deleted
    // contact to be completed, node alone is a contact to be added.
    WxContactNode* found = nullptr;           // the account's contact of that name
    std::unique_ptr<WxContactNode> node;      // the new node being filled (null: a live contact)
    // Set once a user name was accepted; ParseContactBlock gives no contact without it.
    bool settled = false;
    std::string place[3];
    bool placeRead[3] = {false, false, false};
    std::string signature;
    int32_t kind = 0;
};

CWxSession::CWxSession(CScanManager* engine, int32_t nAccountIndex)
    : PhoneParserBase(engine, ToMask(ScanCategory::WxAddressBook)), m_accountIndex(nAccountIndex) {}

bool CWxSession::Run() {
    if (Stopped()) return false;
    const WxAccountRecord* account = Engine()->FindWxAccount(m_accountIndex);
    if (!account) return false;
    // Contacts are read in either case, last messages only when the scan includes WxSms.
    const bool wantRecords = (Engine()->CategoryMask() & ToMask(ScanCategory::WxSms)) != 0;
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(account->lstSessionFiles.size());
    for (const std::string& location : account->lstSessionFiles) {
        if (IsStopped()) break;
        StepProgress(2);
        const std::string path = Engine()->BackupFilePath(location);
        // A file without a path or without content to read is passed over and the run goes on; it
        // does not turn the result to false.
        if (path.empty()) continue;
        const auto bytes = ReadRegularFile(path, kMaxSessionFileBytes, nullptr, BackupFolderOf(path));
        if (!bytes) continue;
        ParseFile(*bytes, wantRecords);
    }
    return true;
}

void CWxSession::ParseFile(std::span<const uint8_t> bytes, bool wantRecord) {
    if (bytes.size() < 2 || bytes[0] != kTagHeader) return;
    ByteReader cursor(bytes);
    WxContactNode* contact = ParseContactBlock(cursor, Layout::A);
    if (!contact) {
        // Layout B starts again from the first byte, because the failed attempt may have moved the
        // cursor. Whichever layout succeeds leaves the cursor behind the contact block, where
        // ParseLastMessage expects the message block.
        cursor = ByteReader(bytes);
        contact = ParseContactBlock(cursor, Layout::B);
    }
    if (!contact || !wantRecord) return;
    std::unique_ptr<WxSessionRecord> record = ParseLastMessage(contact, cursor);
    if (!record) return;
    record->pUserContact = Engine()->FindWxContact(record->sUserName, m_accountIndex);
    if (!record->pUserContact)
        record->pUserContact = Engine()->AddWxContact(WxContactKindOfName(record->sUserName), record->sUserName, m_accountIndex);
    AppendRecord(std::move(record));
}

ScanNodeList<WxContactNode>* CWxSession::Contacts() const {
    auto& lists = Engine()->WxContactLists;
    if (m_accountIndex < 0 || static_cast<size_t>(m_accountIndex) >= lists.size()) return nullptr;
    return &lists[static_cast<size_t>(m_accountIndex)];
}

void CWxSession::AppendRecord(std::unique_ptr<WxSessionRecord> record) {
    // m_byTime holds positions in m_records, so records must never be erased or reordered;
    // FreeRecord empties the slot instead. The byte count feeds the budget in ChargeCompare and is
    // not lowered when a record is freed.
    m_recordBytes += record->sMessage.size();
    m_byTime[record->lTime].push_back(m_records.size());
    m_records.push_back(std::move(record));
}

void CWxSession::FreeRecord(size_t index) {
    // The slot stays as null, which FindAt skips; pointers handed out for this record are no
    // longer valid.
    if (index < m_records.size()) m_records[index].reset();
}

WxContactNode* CWxSession::ParseContactBlock(ByteReader& cursor, Layout layout) {
    if (PeekByte(cursor) != kTagHeader) return nullptr;
    cursor.Skip(1);
    const auto length = Varint(cursor, true);
    if (!length) return nullptr;
    // Taking the whole body moves the caller's cursor behind the block at once, so a parser may
    // stop early, as for a live contact, without losing the start of the message block.
    const auto body = cursor.Take(static_cast<size_t>(*length));
    if (!body) return nullptr;
    ByteReader block(*body);
    Filling f;
    const bool ok = layout == Layout::A ? ParseLayoutA(block, f) : ParseLayoutB(block, f);
    if (!ok || IsStopped() || !f.settled) return nullptr;
    return Finish(f);
}

bool CWxSession::Settle(Filling& f, std::string userName) {
    if (userName.empty()) return false;
    f.settled = true;
    f.kind = WxContactKindOfName(userName);
    f.found = Engine()->FindWxContact(userName, m_accountIndex);
    if (f.found && f.found->eType == wxcontact::kMember && f.kind == wxcontact::kPerson) {
        // Known only as a group member: a deleted person of its own, at the head of the list.
        f.found->eType = wxcontact::kPerson;
        // Marked as deleted, the contact fails the live test below and is completed from the block
        // by Finish.
        f.found->bDelete = 1;
        if (ScanNodeList<WxContactNode>* contacts = Contacts()) {
            std::unique_ptr<WxContactNode> kept;
            contacts->Unlink(f.found, &kept);
            if (kept) contacts->PushFront(std::move(kept));
        }
    }
    if (f.found && !f.found->bDelete) return true;  // a live contact: taken as it is
    f.node = std::make_unique<WxContactNode>();
    f.node->sUserName = std::move(userName);
    f.node->eType = f.kind;
    return true;
}

bool CWxSession::ReadMemberList(Filling& f, std::string_view members) {
    if (!f.node) return true;
    size_t start = 0;
    while (start < members.size()) {
        // The last name needs no separator after it. "a;b;" gives a (0 to 1) and b (2 to 3), then
        // start is 4, the size, and the loop ends.
        const size_t stop = std::min(members.find(';', start), members.size());
        const std::string_view name = members.substr(start, stop - start);
        WxContactNode* member = Engine()->FindWxContact(name, m_accountIndex);
        const bool known = member != nullptr;
        if (!member) member = Engine()->AddWxContact(wxcontact::kMember, name, m_accountIndex);
        if (!member) return false;  // an empty piece between two separators
        auto entry = std::make_unique<WxGroupMemberNode>();
        entry->pMember = member;
        // Members the account already knew keep their order at the back; new ones go to the front
        // and so stand in reverse order.
        if (known) f.node->MemberList.PushBack(std::move(entry));
        else f.node->MemberList.PushFront(std::move(entry));
        start = stop + 1;
    }
    return true;
}

bool CWxSession::ParseLayoutA(ByteReader& block, Filling& f) {
    bool headerRead = false;
    bool varintSeen = false;
    while (!block.AtEnd()) {
        if (IsStopped()) return false;
        const uint8_t tag = *PeekByte(block);
        // Only the first 0x0A is the header; a later one falls through to Skip.
        if (tag == 0x0A && !headerRead) {
            headerRead = true;
            block.Skip(1);
            if (!Varint(block, true)) return false;
            if (PeekByte(block) != 0x50) return false;
            block.Skip(1);
            if (!Varint(block, false)) return false;
            auto nick = Field(block, 0x22);
            if (!nick) return false;
            auto user = Field(block, 0x0A);
            if (!user || !Settle(f, std::move(*user))) return false;
            if (!f.node) return true;  // a live contact: the rest of the block is not read
            auto remark = Field(block, 0x32);
            if (!remark) return false;
            auto alias = Field(block, 0x12);
            if (!alias) return false;
            auto head = Field(block, 0x72);
            if (!head) return false;
            f.node->sNickName = std::move(*nick);
            f.node->sRemarkName = std::move(*remark);
            f.node->sWxId = std::move(*alias);
            f.node->sHeadImageUrl = std::move(*head);
            // Signature and place texts read before the header are stored now. The address needs
            // the second and third text to have been read, even if they were empty, but not the
            // first.
            f.node->sSignature = f.signature;
            if (f.placeRead[1] && f.placeRead[2]) f.node->sAddress = MakeAddress(f.place[0], f.place[1], f.place[2]);
            for (auto& p : f.place) p.clear();
            continue;
        }
        if (tag == 0x32 || tag == 0x3A || tag == 0x42) {
            const int i = tag == 0x32 ? 0 : tag == 0x3A ? 1 : 2;
            auto text = Field(block, tag);
            if (!text) return false;
            f.place[i] = std::move(*text);
            f.placeRead[i] = true;
            continue;
        }
        if (tag == 0x4A) {
            auto text = Field(block, tag);
            if (!text) return false;
            f.signature = std::move(*text);
            continue;
        }
        // Only the first 0x48 with at least five bytes left is held to the full pattern; others
        // are skipped as plain fields.
        if (tag == 0x48 && !varintSeen && block.Remaining() >= 5) {
            varintSeen = true;
            block.Skip(1);
            if (!Varint(block, false)) return false;
            if (PeekByte(block) != 0x58) return false;
            block.Skip(1);
            if (!Varint(block, false)) return false;
            continue;
        }
        if (tag == 0x1A && headerRead && f.kind == wxcontact::kGroup) {
            auto members = Field(block, tag);
            if (!members || !ReadMemberList(f, *members)) return false;
            continue;
        }
        if (!Skip(block)) return false;
    }
    // Without a header the layout has failed, and ParseFile goes on to layout B.
    return headerRead;
}

bool CWxSession::ParseLayoutB(ByteReader& block, Filling& f) {
    if (PeekByte(block) != 0x0A) return false;
    block.Skip(1);
    const auto h = Varint(block, true);
    if (!h) return false;
    // The header gets its own reader: whatever it leaves unread cannot shift the fields that
    // follow it in block.
    const auto headerBytes = block.Take(static_cast<size_t>(*h));
    if (!headerBytes) return false;
    ByteReader header(*headerBytes);
    if (header.Remaining() >= 7 && PeekByte(header) == 0x48) {
        // The prefix: 0x50 within the next five positions, 0x58 within five after it, a varint.
        auto findWithin = [&](uint8_t byte) {
            // The byte found is consumed, so the next search starts behind it. For 48 08 50 01 58
            // 02 0A the searches stop at 50 and 58, the varint takes 02, and the cursor is on the
            // 0A of the user name.
            for (size_t i = 0; i < 5 && !header.AtEnd(); ++i) {
                const uint8_t b = *header.U8();
                if (b == byte) return true;
            }
            return false;
        };
        header.Skip(1);
        if (!findWithin(0x50) || !findWithin(0x58) || !Varint(header, false)) return false;
    }
    auto user = Field(header, 0x0A);
    if (!user || !Settle(f, std::move(*user))) return false;
    if (!f.node) return true;
    WxContactNode& n = *f.node;
    while (!header.AtEnd()) {
        if (IsStopped()) return false;
        const uint8_t tag = *PeekByte(header);
        // The conditions enforce an order: the nickname waits for a non-empty alias, remark and
        // head URL for a non-empty nickname. With an empty alias, all three later texts are
        // skipped. A field already filled is not overwritten.
        std::string* target = nullptr;
        if (tag == 0x12 && n.sWxId.empty()) target = &n.sWxId;
        else if (tag == 0x22 && n.sNickName.empty() && !n.sWxId.empty()) target = &n.sNickName;
        else if (tag == 0x32 && n.sRemarkName.empty() && !n.sNickName.empty() && n.sHeadImageUrl.empty()) target = &n.sRemarkName;
        else if (tag == 0x72 && n.sHeadImageUrl.empty() && !n.sNickName.empty()) target = &n.sHeadImageUrl;
        if (!target) {
            if (!Skip(header)) return false;
            continue;
        }
        auto text = Field(header, tag);
        if (!text) return false;
        *target = std::move(*text);
        if (tag == 0x72) break;
    }
    bool field4 = false;
    while (!block.AtEnd()) {
        if (IsStopped()) return false;
        const uint8_t tag = *PeekByte(block);
        if (tag == 0x20 && !field4) {
            field4 = true;
            // Passes the tag and one byte of value; only after it do place texts count.
            if (!block.Skip(2)) return false;
            continue;
        }
        if (tag == 0x32 && field4 && n.sAddress.empty()) {
            std::string place[3];
            bool read[3] = {false, false, false};
            // The texts must follow each other directly. The first turn always matches, as the tag
            // was just tested, so the cursor moves on and the outer loop cannot hang on this
            // branch.
            for (int i = 0; i < 3; ++i) {
                const uint8_t want = i == 0 ? 0x32 : i == 1 ? 0x3A : 0x42;
                if (PeekByte(block) != want) break;
                auto text = Field(block, want);
                if (!text) return false;
                place[i] = std::move(*text);
                read[i] = true;
            }
            if (read[1] && read[2]) n.sAddress = MakeAddress(place[0], place[1], place[2]);
            continue;
        }
        if (tag == 0x1A && f.kind == wxcontact::kGroup) {
            auto members = Field(block, tag);
            if (!members || !ReadMemberList(f, *members)) return false;
            continue;
        }
        if (tag == 0x4A && !n.sAddress.empty() && n.sSignature.empty()) {
            auto text = Field(block, tag);
            if (!text) return false;
            n.sSignature = std::move(*text);
            break;
        }
        if (!Skip(block)) return false;
    }
    return true;
}

WxContactNode* CWxSession::Finish(Filling& f) {
    if (!f.node) return f.found;  // a live contact
    // A deleted contact already known keeps its own texts and only gets the empty ones filled; the
    // temporary node is then dropped with f.
    if (f.found) {
        WxContactNode& c = *f.found;
        FillIfEmpty(c.sWxId, f.node->sWxId);
        FillIfEmpty(c.sNickName, f.node->sNickName);
        FillIfEmpty(c.sRemarkName, f.node->sRemarkName);
        FillIfEmpty(c.sAddress, f.node->sAddress);
        FillIfEmpty(c.sSignature, f.node->sSignature);
        FillIfEmpty(c.sHeadImageUrl, f.node->sHeadImageUrl);
        return f.found;
    }
    ScanNodeList<WxContactNode>* contacts = Contacts();
    if (!contacts) return nullptr;
    f.node->bDelete = 1;
    f.node->nAccountIndex = m_accountIndex;
    return contacts->PushFront(std::move(f.node));
}

std::unique_ptr<WxSessionRecord> CWxSession::ParseLastMessage(WxContactNode* sessionContact, ByteReader& cursor) {
    if (PeekByte(cursor) != kTagMessageBlock) return nullptr;
    cursor.Skip(1);
    const auto length = Varint(cursor, true);
    if (!length || *length < kMinMessageBlock) return nullptr;
    const auto body = cursor.Take(static_cast<size_t>(*length));
    if (!body) return nullptr;
    // Bytes ahead of the first 0x38 are passed one by one, without reading them as fields.
    ByteReader block(*body);
    while (!block.AtEnd() && PeekByte(block) != 0x38) block.Skip(1);
    if (block.Remaining() < 6) return nullptr;
    auto record = std::make_unique<WxSessionRecord>();
    record->pSessionContact = sessionContact;
    const bool group = sessionContact && sessionContact->eType == wxcontact::kGroup;
    bool authorRead = false;
    int fieldsRead = 0;
    // At most five recognised fields are read; skipped ones do not count. A field that is missing
    // leaves its default in the record.
    while (!block.AtEnd() && fieldsRead < 5) {
        const uint8_t tag = *PeekByte(block);
        if (tag == 0x38 && block.Remaining() >= 7) {
            block.Skip(1);
            const auto t = Varint(block, false);
            if (!t) return nullptr;
            record->lTime = static_cast<int64_t>(*t);
        } else if (tag == 0x42) {
            auto text = Field(block, tag);
            if (!text) return nullptr;
            record->sUserName = std::move(*text);
            authorRead = true;
        } else if (tag == 0x4A) {
            auto text = Field(block, tag);
            if (!text) return nullptr;
            record->sSecondText = std::move(*text);
        } else if (tag == 0x52 && group && block.Remaining() >= 2 && block.Bytes()[block.Position() + 1] != 0) {
            auto text = Field(block, tag);
            if (!text) return nullptr;
            // In a group a 0x52 text replaces the author, unless it contains msgLocalID.
            if (text->find("msgLocalID") == std::string::npos) record->sUserName = std::move(*text);
        } else if (tag == 0x5A) {
            auto text = Field(block, tag);
            if (!text) return nullptr;
            record->sMessage = std::move(*text);
            if (!authorRead) {
                // The author follows the text: a 0x42 within the next 15 positions.
                if (block.Remaining() < 15) return nullptr;
                // The offset counts from the cursor. With 0x42 three bytes on, the loop stops at
                // 3, the skip lands on the tag and the next turn can read the author; at 15 the
                // search has failed and there is no record.
                size_t at = 1;
                while (at < 15 && block.Bytes()[block.Position() + at] != 0x42) ++at;
                if (at == 15) return nullptr;
                block.Skip(at);
            }
        } else {
            if (!Skip(block)) return nullptr;
            continue;
        }
        ++fieldsRead;
    }
    return record;
}

// Gives the first record, in the order added, that has exactly this time and satisfies match. The
// cap on records per second and the comparison budget bound the work, so null may also mean that a
// limit was reached.
template <typename Match>
WxSessionRecord* CWxSession::FindAt(int64_t time, size_t textBytes, Match match) const {
    const auto it = m_byTime.find(time);
    if (it == m_byTime.end()) return nullptr;
    const std::vector<size_t>& same = it->second;
    const size_t n = std::min(same.size(), kMaxSameTimeCompared);
    for (size_t k = 0; k < n; ++k) {
        WxSessionRecord* r = m_records[same[k]].get();
        if (!r) continue;
        if (!ChargeCompare(r->sMessage.size(), textBytes)) return nullptr;
        if (match(*r)) return r;
    }
    // Reached only after no match within the cap; the flag lets it be logged once per reader.
    if (n < same.size() && !m_toldCut) {
        m_toldCut = true;
        EngineLog("WeChat account " + std::to_string(m_accountIndex) + ": more than " + std::to_string(kMaxSameTimeCompared) +
                  " session files end at one second; a message is compared with the first " +
                  std::to_string(kMaxSameTimeCompared) + " of them only");
    }
    return nullptr;
}

bool CWxSession::ChargeCompare(size_t recordBytes, size_t textBytes) const {
    // The budget grows with the text of the records added. With a budget of 1000 and 990 spent, a
    // comparison costing 20 brings the sum to 1010: it is refused and logged, and later calls stop
    // at the first test unless added records have raised the budget.
    const uint64_t budget = kCompareBase + kComparePerByte * m_recordBytes;
    if (m_compared > budget) return false;
    m_compared += recordBytes + textBytes + kCompareVisit;
    if (m_compared <= budget) return true;
    if (!m_toldBudget) {
        m_toldBudget = true;
        EngineLog("WeChat account " + std::to_string(m_accountIndex) + ": the look-ups of messages among the session files "
                  "compared " + std::to_string(budget >> 20) + " MiB of text, their budget; the rest find nothing");
    }
    return false;
}

WxSessionRecord* CWxSession::FindSessionByContent(int64_t time, std::string_view text) const {
    // Extracted once, before the walk; a record also matches when its text contains this key.
    // Without a key only the loose comparison counts.
    const std::optional<std::string> key = ExtractWxMessageKey(text);
    return FindAt(time, text.size(), [&](const WxSessionRecord& r) {
        if (LooseStringEqual(r.sMessage, text, 3)) return true;
        return key && r.sMessage.find(*key) != std::string::npos;
    });
}

WxSessionRecord* CWxSession::FindSessionByIndexText(int64_t time, std::string_view text) const {
    // The guessed type of the record sets the test: a text matches loosely or by the part before
    // the comma, a link when its title occurs in the indexed text. For "Hi, Bob" the comma is at
    // 2, and a text record starting with "Hi" matches. Records of other kinds match nothing.
    const size_t comma = text.find(',');
    return FindAt(time, text.size(), [&](const WxSessionRecord& r) {
        switch (GuessWxMessageType(r.sMessage)) {
            case wxkind::kText:
                if (LooseStringEqual(r.sMessage, text, 3)) return true;
                return comma != std::string_view::npos && std::string_view(r.sMessage).starts_with(text.substr(0, comma));
            case wxkind::kLink: {
                const auto title = ExtractXmlTitle(r.sMessage);
                return title && text.find(*title) != std::string_view::npos;
            }
            default: return false;
        }
    });
}
