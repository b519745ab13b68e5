/*
 * Checks an owning doubly linked list whose links sit in the nodes themselves. Tests build lists
 * of counted nodes, change them, and compare the result with a helper that walks the list in both
 * directions. After each test the fixture checks that the count of live nodes is back at zero, so
 * ownership is tested along with order. The last tests use the engine's own message, chat and
 * contact nodes, where lists nest and nodes point at nodes of other lists.
 */
#include "ScanNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts only TestNode objects: above zero after a test means a leak, below zero a second
// destruction. It is not reset between tests, so one leak also fails the tests that follow in the
// same process.
int g_liveNodes = 0;

struct TestNode : ScanNodeLinks<TestNode> {
    explicit TestNode(int v = 0) : value(v) { ++g_liveNodes; }
    ~TestNode() { --g_liveNodes; }
    int value;
};
using TestList = ScanNodeList<TestNode>;

TestList Make(std::initializer_list<int> values) {
    TestList list;
    for (int v : values) list.PushBack(std::make_unique<TestNode>(v));
    return list;
}

// The values front to back, after checking that both directions, both ends and the count agree.
std::vector<int> Values(const TestList& list) {
    std::vector<int> forward, backward;
    // Trails one node behind the walk. It starts null because the head must have no predecessor,
    // and after the loop it must equal the tail, which for an empty list means both are null.
    const TestNode* last = nullptr;
    for (const TestNode* n = list.pHead(); n; n = n->pNext()) {
        EXPECT_EQ(n->pPrev(), last);
        forward.push_back(n->value);
        last = n;
    }
    EXPECT_EQ(list.pTail(), last);
    // Inserting at the front turns the tail-first walk back into head-first order. The cost grows
    // with the square of the length, so use this helper on short lists only.
    for (const TestNode* n = list.pTail(); n; n = n->pPrev()) backward.insert(backward.begin(), n->value);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(static_cast<int32_t>(forward.size()), list.nCount());
    return forward;
}

class ScanNodeListTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, when its local lists are already destroyed, so the
    // lists' destructors are covered too.
    void TearDown() override { EXPECT_EQ(g_liveNodes, 0) << "nodes leaked or freed twice"; }
};

}  // namespace

TEST_F(ScanNodeListTest, PushAndIterate) {
    TestList list;
    EXPECT_EQ(list.pHead(), nullptr);
    EXPECT_EQ(list.pTail(), nullptr);
    EXPECT_EQ(list.nCount(), 0);
    list.PushBack(std::make_unique<TestNode>(2));
    list.PushFront(std::make_unique<TestNode>(1));
    list.EmplaceBack()->value = 3;
    // A null node is refused and leaves the list as it was: the next check still finds three
    // values.
    EXPECT_EQ(list.PushBack(nullptr), nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    int sum = 0;
    for (const TestNode& n : list) sum += n.value;
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(list.NodeAt(2)->value, 3);
    EXPECT_EQ(list.NodeAt(3), nullptr);
}

TEST_F(ScanNodeListTest, InsertNodeAtPositions) {
    // k is the place the new node takes, from 0 up to and including the count. With three nodes, k
    // = 1 gives 0, 9, 1, 2 and k = 3 appends, while -1 and 4 are refused.
    struct Case { int32_t k; bool inserted; std::vector<int> want; };
    const Case cases[] = {
        {0, true, {9, 0, 1, 2}},   {1, true, {0, 9, 1, 2}}, {2, true, {0, 1, 9, 2}},
        {3, true, {0, 1, 2, 9}},   {-1, false, {0, 1, 2}},  {4, false, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        TestList list = Make({0, 1, 2});
        auto node = std::make_unique<TestNode>(9);
        // The pointer is passed by reference and emptied only on success, so the caller can tell
        // from it who owns the node.
        EXPECT_EQ(InsertNodeAt(list, node, c.k), c.inserted) << c.k;
        EXPECT_EQ(node == nullptr, c.inserted) << "a refused node stays with the caller, k=" << c.k;
        EXPECT_EQ(Values(list), c.want) << c.k;
    }
    TestList empty;
    auto node = std::make_unique<TestNode>(5);
    ASSERT_TRUE(InsertNodeAt(empty, node, 0));
    EXPECT_EQ(Values(empty), std::vector<int>{5});
}

TEST_F(ScanNodeListTest, InsertBeforeANodeOrAtTheTail) {
    for (int before : {0, 1, 2, -1}) {
        TestList list = Make({0, 1, 2});
        auto node = std::make_unique<TestNode>(9);
        // -1 stands for a null position, which means append; the expected vector is built by the
        // same rule.
        TestNode* at = before < 0 ? nullptr : list.NodeAt(before);
        ASSERT_NE(list.InsertBefore(at, node), nullptr) << before;
        EXPECT_EQ(node, nullptr);
        std::vector<int> want = {0, 1, 2};
        want.insert(before < 0 ? want.end() : want.begin() + before, 9);
        EXPECT_EQ(Values(list), want) << before;
    }
    TestList list = Make({0, 1}), other = Make({5});
    auto node = std::make_unique<TestNode>(9);
    EXPECT_EQ(list.InsertBefore(other.pHead(), node), nullptr);  // a node of another list is refused
    EXPECT_NE(node, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1}));
}

