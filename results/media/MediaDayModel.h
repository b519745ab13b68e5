// MediaDayModel: the records of one media grid grouped by day, as a two-level model: the top
// rows are the shown days, newest first, each with its shown files as children in arrival
// order. It holds the full set, the shown set (the full set, or the files whose lower-case name
// holds the search key) and the selection in ticking order (records compared by identity).
// Main thread only; the save reads frozen copies (Ticked, AllFiles).
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <map>
#include <unordered_set>

#include "NSFileData.h"

class MediaDayModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        FileRole = Qt::UserRole + 1,  // const NSFileData* (files)
        DayKeyRole,                   // the day key (days and files)
        TickedRole,                   // bool: the file is ticked, or every shown file of the day is
        CountRole,                    // int: shown files of the day
    };

    explicit MediaDayModel(QObject* parent = nullptr);

    // QAbstractItemModel: days at the top, files below their day; DisplayRole is "day (n)" for a
    // day (day and count each isolated in its own writing direction) and the file name for a
    // file; CheckStateRole mirrors TickedRole.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // ---- records ----
    void AddFiles(const FileDataList& files);  // appended to their days; the shown set follows
    void Clear();                               // records, search and selection dropped
    size_t FullCount() const { return m_fullCount; }
    size_t ShownCount() const;
    bool HasDays() const { return !m_full.empty(); }
    // Every record of the full set: day by day, newest first, each day in arrival order.
    FileDataList AllFiles() const;

    // ---- shown days ----
    int DayCount() const { return int(m_shown.size()); }
    const QString& DayKey(int day) const { return m_shown[size_t(day)].key; }
    const FileDataList& DayFiles(int day) const { return m_shown[size_t(day)].files; }
    int DayRow(const QString& key) const;  // -1 when the day is not shown
    const NSFileData* File(const QModelIndex& index) const;
    QModelIndex FileIndex(const NSFileData* file) const;

    // ---- search: the shown set becomes the matches of the key (UTF-8, lower case); an empty
    // key shows the full set again. Answers whether the shown set changed.
    bool SetSearch(const QByteArray& lowerKey);
    bool isSearchKey() const { return !m_searchKey.isEmpty(); }

    // ---- ticks ----
    bool isTicked(const NSFileData* file) const { return m_tickedSet.count(file) != 0; }
    // Ticks or clears one file; false when nothing changed.
    bool Tick(const FileDataPtr& file, bool on);
    // Ticks (each moved to the end of the selection) or clears every shown file of the day.
    void TickDay(const QString& key, bool on);
    // True when every shown file of the day is ticked (a day without files counts as ticked).
    bool isDayTicked(const QString& key) const;
    void AllSelect();    // every record of the full set, also those a search hides
    void ClearSelect();
    size_t TickedCount() const { return m_ticked.size(); }
    const FileDataList& Ticked() const { return m_ticked; }

private:
    struct Day {
        QString key;
        FileDataList files;
    };
    using FullSet = std::map<QString, FileDataList, std::greater<>>;  // newest day first

    void RebuildShown();
    void TicksChanged(const FileDataList& files);

    FullSet m_full;
    size_t m_fullCount = 0;
    std::vector<Day> m_shown;
    QByteArray m_searchKey;
    FileDataList m_ticked;
    std::unordered_set<const NSFileData*> m_tickedSet;
};
