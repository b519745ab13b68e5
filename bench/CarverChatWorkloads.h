// CarverChatWorkloads: the chat workloads of carver_bench. A chat store as a messenger keeps it
// (many conversation tables of one shape: TableVer, MesLocalID the integer key, CreateTime,
// Message, Status, ImgStatus, Type, Des; short messages spread over the tables), rows deleted
// in one of two ways, one timed ScanTable of the first table (which carves every table of that
// shape), and the recall and precision of the carved rows. Benchmark code; one thread.
#pragma once

#include "AffinityCarver.h"
#include "BenchWords.h"
#include "CarverTestDb.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace chatbench {

using carvertest::Value;

struct ScanTiming {
    double map = 0;   // live-cell map, wall seconds
    double wall = 0;  // ScanTable
    double cpu = 0;   // ScanTable, processor time of this thread
};
using TimedScanFn = std::function<std::optional<ScanTiming>(AffinityCarver&, const std::string&, const std::string&)>;

struct Message {
    int table = 0;
    int64_t id = 0;
    std::string text;
    std::vector<Value> stored;  // as the carver gives it back: the key column empty
    const char* deletion = nullptr;  // the kind of deletion that removed it, or null
};

struct ChatStore {
    int tables = 0;
    std::string path;
    std::vector<Message> messages;  // in insertion order
    double buildSeconds = 0;
};

inline std::string TableName(int t) { return "Chat_" + std::to_string(t); }

// Writes `tables` tables and inserts messages until the file reaches about targetMb (or, when
// perTable is not 0, until the tables hold that many messages on average); then runs
// `choose` on the messages (it marks the deleted ones and returns the rows to delete, in order)
// and deletes them one statement each, in one transaction.
inline ChatStore BuildChatStore(const std::string& dir, double targetMb, int tables, int perTable,
                                const std::function<std::vector<const Message*>(std::vector<Message>&)>& choose) {
    ChatStore store;
    store.tables = tables;
    store.path = dir + "/chat.db";
    std::mt19937_64 rng(20240612);
    const auto t0 = std::chrono::steady_clock::now();
    auto db = carvertest::CreateDatabase(store.path, 4096);
    carvertest::Exec(db.get(), "BEGIN;");
    for (int t = 0; t < store.tables; ++t)
        carvertest::Exec(db.get(), "CREATE TABLE " + TableName(t) +
                                       " (TableVer INTEGER DEFAULT 1, MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                       " CreateTime INTEGER DEFAULT 0, Message TEXT, Status INTEGER DEFAULT 0,"
                                       " ImgStatus INTEGER DEFAULT 1, Type INTEGER, Des INTEGER);");
    std::vector<int64_t> next(store.tables, 1);
    for (int64_t rows = 1;; ++rows) {
        Message m;
        m.table = static_cast<int>(rng() % store.tables);
        m.id = next[m.table]++;
        m.text = std::to_string(rows) + " " + Words(rng, 4, 40);
        m.stored = {int64_t{1}, std::monostate{}, int64_t{1500000000} + rows * 7, m.text,
                    int64_t{2 + static_cast<int64_t>(rng() % 3)}, int64_t{1}, int64_t{1},
                    int64_t{static_cast<int64_t>(rng() % 2)}};
        std::vector<Value> row = m.stored;
        row[1] = m.id;
        carvertest::InsertRow(db.get(), TableName(m.table), row);
        store.messages.push_back(std::move(m));
        if (perTable ? rows >= int64_t{tables} * perTable
                     : rows % 4096 == 0 && std::filesystem::file_size(store.path) > targetMb * 1e6 * 0.97) {
            break;
        }
    }
    carvertest::Exec(db.get(), "COMMIT; BEGIN;");
    for (const Message* m : choose(store.messages))
        carvertest::Exec(db.get(), "DELETE FROM " + TableName(m->table) + " WHERE MesLocalID=" + std::to_string(m->id));
    carvertest::Exec(db.get(), "COMMIT;");
    db.reset();
    store.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return store;
}

// Every 9th message deleted, wherever it stands.
inline std::vector<const Message*> EveryNinth(std::vector<Message>& messages) {
    std::vector<const Message*> gone;
    for (size_t i = 8; i < messages.size(); i += 9) {
        messages[i].deletion = "every 9th message";
        gone.push_back(&messages[i]);
    }
    return gone;
}

// The deletions people make most in a chat: the newest message of every 4th conversation, the
// newest three (newest first) of the next ones, and every 20th conversation as a whole, row by
// row in key order.
inline std::vector<const Message*> NewestAndWholeConversations(std::vector<Message>& messages) {
    std::map<int, std::vector<Message*>> byTable;
    for (Message& m : messages) byTable[m.table].push_back(&m);
    std::vector<const Message*> gone;
    for (auto& [t, rows] : byTable) {
        if (t % 20 == 0) {
            for (Message* m : rows) {
                m->deletion = "whole conversations";
                gone.push_back(m);
            }
            continue;
        }
        const size_t newest = t % 4 == 1 ? 1 : t % 4 == 2 ? 3 : 0;
        for (size_t k = 0; k < newest && k < rows.size(); ++k) {
            Message* m = rows[rows.size() - 1 - k];
            m->deletion = newest == 1 ? "newest message" : "newest three messages";
            gone.push_back(m);
        }
    }
    return gone;
}

