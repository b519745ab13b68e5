/*
 * Groups media records by day into a two-level item model and keeps the full set in m_full, the
 * shown days in m_shown and the ticks in step. Adding files or changing the search rebuilds
 * m_shown from m_full inside a model reset, and rows, data and lookups are answered from m_shown.
 * Ticks sit apart, in m_ticked for their order and m_tickedSet for fast lookup, so a search leaves
 * them alone; the two must hold the same records. Tick changes reach the views as dataChanged,
 * without a reset.
 */
#include "MediaDayModel.h"

#include <algorithm>

#include "SearchText.h"
#include "WritingDirection.h"

namespace {
constexpr quintptr kDayId = 0;  // internal id of a day row; a file row carries its day row + 1
}

MediaDayModel::MediaDayModel(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex MediaDayModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < DayCount() ? createIndex(row, 0, kDayId) : QModelIndex();
    // A file row has no children, so a parent that is not a day row gets an invalid index.
    if (parent.internalId() != kDayId || parent.row() >= DayCount()) return {};
    if (row >= int(DayFiles(parent.row()).size())) return {};
    // The + 1 keeps the files of day 0 apart from day rows, whose id is 0. The third file of day 0
    // gets row 2 and id 1, and parent() subtracts 1 to come back to day row 0.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex MediaDayModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kDayId) return {};
    return createIndex(int(child.internalId() - 1), 0, kDayId);
}

int MediaDayModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return DayCount();
    if (parent.internalId() != kDayId || parent.column() != 0) return 0;
    return int(DayFiles(parent.row()).size());
}

const NSFileData* MediaDayModel::File(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kDayId) return nullptr;
    const int day = int(index.internalId() - 1);
    // An index kept from before a search or Clear may point past the present days or files; it
    // gives null instead of reading outside the lists.
    if (day >= DayCount() || index.row() >= int(DayFiles(day).size())) return nullptr;
    return DayFiles(day)[size_t(index.row())].get();
}

QVariant MediaDayModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kDayId) {
        const Day& day = m_shown[size_t(index.row())];
        switch (role) {
        // Day and count each in its own direction: the day first in any reading direction.
        case Qt::DisplayRole:
            return QStringLiteral("%1 (%2)").arg(WritingDirection::Isolate(day.key),
                                                 WritingDirection::Isolate(QString::number(day.files.size())));
        case DayKeyRole: return day.key;
        case CountRole: return int(day.files.size());
        case TickedRole: return isDayTicked(day.key);
        case Qt::CheckStateRole: return isDayTicked(day.key) ? Qt::Checked : Qt::Unchecked;
        default: return {};
        }
    }
    const NSFileData* file = File(index);
    if (!file) return {};
    switch (role) {
    case Qt::DisplayRole: return file->ShownName();
    case FileRole: return QVariant::fromValue(static_cast<const void*>(file));
    case DayKeyRole: return file->DayKey;
    case TickedRole: return isTicked(file);
    case Qt::CheckStateRole: return isTicked(file) ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

void MediaDayModel::AddFiles(const FileDataList& files) {
    // Nothing to add means no reset, which would make the views drop their indexes and state for
    // no change.
    if (files.empty()) return;
    beginResetModel();
    for (const FileDataPtr& file : files) m_full[file->DayKey].push_back(file);
    m_fullCount += files.size();
    RebuildShown();
    endResetModel();
}

void MediaDayModel::Clear() {
    beginResetModel();
    m_full.clear();
    m_fullCount = 0;
    m_shown.clear();
    m_searchKey.clear();
    m_ticked.clear();
    m_tickedSet.clear();
    endResetModel();
}

size_t MediaDayModel::ShownCount() const {
    size_t n = 0;
    for (const Day& day : m_shown) n += day.files.size();
    return n;
}

FileDataList MediaDayModel::AllFiles() const {
    FileDataList all;
    all.reserve(m_fullCount);
    for (const auto& [key, files] : m_full) all.insert(all.end(), files.begin(), files.end());
    return all;
}

// Binary search over descending keys, which is why the comparison is > and why m_shown must keep
// the order of m_full. With "c", "b", "a" shown, "b" gives row 1; "bb" also stops at row 1, but
// the key there differs, so the answer is -1.
int MediaDayModel::DayRow(const QString& key) const {
    // The shown days are sorted newest first, as the full set.
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), key,
                                     [](const Day& d, const QString& k) { return d.key > k; });
    return it != m_shown.end() && it->key == key ? int(it - m_shown.begin()) : -1;
}

QModelIndex MediaDayModel::FileIndex(const NSFileData* file) const {
    if (!file) return {};
    const int day = DayRow(file->DayKey);
    if (day < 0) return {};
    const FileDataList& files = DayFiles(day);
    // A file that the search hides is not in its day's shown list, so it has no index even though
    // the model holds it.
    const auto it = std::find_if(files.begin(), files.end(), [&](const FileDataPtr& f) { return f.get() == file; });
    return it == files.end() ? QModelIndex() : createIndex(int(it - files.begin()), 0, quintptr(day) + 1);
}

