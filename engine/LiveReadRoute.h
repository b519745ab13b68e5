// LiveReadRoute: the connection a parser's live read of one database runs on. That is the
// database itself, but for two reads: one whose text names an object whose rows SQLite would
// compute (ComputedObjects: a view, a virtual table, a table of computed columns), so that a
// parser reads only rows a table stores; and one read again after a read of the database met
// damage SQL could not read past (or a collation the copy does not keep), which would otherwise
// lose live rows. Those run on a copy rebuilt from every row the tables store (DatabaseCheck),
// made once on first need and kept for the scan; when it cannot be made they read nothing. Each
// is told in the log. An undamaged database that holds no such object is read as it is, and no
// copy is made. Owned beside the connection it routes (CCommonInterFace); scan worker only.
#pragma once

#include "CHandles.h"
#include "ComputedObjects.h"
#include "DatabaseCheck.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

class ScanLedger;

class LiveReadRoute {
public:
    struct Source {
        std::string path;                     // the database as the parser opened it
        std::filesystem::path folder;         // its backup folder; empty: a private file
        sqlite3* connection = nullptr;        // borrowed: SQL on it reads the database (or its copy)
        std::shared_ptr<const DatabaseCheckResult> check;  // of the database
        DatabaseChecks* checks = nullptr;     // the scan's, to share the copy; null: none
        const std::atomic<bool>* stop = nullptr;
        std::shared_ptr<ScanLedger> ledger = nullptr;  // the scan's, which the copy's reads share
    };
    explicit LiveReadRoute(Source source);

    sqlite3* Connection() const { return m_source.connection; }
    // The connection a read of this text runs on; null when it is to read nothing.
    sqlite3* For(std::string_view sql);
    // The same for a read of the object of this name (a statement whose names are bound).
    sqlite3* ForObject(std::string_view name);
    // After a read of the connection failed with SQLite's code: the copy to read again from; null
    // when the failure is none a copy reads past, or no copy can be made.
    sqlite3* AfterFailure(int code);
    // Whether the database's schema lists a table or view of the name (else the read of it
    // failing tells nothing but that it is not there).
    bool Lists(std::string_view name) const;
    std::string Name() const;

private:
    // The copy, made on first need; null (told once) when it cannot be.
    sqlite3* Copy(const std::string& why);

    Source m_source;
    ComputedObjects m_computed;
    bool m_copyTried = false;
    std::shared_ptr<const DatabaseCheckResult> m_rebuilt;  // holds the copy's file
    SqliteDb m_copy;
    std::unordered_set<std::string> m_told;  // objects told in the log
};