TEST_F(ScanNodeListTest, UnlinkMovesEndsAndReturnsFollower) {
    {
        TestList list = Make({7});
        EXPECT_EQ(list.Unlink(list.pHead()), nullptr);
        EXPECT_EQ(list.pHead(), nullptr);
        EXPECT_EQ(list.pTail(), nullptr);
        EXPECT_EQ(list.nCount(), 0);
    }
    {
        TestList list = Make({0, 1, 2});
        // Without a second argument the unlinked node is freed, so the returned follower is the
        // only way on from it.
        TestNode* next = list.Unlink(list.pHead());
        EXPECT_EQ(next, list.pHead());
        EXPECT_EQ(next->value, 1);
        EXPECT_EQ(list.Unlink(list.pTail()), nullptr);
        EXPECT_EQ(Values(list), std::vector<int>{1});
    }
    {
        TestList list = Make({0, 1, 2});
        EXPECT_EQ(list.Unlink(list.NodeAt(1))->value, 2);
        EXPECT_EQ(Values(list), (std::vector<int>{0, 2}));
        EXPECT_EQ(list.Unlink(nullptr), nullptr);
    }
}

TEST_F(ScanNodeListTest, UnlinkCanHandTheNodeOverAndRefusesForeignNodes) {
    TestList a = Make({0, 1, 2});
    TestList b = Make({5});
    std::unique_ptr<TestNode> kept;
    // The second argument takes over the node instead of letting it be freed.
    a.Unlink(a.NodeAt(1), &kept);
    ASSERT_TRUE(kept);
    // Both links must be cleared, or the node would carry pointers into its old list when it
    // enters another.
    EXPECT_EQ(kept->pNext(), nullptr);
    EXPECT_EQ(kept->pPrev(), nullptr);
    ASSERT_TRUE(InsertNodeAt(b, kept, 1));  // moved to another list, as the message merge does
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2}));
    EXPECT_EQ(Values(b), (std::vector<int>{5, 1}));
    // A node of another list is refused without changing either list.
    EXPECT_EQ(a.Unlink(b.pHead()), nullptr);
    // The head and tail of the other list each have a null link on one side, just as the ends of
    // this list do, so null links alone cannot tell a foreign node from an own one.
    EXPECT_EQ(a.Unlink(b.pTail()), nullptr);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2}));
    EXPECT_EQ(Values(b), (std::vector<int>{5, 1}));
}

TEST_F(ScanNodeListTest, ClearAndMove) {
    TestList list;
    list.Clear();
    EXPECT_EQ(Values(list), std::vector<int>{});
    list = Make({1, 2});
    TestList moved = std::move(list);
    // The source must give up its head, tail and count; otherwise both lists would free the same
    // nodes.
    EXPECT_EQ(Values(list), std::vector<int>{});
    EXPECT_EQ(Values(moved), (std::vector<int>{1, 2}));
    moved = Make({3});  // the old nodes are freed
    EXPECT_EQ(Values(moved), std::vector<int>{3});
    // Appending shows that the tail came along with the move: a stale one would hang the 4 on a
    // freed node.
    moved.PushBack(std::make_unique<TestNode>(4));
    EXPECT_EQ(Values(moved), (std::vector<int>{3, 4}));
}

