#include "PhoneTimes.h"
#include "ResultOrder.h"
#include "RowKey.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Item : ScanNodeLinks<Item> {
    int id = 0;
    bool deleted = false;
    int64_t time = 0;
};

OrderKey KeyOf(const Item& i) { return {i.deleted, i.time}; }

std::unique_ptr<Item> MakeItem(int id, bool deleted, int64_t time) {
    auto item = std::make_unique<Item>();
    item->id = id;
    item->deleted = deleted;
    item->time = time;
    return item;
}

// The positional insert as a walk of the list: a deleted item goes after the deleted items
// with a later time, a live one after every deleted item and the live items with a later time.
void InsertByWalk(ScanNodeList<Item>& list, std::unique_ptr<Item> item) {
    int32_t position = 0;
    for (const Item& listed : list) {
        if (item->deleted ? (listed.deleted && listed.time > item->time)
                          : (listed.deleted || listed.time > item->time))
            ++position;
    }
    ASSERT_TRUE(list.InsertNodeAt(item, position));
}

std::vector<int> Ids(const ScanNodeList<Item>& list) {
    std::vector<int> ids;
    for (const Item& i : list) ids.push_back(i.id);
    return ids;
}

}  // namespace

// The batch gives the order of one positional insert per record, also onto a list that earlier
// batches filled, with many equal times (later-published first among them).
TEST(ResultOrder, BatchEqualsOnePositionalInsertPerRecord) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        ScanNodeList<Item> walked, batched;
        int id = 0;
        for (int batchNo = 0; batchNo < 3; ++batchNo) {
            NewestFirstBatch<Item> batch;
            const int n = static_cast<int>(random() % 12);
            for (int i = 0; i < n; ++i) {
                const bool deleted = random() % 3 == 0;
                const int64_t time = random() % 4;
                InsertByWalk(walked, MakeItem(id, deleted, time));
                batch.Add(MakeItem(id, deleted, time), {deleted, time});
                ++id;
            }
            batch.MergeInto(batched, KeyOf);
            ASSERT_EQ(Ids(batched), Ids(walked)) << "round " << round << " batch " << batchNo;
            ASSERT_EQ(batched.nCount(), walked.nCount());
        }
    }
}

TEST(ResultOrder, DeletedAtHeadAndBroughtForwardPastLiveNodes) {
    struct Case {
        const char* name;
        std::vector<bool> deleted;  // pushed in this order (PushDeletedFirst)
        int becomesDeleted;         // id of the node that then gets deleted content
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"live behind live moves to the head", {false, false, false}, 2, {2, 0, 1}},
        {"first live right after the deleted block stays", {true, false, false}, 1, {0, 1, 2}},
        {"later live jumps ahead of the deleted block", {true, false, false}, 2, {2, 0, 1}},
        {"the head stays", {false, false}, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        ScanNodeList<Item> list;
        std::vector<Item*> nodes;
        for (size_t i = 0; i < c.deleted.size(); ++i)
            nodes.push_back(PushDeletedFirst(list, MakeItem(int(i), c.deleted[i], 0), c.deleted[i]));
        Item* node = nodes[c.becomesDeleted];
        node->deleted = true;
        BringDeletedForward(list, node, [](const Item& i) { return i.deleted; });
        // PushDeletedFirst put deleted ones at the head: {true,false,false} lists 0,1,2.
        EXPECT_EQ(Ids(list), c.expected) << c.name;
        EXPECT_EQ(list.nCount(), int32_t(c.deleted.size())) << c.name;
    }
}

TEST(RowKey, FieldsNeverRunTogether) {
    EXPECT_NE(RowKey().Add("ab").Add("c").Take(), RowKey().Add("a").Add("bc").Take());
    EXPECT_NE(RowKey().Add(int64_t{1}).Add("").Take(), RowKey().Add("").Add(int64_t{1}).Take());
    SeenKeys seen;
    EXPECT_TRUE(seen.Insert(RowKey().Add(5).Add("x").Take()));
    EXPECT_FALSE(seen.Insert(RowKey().Add(5).Add("x").Take()));
    EXPECT_TRUE(seen.Contains(RowKey().Add(5).Add("x").Take()));
    EXPECT_FALSE(seen.Contains(RowKey().Add(6).Add("x").Take()));
}

TEST(PhoneTimes, StoredTimesToUnixSeconds) {
    // Nanosecond dates keep their first nine digits; second dates are converted as they are.
    EXPECT_EQ(LiveMessageDate(600000000123456789), kMacAbsoluteTimeOffset + 600000000);
    EXPECT_EQ(LiveMessageDate(600000000), kMacAbsoluteTimeOffset + 600000000);
    EXPECT_EQ(LiveMessageDate(0), 0);
    EXPECT_EQ(LiveMessageDate(-5), -5);
    EXPECT_EQ(LiveAppleSeconds(600000000.75), kMacAbsoluteTimeOffset + 600000000);
    EXPECT_EQ(LiveAppleSeconds(-3.5), -3);
    EXPECT_EQ(LiveAppleSeconds(1e300), std::nullopt);
    EXPECT_EQ(TruncateSeconds(std::numeric_limits<double>::quiet_NaN()), std::nullopt);

    struct Case {
        int64_t stored;
        StoredTime how;
        std::optional<int64_t> expected;
    };
    const int64_t now = CurrentUnixTime();
    const Case cases[] = {
        {600000000, StoredTime::AppleSeconds, kMacAbsoluteTimeOffset + 600000000},
        {600000000123456789, StoredTime::AppleSecondsOrNano, kMacAbsoluteTimeOffset + 600000000},
        {1578307200, StoredTime::UnixSeconds, 1578307200},
        {0, StoredTime::AppleSeconds, std::nullopt},                      // zero is no time
        {978278399, StoredTime::UnixSeconds, std::nullopt},               // too early
        {978278400, StoredTime::UnixSeconds, 978278400},                  // the first accepted second
        {now + 100000, StoredTime::UnixSeconds, std::nullopt},            // in the future
        {now - kMacAbsoluteTimeOffset + 100000, StoredTime::AppleSeconds, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptCarvedTime(c.stored, c.how), c.expected) << c.stored << " as " << int(c.how);
}
