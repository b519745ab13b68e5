// FirstMatchIndex: a hash index over a ScanNodeList that answers "the first node, from the head,
// whose key equals this text" as a walk of the list would, without walking it. The list belongs
// to someone else and may grow at either end between lookups: the index notices from the list's
// count and ends, indexes only the new nodes when the list merely grew at its head or tail, and
// is rebuilt otherwise. A node's key must be set before the node is linked (as every filler
// does). Not thread-safe: used on the thread that fills the list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ScanNodeList.h"

template <typename Node>
class FirstMatchIndex {
public:
    // The key of a node, or null when the node takes no part in the lookups.
    using KeyFn = std::function<const std::string*(const Node&)>;

    explicit FirstMatchIndex(KeyFn key) : m_key(std::move(key)) {}

    Node* Find(const ScanNodeList<Node>& list, std::string_view key) {
        Refresh(list);
        const auto it = m_first.find(std::string(key));
        return it == m_first.end() ? nullptr : it->second;
    }

    // Forgets everything (the list was cleared or replaced).
    void Reset() {
        m_first.clear();
        m_count = 0;
        m_head = m_tail = nullptr;
    }

private:
    void Refresh(const ScanNodeList<Node>& list) {
        const int32_t grown = list.nCount() - m_count;
        if (grown == 0 && list.pHead() == m_head && list.pTail() == m_tail) return;
        if (grown > 0 && m_count > 0 && list.pHead() == m_head && GrewAtTail(list, grown)) {
            for (Node* n = m_tail->pNext(); n; n = n->pNext()) Add(*n, false);
        } else if (grown > 0 && m_count > 0 && list.pTail() == m_tail && GrewAtHead(list, grown)) {
            // Walk the new head nodes from the last to the first: the first one wins.
            Node* n = m_head->pPrev();
            for (; n; n = n->pPrev()) Add(*n, true);
        } else {
            m_first.clear();
            for (Node* n = list.pHead(); n; n = n->pNext()) Add(*n, false);
        }
        m_count = list.nCount();
        m_head = list.pHead();
        m_tail = list.pTail();
    }

    // The node `grown` places before the tail is the old tail (compared by address only).
    bool GrewAtTail(const ScanNodeList<Node>& list, int32_t grown) const {
        const Node* n = list.pTail();
        for (int32_t i = 0; i < grown && n; ++i) n = n->pPrev();
        return n == m_tail;
    }
    bool GrewAtHead(const ScanNodeList<Node>& list, int32_t grown) const {
        const Node* n = list.pHead();
        for (int32_t i = 0; i < grown && n; ++i) n = n->pNext();
        return n == m_head;
    }

    void Add(Node& node, bool replace) {
        const std::string* key = m_key(node);
        if (!key) return;
        if (replace) m_first.insert_or_assign(*key, &node);
        else m_first.try_emplace(*key, &node);
    }

    KeyFn m_key;
    std::unordered_map<std::string, Node*> m_first;
    int32_t m_count = 0;
    const Node* m_head = nullptr;
    const Node* m_tail = nullptr;
};
