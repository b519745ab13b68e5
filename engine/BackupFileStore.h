// BackupFileStore: the manifest reader's owning list of BackupFileRecords in manifest order.
// Records live in 2 MB blocks, so a record never moves once added (the group lists point at
// them), a million records cost a hundred allocations, and the blocks may be backed by huge
// pages (a manifest of a million files touches far fewer pages). Filled by one thread;
// read-only afterwards, from any thread.
#pragma once

#include "BackupFileRecord.h"
#include "HugePageAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <iterator>
#include <utility>
#include <vector>

class BackupFileStore {
public:
    static constexpr size_t kBlockBytes = size_t(2) << 20;
    static constexpr size_t kRecordsPerBlock = kBlockBytes / sizeof(BackupFileRecord);

    BackupFileStore() = default;
    BackupFileStore(const BackupFileStore&) = delete;
    BackupFileStore& operator=(const BackupFileStore&) = delete;

    template <typename... Args>
    BackupFileRecord& emplace_back(Args&&... args) {
        if (m_blocks.empty() || m_blocks.back()->Full()) m_blocks.push_back(std::make_unique<Block>());
        BackupFileRecord& record = m_blocks.back()->Add(std::forward<Args>(args)..., &m_texts);
        ++m_size;
        return record;
    }
    // Drops the records from index n on.
    void truncate(size_t n);
    void clear() {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_texts.Release();
        m_size = 0;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    BackupFileRecord& operator[](size_t i) { return m_blocks[i / Block::kCapacity]->At(i % Block::kCapacity); }
    const BackupFileRecord& operator[](size_t i) const {
        return m_blocks[i / Block::kCapacity]->At(i % Block::kCapacity);
    }
    const BackupFileRecord& front() const { return (*this)[0]; }
    const BackupFileRecord& back() const { return (*this)[m_size - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BackupFileRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const BackupFileRecord*;
        using reference = const BackupFileRecord&;

        const_iterator() = default;
        const_iterator(const BackupFileStore* store, size_t i) : m_store(store), m_i(i) {}
        reference operator*() const { return (*m_store)[m_i]; }
        pointer operator->() const { return &(*m_store)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++m_i;
            return old;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const BackupFileStore* m_store = nullptr;
        size_t m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    // Raw 2 MB of memory holding up to kCapacity records, constructed in place in order.
    class Block {
    public:
        static constexpr size_t kBytes = kBlockBytes;
        static constexpr size_t kCapacity = kRecordsPerBlock;

        Block();
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        bool Full() const { return m_count == kCapacity; }
        size_t Count() const { return m_count; }
        BackupFileRecord& At(size_t i) { return *std::launder(Slot(i)); }
        template <typename... Args>
        BackupFileRecord& Add(Args&&... args) {
            BackupFileRecord* record = new (Slot(m_count)) BackupFileRecord(std::forward<Args>(args)...);
            ++m_count;
            return *record;
        }
        void PopBack();

    private:
        struct FreeMemory {
            void operator()(void* p) const { huge_pages::Free(p, kBytes); }
        };
        BackupFileRecord* Slot(size_t i) { return static_cast<BackupFileRecord*>(m_memory.get()) + i; }

        std::unique_ptr<void, FreeMemory> m_memory;
        size_t m_count = 0;
    };

    TextArena m_texts;  // the records' texts; declared first, so it goes after the records
    std::vector<std::unique_ptr<Block>> m_blocks;
    size_t m_size = 0;
};
