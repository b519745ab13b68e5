#include "PhoneParserBase.h"

#include "CScanManager.h"
#include "SqlHelpers.h"

PhoneParserBase::PhoneParserBase(CScanManager* engine, uint32_t category)
    : CCommonInterFace(engine, category), m_engine(engine) {}

std::string PhoneParserBase::DatabasePath(int group, std::string_view devicePath) const {
    return m_engine ? m_engine->OpenDatabasePath(group, devicePath) : std::string();
}

bool PhoneParserBase::OpenPhoneDatabase(int group, std::string_view devicePath, bool readOverflow) {
    const std::string path = DatabasePath(group, devicePath);
    return !path.empty() && OpenDatabase(path, readOverflow);
}

std::optional<LiveRow> PhoneParserBase::PrepareLive(const std::string& sql) {
    return LiveRow::Prepare(pDb.get(), sql, LiveReads());
}

bool PhoneParserBase::ReadLiveTable(sqlite3* db, const std::string& table, const std::string& condition,
                                    std::span<const std::string_view> queries, const RowFn& row) {
    if (Stopped()) return false;
    const bool own = db && db == pDb.get();
    const auto count = TryCountRows(db, table, condition);
    if (!count && own) NoteReadFailure();
    if (count.value_or(0) <= 0) return true;
    nProgressPos = 0;
    nProgressTotal = *count;
    for (size_t q = 0; q < queries.size(); ++q) {
        auto statement = LiveRow::Prepare(db, TableSql(queries[q], table), own ? LiveReads() : nullptr);
        if (!statement) continue;
        while (!IsStopped() && statement->Step()) {
            StepProgress(2);
            row(*statement, q);
        }
        return true;
    }
    if (own) NoteReadFailure();
    return false;
}

bool PhoneParserBase::ReadLiveTable(sqlite3* db, const std::string& table, const std::string& condition,
                                    std::string_view query, const std::function<void(const LiveRow& row)>& row) {
    const std::string_view queries[] = {query};
    return ReadLiveTable(db, table, condition, queries, [&row](const LiveRow& r, size_t) { row(r); });
}