void MediaDayModel::RebuildShown() {
    m_shown.clear();
    // Walking the map in its own order leaves m_shown sorted for DayRow. Callers wrap this in a
    // model reset, since rows may appear, vanish or move.
    for (const auto& [key, files] : m_full) {
        Day day{key, {}};
        if (m_searchKey.isEmpty()) {
            day.files = files;
        } else {
            for (const FileDataPtr& f : files)
                if (SearchText::Contains(f->FileName, m_searchKey)) day.files.push_back(f);
        }
        // A day with no match is left out, so a shown day has at least one file; TickDay counts on
        // that for its last row.
        if (!day.files.empty()) m_shown.push_back(std::move(day));
    }
}

bool MediaDayModel::SetSearch(const QByteArray& lowerKey) {
    // Going from no search to no search changes nothing. Any other call rebuilds and answers true,
    // also when the same key comes again.
    if (lowerKey.isEmpty() && m_searchKey.isEmpty()) return false;
    beginResetModel();
    m_searchKey = lowerKey;
    RebuildShown();
    endResetModel();
    return true;
}

bool MediaDayModel::Tick(const FileDataPtr& file, bool on) {
    // Refusing a tick that is already set keeps a record from standing twice in m_ticked.
    if (!file || isTicked(file.get()) == on) return false;
    if (on) {
        m_ticked.push_back(file);
        m_tickedSet.insert(file.get());
    } else {
        m_tickedSet.erase(file.get());
        std::erase_if(m_ticked, [&](const FileDataPtr& f) { return f == file; });
    }
    TicksChanged({file});
    return true;
}

void MediaDayModel::TickDay(const QString& key, bool on) {
    const int day = DayRow(key);
    if (day < 0) return;
    const FileDataList& files = DayFiles(day);
    const std::unordered_set<const NSFileData*> ofDay = [&] {
        std::unordered_set<const NSFileData*> set;
        for (const FileDataPtr& f : files) set.insert(f.get());
        return set;
    }();
    // The day's records leave the order list in both cases; when ticking, the loop below appends
    // them again in day order. With a1, b1 ticked and a day showing a1 and a2, ticking that day
    // gives b1, a1, a2. Files of the day hidden by a search keep their ticks.
    std::erase_if(m_ticked, [&](const FileDataPtr& f) { return ofDay.count(f.get()) != 0; });
    for (const FileDataPtr& f : files) {
        if (on) {
            m_ticked.push_back(f);
            m_tickedSet.insert(f.get());
        } else {
            m_tickedSet.erase(f.get());
        }
    }
    const QList<int> roles{TickedRole, Qt::CheckStateRole};
    const QModelIndex dayIndex = index(day, 0);
    emit dataChanged(index(0, 0, dayIndex), index(int(files.size()) - 1, 0, dayIndex), roles);
    emit dataChanged(dayIndex, dayIndex, roles);
}

bool MediaDayModel::isDayTicked(const QString& key) const {
    const int day = DayRow(key);
    if (day < 0) return true;
    const FileDataList& files = DayFiles(day);
    return std::all_of(files.begin(), files.end(), [&](const FileDataPtr& f) { return isTicked(f.get()); });
}

void MediaDayModel::AllSelect() {
    if (m_full.empty()) return;
    // The selection takes the order of AllFiles, newest day first, and the earlier ticking order
    // is lost.
    m_ticked = AllFiles();
    m_tickedSet.clear();
    for (const FileDataPtr& f : m_ticked) m_tickedSet.insert(f.get());
    TicksChanged({});
}

void MediaDayModel::ClearSelect() {
    if (m_full.empty()) return;
    m_ticked.clear();
    m_tickedSet.clear();
    TicksChanged({});
}

// Tells the views which rows show a changed tick: the given files and their days, or every row
// when none are given.
void MediaDayModel::TicksChanged(const FileDataList& files) {
    const QList<int> roles{TickedRole, Qt::CheckStateRole};
    if (files.empty()) {
        if (DayCount() == 0) return;
        emit dataChanged(index(0, 0), index(DayCount() - 1, 0), roles);
        // One dataChanged covers rows under a single parent, so the files of each day need a
        // signal of their own beside the one for the day rows.
        for (int d = 0; d < DayCount(); ++d) {
            const QModelIndex day = index(d, 0);
            if (rowCount(day) > 0) emit dataChanged(index(0, 0, day), index(rowCount(day) - 1, 0, day), roles);
        }
        return;
    }
    std::vector<int> days;
    for (const FileDataPtr& f : files) {
        const QModelIndex i = FileIndex(f.get());
        if (!i.isValid()) continue;
        emit dataChanged(i, i, roles);
        // Each day is noted once, so its header is announced once however many of its files
        // changed.
        if (std::find(days.begin(), days.end(), i.parent().row()) == days.end()) days.push_back(i.parent().row());
    }
    for (int d : days) emit dataChanged(index(d, 0), index(d, 0), roles);
}
