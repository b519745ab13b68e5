// AccountSnapshots<Account>: the account roots of one result kind during a scan. The delivery
// builds into private working trees; Publish copies each account changed since the last
// publication into a fresh snapshot and returns every account's latest snapshot. A snapshot
// is never changed after it was published, so the interface may keep it as long as it likes.
// Scan worker only.
#pragma once

#include "DeliveredResults.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

template <class Account>
class AccountSnapshots {
public:
    using CopyFn = std::function<std::shared_ptr<Account>(const Account&)>;

    // One published (empty) root per account, with a separate working copy of each.
    void Reset(RecordList<Account> roots) {
        m_sent = std::move(roots);
        m_working.clear();
        m_touched.clear();
        for (const auto& root : m_sent) m_working.push_back(std::make_shared<Account>(*root));
    }

    bool Empty() const { return m_working.empty(); }
    size_t Size() const { return m_working.size(); }
    Account& Working(size_t i) { return *m_working[i]; }

    // The working tree of the first account whose AccountIndex is the index, or null.
    Account* FindByIndex(int32_t index) {
        for (size_t i = 0; i < m_working.size(); ++i)
            if (m_working[i]->AccountIndex == index) return m_working[i].get();
        return nullptr;
    }
    // Records that the account's working tree changed.
    void Touch(const Account* account) {
        for (size_t i = 0; i < m_working.size(); ++i)
            if (m_working[i].get() == account) m_touched.insert(i);
    }
    void TouchAll() {
        for (size_t i = 0; i < m_working.size(); ++i) m_touched.insert(i);
    }

    // Snapshots of the changed accounts (made with copy), then every account's latest one.
    Delivered<Account> Publish(const CopyFn& copy) {
        for (size_t i : m_touched) m_sent[i] = copy(*m_working[i]);
        m_touched.clear();
        return Deliver(m_sent);
    }

private:
    std::vector<std::shared_ptr<Account>> m_working;  // never handed over
    RecordList<Account> m_sent;                       // latest published snapshot per account
    std::set<size_t> m_touched;
};
