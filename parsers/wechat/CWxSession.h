// CWxSession: reads the session files of one WeChat account ("session/data/"): each file gives
// the conversation's contact (found among the account's contacts and completed, or added as a
// deleted contact) and, when chats are scanned, a WxSessionRecord with the file's last message.
// The chat readers look records up by time and content to place messages whose conversation
// they cannot tell, and the last of them merges and frees the records. Owns its records; the
// contacts belong to the engine. Scan worker only.
//
// Session file (protocol-buffer wire format, one-byte tags):
//   0x0A | varint length | contact block (layout A, else layout B; see CWxSession.cpp)
//   0x12 | varint length >= 12 | message block (0x38 time, 0x42 author, 0x4A second text,
//        0x52 group author, 0x5A message text)
//   anything after the message block is ignored.
#pragma once

#include "IWxSession.h"
#include "PhoneParserBase.h"
#include "WxSessionRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ByteReader;

class CWxSession : public PhoneParserBase, public IWxSession {
public:
    enum class Layout { A, B };

    CWxSession(CScanManager* engine, int32_t nAccountIndex);

    // Reads every session file of the account; false when the engine is missing or stopped or
    // the account is unknown.
    bool Run();
    // One file's bytes: its contact and, when wanted, its record (appended to the list).
    void ParseFile(std::span<const uint8_t> bytes, bool wantRecord);

    // The contact block at the cursor; on success the cursor stands after the block.
    WxContactNode* ParseContactBlock(ByteReader& cursor, Layout layout);
    // The message block at the cursor, or nothing.
    std::unique_ptr<WxSessionRecord> ParseLastMessage(WxContactNode* sessionContact, ByteReader& cursor);

    // Records of one time a lookup compares at most: a handful of conversations end in one second;
    // past this a lookup finds nothing, and the log says so once.
    static constexpr size_t kMaxSameTimeCompared = 512;
    // Text the lookups may compare in all: each record looked at costs its text, the looked-up
    // text and kCompareVisit; the budget is kCompareBase and kComparePerByte times the records'
    // texts. Past it a lookup finds nothing, and the log says so once.
    static constexpr uint64_t kCompareBase = uint64_t(64) << 20;
    static constexpr uint64_t kComparePerByte = 16;
    static constexpr uint64_t kCompareVisit = 64;

    // The first record of that time whose text matches: loosely equal (a third of the length),
    // or holding the text's message key (title, sticker md5, aes keys, buffer id, call time,
    // location, card user name).
    WxSessionRecord* FindSessionByContent(int64_t time, std::string_view text) const;
    // The first record of that time that matches a text of the full-text index.
    WxSessionRecord* FindSessionByIndexText(int64_t time, std::string_view text) const;

    // The records in file order (null entries were taken by a merge).
    std::vector<std::unique_ptr<WxSessionRecord>>& Records() { return m_records; }
    const std::vector<std::unique_ptr<WxSessionRecord>>& Records() const { return m_records; }
    // Frees one record (it no longer matches any lookup).
    void FreeRecord(size_t index);
    int32_t AccountIndex() const { return m_accountIndex; }

protected:
    bool BindColumns() override { return false; }
    bool OnRecordRecovered(CarvedRecord&, int64_t) override { return false; }
    bool AcceptColumn(int32_t, uint32_t, CarvedValue&, uint32_t) override { return false; }

private:
    struct Filling;
    // Looks the header's user name up; fills `f` for a new node or returns a live contact.
    bool Settle(Filling& f, std::string userName);
    bool ReadMemberList(Filling& f, std::string_view members);
    bool ParseLayoutA(ByteReader& block, Filling& f);
    bool ParseLayoutB(ByteReader& block, Filling& f);
    WxContactNode* Finish(Filling& f);
    void AppendRecord(std::unique_ptr<WxSessionRecord> record);
    // The account's contact list; null for an account the engine has no list for.
    ScanNodeList<WxContactNode>* Contacts() const;
    template <typename Match>
    WxSessionRecord* FindAt(int64_t time, size_t textBytes, Match match) const;
    // Charges a look at a record; false once the budget is spent.
    bool ChargeCompare(size_t recordBytes, size_t textBytes) const;

    int32_t m_accountIndex;
    std::vector<std::unique_ptr<WxSessionRecord>> m_records;
    std::unordered_map<int64_t, std::vector<size_t>> m_byTime;  // time -> record indexes, in file order
    mutable bool m_toldCut = false;
    uint64_t m_recordBytes = 0;       // the records' texts
    mutable uint64_t m_compared = 0;  // charged by the lookups
    mutable bool m_toldBudget = false;
};
