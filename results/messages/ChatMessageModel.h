// ChatMessageModel: the message list of a chat view: the messages on show (a conversation's, or
// those matching the message search), one row each, with each message's row height computed once
// by the view's rule and kept by message until the results are dropped. The messages are shared
// with the delivery and never changed. The cell delegate reads the message of a row through At().
// Main thread only.
#pragma once

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

template <class Message>
class ChatMessageModel : public QAbstractListModel {
public:
    using Records = std::vector<std::shared_ptr<const Message>>;
    using HeightFn = std::function<int(const Message&)>;

    ChatMessageModel(HeightFn height, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_height(std::move(height)) {}

    void SetRecords(Records records) {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    // Drops the records and every kept height.
    void Clear() {
        SetRecords({});
        m_heights.clear();
    }
    const Records& AllRecords() const { return m_records; }
    const Message* At(int row) const {
        return row >= 0 && size_t(row) < m_records.size() ? m_records[size_t(row)].get() : nullptr;
    }
    int RowHeight(int row) const {
        const Message* m = At(row);
        if (!m) return 0;
        auto it = m_heights.find(m);
        if (it == m_heights.end()) it = m_heights.emplace(m, m_height(*m)).first;
        return it->second;
    }

    // How many messages have their height worked out (benchmarks, tests).
    size_t KnownHeights() const { return m_heights.size(); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::SizeHintRole) return QSize(0, RowHeight(index.row()));
        return {};
    }

private:
    HeightFn m_height;
    Records m_records;
    mutable std::unordered_map<const Message*, int> m_heights;
};
