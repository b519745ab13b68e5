// ResultOrder: the orders in which the phone parsers hand their records to the engine's lists.
//   1. Newest first, deleted first: a record goes where a positional insert at the count of
//      listed records that rank strictly ahead of it puts it (deleted before live, then later
//      time before earlier); so among equal keys the record published later comes first.
//      NewestFirstBatch collects the records of a run and places them all at once with the
//      same result, in O(n log n) instead of a walk of the list per record.
//   2. Head or tail: deleted records at the head, live ones at the tail.
//   3. A record that comes to hold deleted content moves to the head, unless it is the head
//      or the record before it holds deleted content already.
// Templates over ScanNodeList; the caller's list and thread (the scan worker).
#pragma once

#include "ScanNodeList.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct OrderKey {
    bool bDeleted = false;
    int64_t lTime = 0;
};

// a is placed before b whatever came first: deleted before live, then newer before older.
constexpr bool RanksAhead(OrderKey a, OrderKey b) {
    if (a.bDeleted != b.bDeleted) return a.bDeleted;
    return a.lTime > b.lTime;
}

template <typename Node>
class NewestFirstBatch {
public:
    void Add(std::unique_ptr<Node> node, OrderKey key) {
        if (node) m_items.push_back({key, std::move(node)});
    }
    size_t Size() const { return m_items.size(); }

    // Places every collected record into the list as rule 1 would have, had each been inserted
    // in the order of Add, and empties the batch. The list must already be in rule-1 order
    // (for instance empty, or filled only by earlier batches); keyOf reads a listed node's key.
    template <typename KeyOf>
    void MergeInto(ScanNodeList<Node>& list, KeyOf keyOf) {
        // Later-added first among equal keys: reverse, then a stable sort by rank.
        std::reverse(m_items.begin(), m_items.end());
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Item& a, const Item& b) { return RanksAhead(a.key, b.key); });
        // Take the listed nodes out (keeping their order), merge, and link everything back at
        // the tail: every step is O(1), whatever the list held.
        std::vector<std::unique_ptr<Node>> listed;
        listed.reserve(static_cast<size_t>(list.nCount()));
        while (list.pHead()) {
            std::unique_ptr<Node> kept;
            list.Unlink(list.pHead(), &kept);
            listed.push_back(std::move(kept));
        }
        size_t next = 0;
        for (Item& item : m_items) {
            // A listed node stays ahead only when it ranks strictly ahead of the new one.
            while (next < listed.size() && RanksAhead(keyOf(*listed[next]), item.key))
                list.PushBack(std::move(listed[next++]));
            list.PushBack(std::move(item.node));
        }
        while (next < listed.size()) list.PushBack(std::move(listed[next++]));
        m_items.clear();
    }

private:
    struct Item {
        OrderKey key;
        std::unique_ptr<Node> node;
    };
    std::vector<Item> m_items;
};

// Rule 2: a deleted record at the head, a live one at the tail; returns the linked node.
template <typename Node>
Node* PushDeletedFirst(ScanNodeList<Node>& list, std::unique_ptr<Node> node, bool bDeleted) {
    return bDeleted ? list.PushFront(std::move(node)) : list.PushBack(std::move(node));
}

// Rule 3 for a node of the list that now holds deleted content; isDeleted tells whether a
// node holds deleted content.
template <typename Node, typename IsDeleted>
void BringDeletedForward(ScanNodeList<Node>& list, Node* node, IsDeleted isDeleted) {
    if (!node) return;
    Node* previous = node->pPrev();
    if (!previous || isDeleted(*previous)) return;
    std::unique_ptr<Node> kept;
    list.Unlink(node, &kept);
    if (kept) list.PushFront(std::move(kept));
}
