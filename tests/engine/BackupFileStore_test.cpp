#include "BackupFileStore.h"

#include <gtest/gtest.h>

// Records keep their address and order across block edges, and truncating frees whole blocks.
TEST(BackupFileStore, KeepsAddressesAndOrderAcrossBlocks) {
    BackupFileStore store;
    std::vector<const BackupFileRecord*> addresses;
    const size_t perBlock = BackupFileStore::kRecordsPerBlock;
    const size_t total = 2 * perBlock + 7;
    for (size_t i = 0; i < total; ++i)
        addresses.push_back(&store.emplace_back("HomeDomain", "f" + std::to_string(i), i + 1, 0, 0, 0));
    ASSERT_EQ(store.size(), total);
    size_t i = 0;
    for (const auto& r : store) {
        ASSERT_EQ(&r, addresses[i]) << i;
        ASSERT_EQ(r.nSize, i + 1);
        ++i;
    }
    for (size_t keep : {total - 1, perBlock + 1, perBlock, size_t(1), size_t(0)}) {
        store.truncate(keep);
        EXPECT_EQ(store.size(), keep);
        if (keep > 0) {
            EXPECT_EQ(&store.back(), addresses[keep - 1]);
        }
    }
    store.emplace_back("HomeDomain", "again", 5, 0, 0, 0);
    EXPECT_EQ(store.front().RelativePath(), "again");
}