TEST_F(ScanNodeListTest, ConsumingWalkAsTheDeliveryDoes) {
    TestList list = Make({0, 1, 2, 3, 4});
    std::vector<int> seen;
    // The loop header has no step because the body frees the node; the follower must come from
    // Unlink, not from the node afterwards.
    for (TestNode* n = list.pHead(); n;) {
        seen.push_back(n->value);
        n = list.Unlink(n);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(list), std::vector<int>{});
}

// Millions of nodes, some with nested lists, are freed without recursion.
TEST_F(ScanNodeListTest, HugeListsFreeIteratively) {
    constexpr int kNodes = 1'000'000;
    {
        // This list is freed by its destructor at the end of the block, nested messages included,
        // and the one below by Clear.
        ScanNodeList<SmsThreadNode> threads;
        SmsThreadNode* big = threads.EmplaceBack();
        for (int i = 0; i < kNodes; ++i) big->MessageList.EmplaceBack()->lDataTime = i;
        for (int i = 0; i < kNodes; ++i) threads.EmplaceBack();
        EXPECT_EQ(threads.nCount(), kNodes + 1);
        EXPECT_EQ(big->MessageList.nCount(), kNodes);
        EXPECT_EQ(big->MessageList.NodeAt(kNodes - 2)->lDataTime, kNodes - 2);  // walks from the tail
    }
    {
        TestList list;
        for (int i = 0; i < kNodes; ++i) list.PushBack(std::make_unique<TestNode>(i));
        list.Clear();
        EXPECT_EQ(list.nCount(), 0);
    }
}

TEST_F(ScanNodeListTest, ContactPointersAreNotOwned) {
    // Declared first, so destroyed last, after the chats that point into it. The live count does
    // not cover these node types.
    ScanNodeList<WxContactNode> unknown;  // the engine's placeholder list lives longest
    WxContactNode* placeholder = unknown.EmplaceBack();
    placeholder->eType = 4;
    placeholder->sRemarkName = "未知1";

    ScanNodeList<WxChatNode> chats;
    {
        ScanNodeList<WxContactNode> contacts;
        WxContactNode* friendNode = contacts.EmplaceBack();
        WxContactNode* group = contacts.EmplaceBack();
        group->eType = 2;
        group->MemberList.EmplaceBack()->pMember = friendNode;  // member of its own list
        group->MemberList.EmplaceBack()->pMember = placeholder;
        WxChatNode* chat = chats.EmplaceBack();
        chat->pContact = placeholder;
        WxMessageNode* msg = chat->MessageList.EmplaceBack();
        // This pointer dangles once the contacts are gone, so freeing the message later must not
        // follow it.
        msg->pSender = friendNode;
        msg->sContent = "hello";
        // The account's contact list is freed after delivery: members are not freed twice.
    }
    ASSERT_EQ(chats.nCount(), 1);
    EXPECT_EQ(chats.pHead()->pContact, placeholder);
    EXPECT_EQ(chats.pHead()->pContact->sRemarkName, "未知1");
    EXPECT_EQ(UnlinkWxChat(chats, chats.pHead()), nullptr);
    EXPECT_EQ(unknown.nCount(), 1);
}

TEST_F(ScanNodeListTest, WhatsAppUnlinkWrappers) {
    ScanNodeList<WaChatNode> chats;
    WaChatNode* chat = chats.EmplaceBack();
    chats.EmplaceBack()->nChatID = 2;
    for (int i = 0; i < 3; ++i) chat->MessageList.EmplaceBack()->eType = i;
    WaMessageNode* m = chat->MessageList.pHead();
    while (m) m = UnlinkWaMessage(chat->MessageList, m);
    EXPECT_EQ(chat->MessageList.nCount(), 0);
    // The chat unlinked is the first one, so its follower is also the new head.
    WaChatNode* next = UnlinkWaChat(chats, chat);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->nChatID, 2);
    EXPECT_EQ(chats.pHead(), next);
}
