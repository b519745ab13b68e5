#include "BackupFileStore.h"

#include <gtest/gtest.h>

#include <optional>

// Records keep their address and order across block edges, and truncating frees whole blocks.
TEST(BackupFileStore, KeepsAddressesAndOrderAcrossBlocks) {
    BackupFileStore store;
    std::vector<const BackupFileRecord*> addresses;
    const size_t perBlock = BackupFileStore::kRecordsPerBlock;
    const size_t total = 2 * perBlock + 7;
    for (size_t i = 0; i < total; ++i)
        addresses.push_back(&store.emplace_back("HomeDomain", std::string("f").append(std::to_string(i)), i + 1, 0, 0, 0));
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

// Texts of stored records live in the store's arena; copies taken out of the store (by copy
// construction or assignment) keep their own texts and stay valid after the store is gone.
TEST(BackupFileStore, CopiesOfStoredRecordsOutliveTheStore) {
    const std::string longPath(100000, 'p');  // larger than an arena's shared chunk piece
    std::optional<BackupFileRecord> copied;
    BackupFileRecord assigned("MediaDomain", "x", 1, 0, 0, 0);
    {
        BackupFileStore store;
        for (int i = 0; i < 1000; ++i) store.emplace_back("HomeDomain", "Library/" + std::to_string(i), 1, 0, 0, 0);
        const BackupFileRecord& big = store.emplace_back("HomeDomain", longPath, 2, 0, 0, 0);
        copied.emplace(store[500]);
        assigned = big;
        EXPECT_EQ(store[999].RelativePath(), "Library/999");
        EXPECT_EQ(big.DevicePath(), "/var/mobile/" + longPath);
    }
    EXPECT_EQ(copied->RelativePath(), "Library/500");
    EXPECT_EQ(copied->DevicePath(), "/var/mobile/Library/500");
    EXPECT_EQ(assigned.RelativePath(), longPath);
    EXPECT_EQ(assigned.Domain(), "HomeDomain");
    EXPECT_EQ(assigned.nSize, 2u);
}
