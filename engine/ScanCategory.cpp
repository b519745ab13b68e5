/*
 * Holds one table that ties each data kind number to its category, scan pass, list name and
 * progress text key, and answers lookups from it in either direction. SelectionOf turns kind
 * numbers into an array of flags, and SelectionToScanMask turns such an array into the category
 * mask for a scan. The table is constant and checked at compile time, which is what lets a kind
 * number serve directly as its index.
 */
#include "ScanCategory.h"

namespace {

using enum ScanCategory;
constexpr ScanPass M = ScanPass::Media;
constexpr ScanPass D = ScanPass::Database;

constexpr std::array<ScanCategoryInfo, kDataKindCount> kTable{{
    {0, Photo, M, "PhotoList", "PROGRESSTXT_NOUSE"},
    {1, Video, M, "VideoList", "PROGRESSTXT_NOUSE"},
    {2, SmsAttach, M, "SmsAttachList", "PROGRESSTXT_NOUSE"},
    {3, MemoAttach, M, "MemoAttachList", "PROGRESSTXT_NOUSE"},
    {4, VoiceMemo, M, "VoiceMemoList", "PROGRESSTXT_NOUSE"},
    {5, Sms, D, "SmsList", "PROGRESSTXT_SMS"},
    {6, CallHistory, D, "CallHistoryList", "PROGRESSTXT_CALL"},
    {7, AddressBook, D, "ContactList", "PROGRESSTXT_CONTACT"},
    {8, BookMark, D, "BookMarkList", "PROGRESSTXT_SAFARI"},
    {9, Reminder, D, "ReminderList", "PROGRESSTXT_REMINDER"},
    {10, Memo, D, "MemoList", "PROGRESSTXT_NOTE"},
    {11, Calendar, D, "CalendarList", "PROGRESSTXT_CALENDAR"},
    {12, WxAddressBook, D, "WxContactLists", "PROGRESSTXT_WXCONTACT"},
    {13, WxSms, D, "WxChatLists", "PROGRESSTXT_WXCHAT"},
    {14, WxAttach, M, "WxAttachList", "PROGRESSTXT_NOUSE"},
    {15, WaSms, D, "WaChatList", "PROGRESSTXT_WACHAT"},
    {16, WaSmsAttach, M, "WaAttachList", "PROGRESSTXT_NOUSE"},
}};

// The table must agree with the two pass masks and list each kind at its own index.
constexpr bool TableIsConsistent() {
    uint32_t media = 0, database = 0;
    for (size_t i = 0; i < kTable.size(); ++i) {
        if (kTable[i].nDataType != static_cast<int32_t>(i)) return false;
        (kTable[i].ePass == M ? media : database) |= ToMask(kTable[i].eCategory);
    }
    // Comparing whole masks makes the build fail when a row names the wrong pass or a category in
    // either mask has no row.
    return media == kMediaCategoryMask && database == kDatabaseCategoryMask && (media & database) == 0;
}
static_assert(TableIsConsistent());

}  // namespace

const std::array<ScanCategoryInfo, kDataKindCount>& ScanCategoryTable() { return kTable; }

std::optional<ScanCategoryInfo> CategoryInfoForDataType(int32_t nDataType) {
    // Checked before the cast, which would turn a negative number into a huge index.
    if (nDataType < 0 || nDataType >= kDataKindCount) return std::nullopt;
    return kTable[static_cast<size_t>(nDataType)];
}

std::optional<ScanCategoryInfo> CategoryInfoForBit(uint32_t code) {
    for (const auto& row : kTable)
        if (ToMask(row.eCategory) == code) return row;
    return std::nullopt;
}

std::optional<ScanCategory> CategoryForDataType(int32_t nDataType) {
    auto row = CategoryInfoForDataType(nDataType);
    if (!row) return std::nullopt;
    return row->eCategory;
}

std::optional<int32_t> DataTypeForCategory(uint32_t code) {
    auto row = CategoryInfoForBit(code);
    if (!row) return std::nullopt;
    return row->nDataType;
}

std::optional<std::string_view> ProgressTextKey(uint32_t code) {
    if (code == 0) return "PROGRESSTXT_NOUSE";
    // Answered ahead of the table, since this is a media kind and the pass test below would give
    // it no key.
    if (code == ToMask(WaSmsAttach)) return "PROGRESSTXT_WA_ATTACH";
    auto row = CategoryInfoForBit(code);
    // The other media kinds get nullopt, not the key their rows carry.
    if (!row || row->ePass != D) return std::nullopt;
    return row->sProgressKey;
}

SelectionArray SelectionOf(const std::vector<int64_t>& kinds) {
    const std::string on = "1";
    SelectionArray selection(kDataKindCount, "0");
    // Numbers outside the table are dropped and repeats change nothing: {5, 5, 40} gives 17
    // entries with only entry 5 on.
    for (int64_t kind : kinds)
        if (kind >= 0 && kind < kDataKindCount) selection[static_cast<size_t>(kind)] = on;
    return selection;
}

std::optional<ScanSelection> SelectionToScanMask(const SelectionArray& selection) {
    // A short array is refused whole, so every index read below exists; entries past the last kind
    // are ignored. An array with nothing selected is valid and gives an empty mask, not nullopt.
    if (selection.size() < static_cast<size_t>(kDataKindCount)) return std::nullopt;
    ScanSelection result;
    for (const auto& row : kTable) {
        if (selection[static_cast<size_t>(row.nDataType)] != kSelected) continue;
        result.mask |= ToMask(row.eCategory);
        // Several kinds may raise the same flag, and no kind clears one: selecting 5 and 13 gives
        // both their bits with needWx set and needWa still false.
        switch (row.eCategory) {
        case WxAddressBook:
        case WxSms: result.needWx = true; break;
        case WaSms:
        case WaSmsAttach: result.needWa = true; break;
        default: break;
        }
    }
    return result;
}
