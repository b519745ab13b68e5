// ScanCategory: the one table of the 17 data kinds. It ties each kind's data-kind id (0..16,
// used by the interface and the selection array) to its ScanCategory bit (the engine's mask
// and the category code of every progress and result report), its pass, its engine result
// list and its progress text key, and turns a selection array into a scan mask.
// Constant data and pure functions only: callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One bit per data kind; the numeric value is also the category code of the scan sink.
enum class ScanCategory : uint32_t {
    Sms = 0x1,
    CallHistory = 0x2,
    AddressBook = 0x4,
    BookMark = 0x8,
    Reminder = 0x10,
    Memo = 0x20,
    Calendar = 0x40,
    Photo = 0x80,
    Video = 0x100,
    SmsAttach = 0x200,
    MemoAttach = 0x400,
    VoiceMemo = 0x800,
    WxAddressBook = 0x1000,
    WxSms = 0x2000,
    WxAttach = 0x4000,
    WaSms = 0x8000,
    WaSmsAttach = 0x10000,
};

constexpr uint32_t ToMask(ScanCategory c) { return static_cast<uint32_t>(c); }

// Kinds found by file name in the manifest (the media pass, run first).
constexpr uint32_t kMediaCategoryMask = 0x14f80;
// Kinds read from databases (the database pass, run second).
constexpr uint32_t kDatabaseCategoryMask = 0xb07f;

constexpr int kDataKindCount = 17;
// An entry of the selection array selects its kind only when it is exactly this text.
inline constexpr std::string_view kSelected = "1";
// Progress text used for any category code that the progress lookup does not list.
inline constexpr std::string_view kProgressOtherText = "其他";

enum class ScanPass { Media, Database };

struct ScanCategoryInfo {
    int32_t nDataType;              // data-kind id, equal to the row's index in the table
    ScanCategory eCategory;         // bit in the mask and category code
    ScanPass ePass;
    std::string_view sResultList;   // name of the engine's result list of the kind
    std::string_view sProgressKey;  // progress text key as the table gives it
};

// The 17 rows, indexed by data-kind id.
const std::array<ScanCategoryInfo, kDataKindCount>& ScanCategoryTable();

// Row of a data-kind id (0..16) or of a single category bit; nullopt for anything else.
std::optional<ScanCategoryInfo> CategoryInfoForDataType(int32_t nDataType);
std::optional<ScanCategoryInfo> CategoryInfoForBit(uint32_t code);

// Data-kind id -> bit, bit -> data-kind id.
std::optional<ScanCategory> CategoryForDataType(int32_t nDataType);
std::optional<int32_t> DataTypeForCategory(uint32_t code);

// Text key that the progress display uses for a category code: 0 (the media pass) gives
// "PROGRESSTXT_NOUSE", each database kind its own key, 0x10000 "PROGRESSTXT_WA_ATTACH";
// nullopt for every other code, which shows kProgressOtherText instead.
std::optional<std::string_view> ProgressTextKey(uint32_t code);

// The selection array: 17 texts, entry i for data-kind id i.
using SelectionArray = std::vector<std::string>;

// A selection array with "1" for each of these data-kind ids and "0" elsewhere; ids out of range
// are left out.
SelectionArray SelectionOf(const std::vector<int64_t>& kinds);

// What a selection asks of a scan: the category mask and which account stores must be loaded
// before it (WeChat accounts for WeChat contacts or chats, WhatsApp stores for WhatsApp chats
// or attachments; WeChat attachments come from the manifest and need no accounts).
struct ScanSelection {
    uint32_t mask = 0;
    bool needWx = false;
    bool needWa = false;
};

// nullopt when the array holds fewer than 17 entries; entries after the 17th are ignored.
std::optional<ScanSelection> SelectionToScanMask(const SelectionArray& selection);
