// PhoneParserBase: what every phone database parser shares on top of CCommonInterFace: the
// scan engine it works for (lists, contact names, stop flag, work folder), opening its
// database from the manifest (read-only; a private copy with its log when the backup holds
// one), and the live read of one table: count it for the progress total, run one fixed query,
// one progress tick per row, until the last row or a stop. The engine is borrowed and
// outlives the parser. Scan worker only.
#pragma once

#include "CCommonInterFace.h"
#include "LiveRow.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

class CScanManager;

class PhoneParserBase : public CCommonInterFace {
public:
    PhoneParserBase(CScanManager* engine, uint32_t category);

protected:
    CScanManager* Engine() const { return m_engine; }
    bool Stopped() const { return !m_engine || IsStopped(); }

    // The path of the database at the device path of the group; empty when the backup lacks it.
    std::string DatabasePath(int group, std::string_view devicePath) const;
    // Opens that database for live reads and carving (overflow pages followed when asked).
    bool OpenPhoneDatabase(int group, std::string_view devicePath, bool readOverflow = false);

    // Reads table on db, the one way a parser reads a table's live rows: counts it (the progress
    // total of phase 2, nothing more: a count of 0 or one that fails reads the table all the
    // same), prepares the first query of `queries` that prepares ("%T" stands for the quoted
    // table name, read through its own b-tree: TableSql), and calls row(statement, index of
    // that query) per row after its progress tick. False when no query prepares. The read runs
    // where ReadingConnection sends it; one that fails is told (TellReadFailed) with SQLite's
    // reason, and one that met damage SQL could not read past is read again from the database's
    // copy (LiveReadRoute), the rows given already passed over. On the parser's own database a
    // query that fails is noted (NoteReadFailure) and the rows are counted.
    using RowFn = std::function<void(const LiveRow& row, size_t query)>;
    bool ReadLiveTable(sqlite3* db, const std::string& table, const std::string& condition,
                       std::span<const std::string_view> queries, const RowFn& row);
    bool ReadLiveTable(sqlite3* db, const std::string& table, const std::string& condition, std::string_view query,
                       const std::function<void(const LiveRow& row)>& row);

private:
    CScanManager* m_engine;
};