// Which deleted rows still have their bytes from the second serial type on in the file (the
// first one lies in the free-block header): only those can be carved. One pass over the file,
// keyed by the 8 bytes that follow the serial types (the creation time and the text's start).
inline std::set<const Message*> StillPresent(const std::vector<uint8_t>& file, const std::vector<Message>& messages) {
    struct Pattern {
        const Message* message;
        std::vector<uint8_t> bytes;  // after the first serial type
        size_t keyAt;                // where the body starts in them
    };
    std::unordered_map<uint64_t, std::vector<Pattern>> byKey;
    auto key = [](const uint8_t* p) {
        uint64_t k = 0;
        std::memcpy(&k, p, 8);
        return k;
    };
    for (const Message& m : messages) {
        if (!m.deletion) continue;
        const std::vector<uint8_t> all = carvertest::StoredRecordBytes(m.stored);
        Pattern p{&m, std::vector<uint8_t>(all.begin() + 1, all.end()), 0};
        // The 4-byte creation time stands just before the text.
        const std::string& text = std::get<std::string>(m.stored[3]);
        const auto* first = reinterpret_cast<const uint8_t*>(text.data());
        p.keyAt = static_cast<size_t>(std::search(p.bytes.begin(), p.bytes.end(), first, first + text.size()) - p.bytes.begin());
        if (p.keyAt < 4) continue;
        p.keyAt -= 4;
        if (p.keyAt + 8 > p.bytes.size()) continue;
        byKey[key(&p.bytes[p.keyAt])].push_back(std::move(p));
    }
    std::set<const Message*> present;
    for (size_t i = 0; i + 8 <= file.size(); ++i) {
        const auto it = byKey.find(key(&file[i]));
        if (it == byKey.end()) continue;
        for (const Pattern& p : it->second) {
            if (i < p.keyAt || i - p.keyAt + p.bytes.size() > file.size()) continue;
            if (std::equal(p.bytes.begin(), p.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(i - p.keyAt)))
                present.insert(p.message);
        }
    }
    return present;
}

// Carves the store, prints time, recall (per kind of deletion, over the rows still present and
// over all) and precision. Returns the process exit code.
inline int RunChatWorkload(const std::string& name, const ChatStore& store, const TimedScanFn& timedScan) {
    std::unordered_map<std::string, const Message*> byText;
    std::map<std::string, size_t> deletedByKind;
    size_t deletedCount = 0;
    for (const Message& m : store.messages) {
        byText.emplace(m.text, &m);
        if (m.deletion) ++deletedByKind[m.deletion], ++deletedCount;
    }
    // The records are kept as they come and judged after the timed scan.
    std::vector<std::vector<Value>> carved;
    carved.reserve(deletedCount * 2);
    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                          [&](const AffinityCarver&, const CarvedRecord& r, int64_t) {
                              std::vector<Value>& got = carved.emplace_back();
                              for (int32_t i = 0; i < r.nColumns; ++i) got.push_back(carvertest::CarvedToValue(r.pKinds[i], r.pValues[i]));
                          });
    const auto timing = timedScan(carver, store.path, TableName(0));
    if (!timing) return 1;
    size_t correct = 0, liveCopies = 0;
    std::set<const Message*> found;
    for (const std::vector<Value>& got : carved) {
        if (got.size() != 8 || !std::holds_alternative<std::string>(got[3])) continue;
        const auto it = byText.find(std::get<std::string>(got[3]));
        if (it == byText.end() || it->second->stored != got) continue;
        if (it->second->deletion) {
            ++correct;
            found.insert(it->second);
        } else {
            ++liveCopies;
        }
    }
    const std::vector<uint8_t> file = carvertest::ReadFileBytes(store.path);
    const std::set<const Message*> present = StillPresent(file, store.messages);
    const double mb = file.size() / 1e6;
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("workload: %s, %d chat tables, %zu rows, %zu deleted, database %.1f MB, page size 4096 (build %.1f s)\n",
                name.c_str(), store.tables, store.messages.size(), deletedCount, mb, store.buildSeconds);
    std::printf("ScanTable(%s): %.3f s, %.1f MB/s (processor time %.3f s, %.1f MB/s)\n", TableName(0).c_str(), timing->wall,
                mb / timing->wall, timing->cpu, mb / timing->cpu);
    size_t presentFound = 0;
    for (const auto& [kind, deleted] : deletedByKind) {
        size_t kindPresent = 0, kindFound = 0, kindFoundPresent = 0;
        for (const Message& m : store.messages) {
            if (!m.deletion || std::strcmp(m.deletion, kind.c_str()) != 0) continue;
            kindPresent += present.count(&m);
            kindFound += found.count(&m);
            kindFoundPresent += present.count(&m) && found.count(&m);
        }
        presentFound += kindFoundPresent;
        std::printf("  %-22s deleted %6zu, bytes present %6zu, found %6zu (recall over present %.3f)\n", kind.c_str(),
                    deleted, kindPresent, kindFound, kindPresent ? double(kindFoundPresent) / kindPresent : 0.0);
    }
    std::printf("recall over present rows: %.3f (%zu of %zu); deleted rows found overall: %.3f (%zu of %zu)\n",
                present.empty() ? 0.0 : double(presentFound) / present.size(), presentFound, present.size(),
                deletedCount ? double(found.size()) / deletedCount : 0.0, found.size(), deletedCount);
    std::printf("precision: %.3f (%zu correct of %zu reported; %zu copies of live rows of other tables; %llu live "
                "copies dropped)\n",
                carved.empty() ? 0.0 : double(correct) / carved.size(), correct, carved.size(), liveCopies,
                static_cast<unsigned long long>(carver.DroppedLiveCopies()));
    std::printf("peak RSS %.1f MB\n", ru.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace chatbench
