// The root object of a keyed archive read by key: values direct or through an index, an archived
// dictionary's parallel key and value arrays, and rules K1-K4 against archives whose indexes
// lead nowhere, and an archive of hundreds of thousands of items walked once, ending on a stop.
#include "CHandles.h"
#include "HangGuard.h"
#include "KeyedArchiveRoot.h"
#include "PlistShapeCheck.h"
#include "WideLists.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// An archive: "$objects" = ["$null", root, the texts...]; `root` fills the root dictionary.
PlistPtr Archive(const std::vector<std::string>& texts, const std::function<void(plist_t root)>& fill,
                 uint64_t rootIndex = 1) {
    PlistPtr archive(plist_new_dict());
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(rootIndex));
    plist_dict_set_item(archive.get(), "$top", top);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t root = plist_new_dict();
    fill(root);
    plist_array_append_item(objects, root);
    for (const std::string& t : texts) plist_array_append_item(objects, plist_new_string(t.c_str()));
    plist_dict_set_item(archive.get(), "$objects", objects);
    return archive;
}

plist_t Indexes(std::initializer_list<uint64_t> indexes) {
    plist_t array = plist_new_array();
    for (uint64_t i : indexes) plist_array_append_item(array, plist_new_uid(i));
    return array;
}

}  // namespace

TEST(KeyedArchiveRoot, ValuesByKeyWhereverTheyLie) {
    const PlistPtr direct = Archive({"alias", "wxid_a", "Nick"}, [](plist_t root) {
        plist_dict_set_item(root, "AliasName", plist_new_uid(2));
        plist_dict_set_item(root, "UsrName", plist_new_uid(3));
        plist_dict_set_item(root, "NickName", plist_new_uid(4));
        plist_dict_set_item(root, "Inline", plist_new_string("written in place"));
        plist_dict_set_item(root, "$class", plist_new_uid(1));  // leads to a dictionary: no text
    });
    const KeyedArchiveRoot a(direct.get());
    EXPECT_EQ(a.Text("UsrName"), "wxid_a");
    EXPECT_EQ(a.Text("NickName"), "Nick");
    EXPECT_EQ(a.Text("AliasName"), "alias");
    EXPECT_EQ(a.Text("Inline"), "written in place");
    EXPECT_EQ(a.Text("$class"), std::nullopt);
    EXPECT_EQ(a.Text("Missing"), std::nullopt);

    // An archived dictionary; the arrays pair up to the shorter one (K4).
    const PlistPtr dictionary = Archive({"UsrName", "wxid_b", "NickName", "Bee", "Extra"}, [](plist_t root) {
        plist_dict_set_item(root, "NS.keys", Indexes({2, 4, 6}));
        plist_dict_set_item(root, "NS.objects", Indexes({3, 5}));
    });
    const KeyedArchiveRoot b(dictionary.get());
    EXPECT_EQ(b.Text("UsrName"), "wxid_b");
    EXPECT_EQ(b.Text("NickName"), "Bee");
    EXPECT_EQ(b.Text("Extra"), std::nullopt);
}

TEST(KeyedArchiveRoot, IndexesThatLeadNowhereGiveNothing) {
    const auto withUser = [](uint64_t index) {
        return [index](plist_t root) { plist_dict_set_item(root, "UsrName", plist_new_uid(index)); };
    };
    struct Case {
        const char* name;
        PlistPtr archive;
    };
    Case cases[] = {
        {"K1: the root index past $objects", Archive({"wxid_a"}, withUser(2), 9)},
        {"K2: the root is a text", Archive({"wxid_a"}, withUser(2), 2)},
        {"K3: a value index past $objects", Archive({"wxid_a"}, withUser(40000))},
        {"K3: a key index past $objects", Archive({"UsrName", "wxid_a"}, [](plist_t root) {
             plist_dict_set_item(root, "NS.keys", Indexes({99}));
             plist_dict_set_item(root, "NS.objects", Indexes({3}));
         })},
    };
    for (const Case& c : cases) {
        const KeyedArchiveRoot root(c.archive.get());
        EXPECT_EQ(root.Text("UsrName"), std::nullopt) << c.name;
    }
    PlistPtr noTop(plist_new_dict());
    EXPECT_TRUE(KeyedArchiveRoot(noTop.get()).Empty());
    EXPECT_TRUE(KeyedArchiveRoot(nullptr).Empty());
}

// An archived dictionary of 150,000 pairs (600,000 items in its three arrays), read from its
// bytes as libplist reads a binary list: each array is walked once (K5), so the read ends far
// inside the hang guard (before, each item was found by a walk from the array's start, minutes
// of work). A stop asked during the walk ends it; the pairs before the stop are kept.
TEST(KeyedArchiveRoot, AnArchiveOfManyPairsIsWalkedOnceAndAStopEndsIt) {
    constexpr size_t kFiller = 150'000;
    const PlistPtr archive = ParseCheckedPlist(WideKeyedArchive(kFiller, {{"UsrName", "wxid_last"}}));
    ASSERT_TRUE(archive);
    std::atomic<bool> stop{false};
    HangGuard guard("the walk", [&] { stop = true; });
    const KeyedArchiveRoot whole(archive.get(), [&] { return stop.load(); });
    guard.Finish();
    EXPECT_FALSE(whole.Stopped());
    EXPECT_EQ(whole.Text("UsrName"), "wxid_last");
    EXPECT_EQ(whole.Text("k149999"), "v149999");

    int asks = 0;
    const KeyedArchiveRoot stopped(archive.get(), [&] { return ++asks > 1; });
    EXPECT_TRUE(stopped.Stopped());
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(stopped.Text("k0"), "v0");
    EXPECT_EQ(stopped.Text("UsrName"), std::nullopt);
}
