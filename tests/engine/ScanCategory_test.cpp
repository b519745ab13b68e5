/*
 * Pins down how a data kind's id, its category bit and the user's selection translate into each
 * other. One table of expected bits drives the checks in both directions, from id to bit and back,
 * and the pass each kind belongs to. Further tables check the progress text key of a code, and the
 * scan mask with its two account flags that a selection array gives. Ids, codes and arrays outside
 * the valid range must give no result rather than a wrong one.
 */
#include "ScanCategory.h"

#include <gtest/gtest.h>

namespace {

// Builds an array with one entry per kind, all "0" except the given ids. The ids are used as
// indexes unchecked, so they must be from 0 to kDataKindCount - 1. Passing another `on` text tests
// what does not count as selected.
SelectionArray Only(std::initializer_list<int> ids, std::string on = "1") {
    SelectionArray s(kDataKindCount, "0");
    for (int id : ids) s[static_cast<size_t>(id)] = on;
    return s;
}

}  // namespace

TEST(ScanCategory, IdsAndBitsMapBothWays) {
    // The index is the id, and the bits do not rise with it: id 0 is 0x80, id 5 is 0x1, id 12 is
    // 0x1000.
    const uint32_t bits[kDataKindCount] = {0x80, 0x100, 0x200, 0x400, 0x800, 0x1,    0x2,    0x4,    0x8,
                                           0x10, 0x20,  0x40,  0x1000, 0x2000, 0x4000, 0x8000, 0x10000};
    for (int id = 0; id < kDataKindCount; ++id) {
        ASSERT_EQ(ToMask(*CategoryForDataType(id)), bits[id]) << id;
        EXPECT_EQ(DataTypeForCategory(bits[id]), id);
        // The pass must agree with the media mask, so moving a kind to the other pass means
        // changing both.
        const bool media = (bits[id] & kMediaCategoryMask) != 0;
        EXPECT_EQ(CategoryInfoForBit(bits[id])->ePass, media ? ScanPass::Media : ScanPass::Database) << id;
    }
    // -1 and 17 lie just outside the ids 0 to 16.
    for (int bad : {-1, 17, 101, 102, 103}) EXPECT_FALSE(CategoryForDataType(bad)) << bad;
    // Only a single known bit maps back: 0x3 holds two bits, 0x20000 is the first bit past
    // 0x10000, and 0x14f80 joins the bits of ids 0 to 4, 14 and 16.
    for (uint32_t bad : {0u, 0x3u, 0x20000u, 0x14f80u}) EXPECT_FALSE(DataTypeForCategory(bad)) << bad;
    EXPECT_EQ(CategoryInfoForDataType(12)->sResultList, "WxContactLists");
    EXPECT_EQ(CategoryInfoForDataType(9)->sResultList, "ReminderList");
}

TEST(ScanCategory, ProgressKeysFollowTheProgressLookup) {
    // A null key means that the lookup must give nothing. Code 0 does have a key, while 0x12345, a
    // mix of bits, has none.
    struct Case { uint32_t code; const char* key; };
    const Case cases[] = {
        {0, "PROGRESSTXT_NOUSE"},         {0x1, "PROGRESSTXT_SMS"},          {0x2, "PROGRESSTXT_CALL"},
        {0x4, "PROGRESSTXT_CONTACT"},     {0x8, "PROGRESSTXT_SAFARI"},       {0x10, "PROGRESSTXT_REMINDER"},
        {0x20, "PROGRESSTXT_NOTE"},       {0x40, "PROGRESSTXT_CALENDAR"},    {0x1000, "PROGRESSTXT_WXCONTACT"},
        {0x2000, "PROGRESSTXT_WXCHAT"},   {0x8000, "PROGRESSTXT_WACHAT"},    {0x10000, "PROGRESSTXT_WA_ATTACH"},
        // Media kinds other than WhatsApp attachments show the fixed "other" text.
        {0x80, nullptr}, {0x100, nullptr}, {0x200, nullptr}, {0x400, nullptr}, {0x800, nullptr},
        {0x4000, nullptr}, {0x12345, nullptr},
    };
    for (const auto& c : cases) {
        const auto key = ProgressTextKey(c.code);
        if (c.key) EXPECT_EQ(key, std::string_view(c.key)) << std::hex << c.code;
        else EXPECT_FALSE(key) << std::hex << c.code;
    }
    // The table's own column for WhatsApp attachments is what the media pass reports under.
    EXPECT_EQ(CategoryInfoForDataType(16)->sProgressKey, "PROGRESSTXT_NOUSE");
}

TEST(ScanCategory, SelectionToMask) {
    // The mask is the OR of the selected kinds' bits: ids 0 and 5 give 0x80 | 0x1 = 0x81. The
    // flags wx and wa are separate, as attachments of the two messengers differ in whether they
    // need accounts.
    struct Case { SelectionArray sel; uint32_t mask; bool wx; bool wa; const char* what; };
    SelectionArray all(kDataKindCount, "1");
    const Case cases[] = {
        {Only({}), 0, false, false, "nothing selected"},
        {Only({14}), 0x4000, false, false, "WeChat attachments need no accounts"},
        {Only({16}), 0x10000, false, true, "WhatsApp attachments load the stores"},
        {Only({12}), 0x1000, true, false, "WeChat contacts"},
        {Only({13}), 0x2000, true, false, "WeChat chats"},
        {Only({15}), 0x8000, false, true, "WhatsApp chats"},
        {Only({0, 5}), 0x81, false, false, "photos and messages"},
        {Only({0, 1, 2}, "01"), 0, false, false, "\"01\" is not a selection"},
        {Only({3, 4}, "yes"), 0, false, false, "\"yes\" is not a selection"},
        {Only({7}, "1 "), 0, false, false, "trailing blank"},
        {all, kMediaCategoryMask | kDatabaseCategoryMask, true, true, "everything"},
    };
    for (const auto& c : cases) {
        const auto got = SelectionToScanMask(c.sel);
        // A mask of 0 is still a result, so "nothing selected" stays distinct from a rejected
        // array.
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->mask, c.mask) << c.what;
        EXPECT_EQ(got->needWx, c.wx) << c.what;
        EXPECT_EQ(got->needWa, c.wa) << c.what;
    }
    // 0x1ffff is the 17 lowest bits, one for each id from 0 to 16.
    EXPECT_EQ(kMediaCategoryMask | kDatabaseCategoryMask, 0x1ffffu);
}

TEST(ScanCategory, ShortSelectionIsRejected) {
    EXPECT_FALSE(SelectionToScanMask({}));
    // One entry short of the 17 kinds: the whole array is refused, though each entry in it is
    // valid.
    EXPECT_FALSE(SelectionToScanMask(SelectionArray(16, "1")));
    SelectionArray longer = Only({0});
    longer.push_back("1");  // an 18th entry belongs to no kind
    EXPECT_EQ(SelectionToScanMask(longer)->mask, 0x80u);
}
