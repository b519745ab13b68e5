// ScanNodeList: the doubly linked result list {pHead, pTail, nCount} that the parsers and the
// media pass fill and the result delivery reads. The list owns its nodes (a unique_ptr chain
// from pHead through each pNext; pPrev and pTail do not own), frees them iteratively so that
// lists of millions of nodes never deepen the stack, and keeps its links private so that the
// count and both ends always agree. Not thread-safe: one thread fills a list, then hands it on.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

template <typename Node>
class ScanNodeList;

// Base of every node type: the two links, readable by anyone, changed only by the list.
template <typename Node>
class ScanNodeLinks {
public:
    ScanNodeLinks() = default;
    ScanNodeLinks(const ScanNodeLinks&) = delete;
    ScanNodeLinks& operator=(const ScanNodeLinks&) = delete;

    Node* pPrev() const { return m_prev; }
    Node* pNext() const { return m_next.get(); }

private:
    friend class ScanNodeList<Node>;
    Node* m_prev = nullptr;
    std::unique_ptr<Node> m_next;
};

template <typename Node>
class ScanNodeList {
public:
    ScanNodeList() = default;
    ScanNodeList(const ScanNodeList&) = delete;
    ScanNodeList& operator=(const ScanNodeList&) = delete;
    ScanNodeList(ScanNodeList&& other) noexcept { TakeFrom(other); }
    ScanNodeList& operator=(ScanNodeList&& other) noexcept {
        if (this != &other) {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }
    ~ScanNodeList() { Clear(); }

    Node* pHead() const { return m_head.get(); }
    Node* pTail() const { return m_tail; }
    int32_t nCount() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // Frees every node (with its texts and nested lists) one after the other; the list is
    // empty afterwards. Clearing an empty list does nothing.
    void Clear() {
        while (m_head) m_head = std::move(m_head->m_next);
        m_tail = nullptr;
        m_count = 0;
    }

    // Appends at the tail / inserts at the head; returns the node, now owned by the list.
    // A null node is not inserted and gives null.
    Node* PushBack(std::unique_ptr<Node> node) { return node ? LinkBefore(nullptr, std::move(node)) : nullptr; }
    Node* PushFront(std::unique_ptr<Node> node) { return node ? LinkBefore(pHead(), std::move(node)) : nullptr; }
    // Makes a default node at the tail and returns it for filling.
    Node* EmplaceBack() { return PushBack(std::make_unique<Node>()); }

    // Places the node so that it becomes the k-th node counted from 0 (0: the head; nCount:
    // the tail; otherwise before the node that was k-th). For k < 0, k > nCount or a null node
    // nothing is inserted and false is returned, the node staying with the caller; on success
    // the list takes it (node becomes null).
    [[nodiscard]] bool InsertNodeAt(std::unique_ptr<Node>& node, int32_t k) {
        if (!node || k < 0 || k > m_count) return false;
        LinkBefore(NodeAt(k), std::move(node));
        return true;
    }

    // Places the node just before `before`, a node of this list (null: at the tail), and returns
    // it. A `before` that is not linked into this list, or a null node, inserts nothing and gives
    // null, the node staying with the caller.
    Node* InsertBefore(Node* before, std::unique_ptr<Node>& node) {
        if (!node || (before && !IsLinkedHere(before))) return nullptr;
        return LinkBefore(before, std::move(node));
    }

    // Takes a node of this list out of it and returns the node that followed it (null for a
    // null node or the last node). The node is freed, or handed to *keep when keep is given.
    // A node that is not linked into this list is refused: nothing changes and null is returned.
    Node* Unlink(Node* node, std::unique_ptr<Node>* keep = nullptr) {
        if (!node || !IsLinkedHere(node)) return nullptr;
        Node* next = node->m_next.get();
        Node* prev = node->m_prev;
        std::unique_ptr<Node>& owner = prev ? prev->m_next : m_head;
        std::unique_ptr<Node> self = std::move(owner);
        owner = std::move(self->m_next);
        if (next) next->m_prev = prev;
        else m_tail = prev;
        self->m_prev = nullptr;
        --m_count;
        if (keep) *keep = std::move(self);
        return next;
    }

    // k-th node counted from 0, walking from the nearer end; null when out of range.
    Node* NodeAt(int32_t k) const {
        if (k < 0 || k >= m_count) return nullptr;
        if (k <= m_count / 2) {
            Node* n = pHead();
            for (int32_t i = 0; i < k; ++i) n = n->pNext();
            return n;
        }
        Node* n = m_tail;
        for (int32_t i = m_count - 1; i > k; --i) n = n->pPrev();
        return n;
    }

    template <typename N>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<N>;
        using difference_type = std::ptrdiff_t;
        using pointer = N*;
        using reference = N&;
        Iter() = default;
        explicit Iter(N* n) : m_node(n) {}
        reference operator*() const { return *m_node; }
        pointer operator->() const { return m_node; }
        Iter& operator++() {
            m_node = m_node->pNext();
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter&) const = default;

    private:
        N* m_node = nullptr;
    };
    using iterator = Iter<Node>;
    using const_iterator = Iter<const Node>;
    iterator begin() { return iterator(pHead()); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(pHead()); }
    const_iterator end() const { return const_iterator(); }

private:
    // Links node before `before` (null: at the tail).
    Node* LinkBefore(Node* before, std::unique_ptr<Node> node) {
        assert(node && !node->m_next && !node->m_prev);
        Node* raw = node.get();
        Node* prev = before ? before->m_prev : m_tail;
        std::unique_ptr<Node>& owner = prev ? prev->m_next : m_head;
        raw->m_next = std::move(owner);
        raw->m_prev = prev;
        owner = std::move(node);
        if (before) before->m_prev = raw;
        else m_tail = raw;
        ++m_count;
        return raw;
    }

    // Cheap membership check: the node's neighbours (or the list's ends) point back at it.
    bool IsLinkedHere(const Node* node) const {
        const Node* owner = node->m_prev ? node->m_prev->m_next.get() : m_head.get();
        const Node* last = node->m_next ? node->m_next->m_prev : m_tail;
        return owner == node && last == node;
    }

    void TakeFrom(ScanNodeList& other) {
        m_head = std::move(other.m_head);
        m_tail = std::exchange(other.m_tail, nullptr);
        m_count = std::exchange(other.m_count, 0);
    }

    std::unique_ptr<Node> m_head;
    Node* m_tail = nullptr;
    int32_t m_count = 0;
};

// The positioned insert under the name the parsers use.
template <typename Node>
[[nodiscard]] bool InsertNodeAt(ScanNodeList<Node>& list, std::unique_ptr<Node>& node, int32_t k) {
    return list.InsertNodeAt(node, k);
}
