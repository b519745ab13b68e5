#include "PhoneParserBase.h"

#include "CScanManager.h"
#include "LiveReadRoute.h"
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

namespace {

// How one read of a table ended.
struct TableRead {
    bool prepared = true;     // false: no query prepared
    int failure = SQLITE_OK;  // SQLite's code when every query or a step failed
    std::string reason;       // and its reason
    bool stepping = false;    // the failure ended the rows of a query that prepared
};

}  // namespace

bool PhoneParserBase::ReadLiveTable(sqlite3* db, const std::string& table, const std::string& condition,
                                    std::span<const std::string_view> queries, const RowFn& row) {
    if (Stopped()) return false;
    if (!db) return true;  // a database that did not open (told where it was opened)
    const bool own = db == pDb.get();
    std::vector<std::string> texts;
    std::string all = "select count(*) from " + OwnTreeOf(table) + " " + condition;
    for (std::string_view query : queries) {
        texts.push_back(TableSql(query, table));
        all += "; " + texts.back();
    }
    // The rows delivered so far: a read again from the copy passes over as many, which come in
    // the same order (the same query, the copy's indexes made from the same rows).
    uint64_t delivered = 0;
    auto read = [&](sqlite3* on) {
        TableRead out;
        auto failed = [&] {
            out.failure = on ? sqlite3_extended_errcode(on) : SQLITE_ERROR;
            out.reason = on ? sqlite3_errmsg(on) : "it is read as empty";
            return out;
        };
        if (!on) return failed();
        // The count is the progress total only: neither a count of 0 nor one that fails decides
        // that the table holds no rows; the query reads whatever its b-tree gives.
        nProgressPos = 0;
        nProgressTotal = TryCountRows(on, table, condition).value_or(0);
        for (size_t q = 0; q < texts.size(); ++q) {
            auto statement = LiveRow::Prepare(on, texts[q], own ? LiveReads() : nullptr);
            if (!statement) continue;
            uint64_t reached = 0;
            while (!IsStopped() && statement->Step()) {
                if (reached++ < delivered) continue;
                StepProgress(2);
                row(*statement, q);
                ++delivered;
            }
            if (statement->Failure() != SQLITE_OK) {
                out.failure = statement->Failure();
                out.reason = statement->Reason();
                out.stepping = true;
            }
            return out;
        }
        out.prepared = false;
        return failed();
    };
    sqlite3* on = ReadingConnection(db, all);
    TableRead outcome = read(on);
    if (outcome.failure != SQLITE_OK && !IsStopped()) {
        LiveReadRoute* route = on && on == db ? RouteOf(db) : nullptr;
        sqlite3* again = route ? route->AfterFailure(outcome.failure) : nullptr;
        // A read of the parser's own database that stops part-way is told by its tally, and one
        // that was to read nothing by its route.
        if (on && (!(own && outcome.stepping) || again)) TellReadFailed(db, table, outcome.reason, again != nullptr);
        if (own) NoteReadFailure(outcome.reason);
        if (again) outcome = read(again);
    }
    return outcome.prepared;
}

bool PhoneParserBase::ReadLiveTable(sqlite3* db, const std::string& table, const std::string& condition,
                                    std::string_view query, const std::function<void(const LiveRow& row)>& row) {
    const std::string_view queries[] = {query};
    return ReadLiveTable(db, table, condition, queries, [&row](const LiveRow& r, size_t) { row(r); });
}
