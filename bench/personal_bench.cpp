// Calendar, notes and WhatsApp parsers' throughput: one backup holding a Calendar.sqlitedb of
// 50,000 events (10% deleted, 5,000 places), a NoteStore.sqlite of 20,000 notes with
// gzip-compressed bodies (20% deleted) and a ChatStorage.sqlite of 200,000 WhatsApp messages
// (10% deleted, 500 conversations, 2,000 media items), scanned by CCalendar, CMemo and CWaChat
// one after the other on one thread: live reads, carving, joins and publishing. Prints the time
// of each parser and of all three, the result counts and the peak memory of the scan (the
// high-water mark is reset after the databases are written).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "BackupFileGroup.h"
#include "BenchMeasure.h"
#include "BenchWords.h"
#include "CCalendar.h"
#include "CMemo.h"
#include "CScanManager.h"
#include "CWaChat.h"
#include "CalendarDatabases.h"
#include "ChatStorageDatabase.h"
#include "FakeManifest.h"
#include "NotesDatabases.h"
#include "TempDir.h"

namespace {

constexpr int kEvents = 50'000;
constexpr int kPlaces = 5'000;
constexpr int kNotes = 20'000;
constexpr int kMessages = 200'000;
constexpr int kSessions = 500;
constexpr int kMediaItems = 2'000;
// Base for all generated times: events step 3,600 s from it, notes 60 s and messages 7 s. Whole
// steps added to a base ending in .5 leave a fraction in each stored time.
constexpr double kApple0 = 600'000'000.5;

// Builds the events in memory from their index, so shares are exact: i % 10 == 0 marks 5,000 of
// the 50,000 as deleted. Those indices are even, and only odd ones get a location, so a deleted
// event has none.
phonedb::CalendarDatabase Calendar(std::mt19937_64& rng) {
    phonedb::CalendarDatabase db;
    db.calendars = {{1, "Home", 0}};
    for (int i = 0; i < kEvents; ++i) {
        phonedb::CalendarEntry e;
        e.summary = "Event " + std::to_string(i) + " " + Words(rng, 5, 30);
        e.description = i % 3 ? Words(rng, 0, 80) : "";
        e.start = kApple0 + i * 3600.0;
        e.end = e.start + 1800;
        e.location = i % 2 ? "Place " + std::to_string(i % kPlaces) : "";
        e.deleted = i % 10 == 0;
        db.items.push_back(std::move(e));
    }
    return db;
}

// Every fifth note is deleted, 4,000 of 20,000. The body repeats the title as its first line,
// before the random words.
phonedb::NotesDatabase Notes(std::mt19937_64& rng) {
    phonedb::NotesDatabase db;
    for (int i = 0; i < kNotes; ++i) {
        phonedb::Note n;
        n.title = "Note " + std::to_string(i) + " " + Words(rng, 5, 25);
        n.summary = Words(rng, 10, 40);
        n.body = n.title + "\n" + Words(rng, 100, 1500);
        n.time = kApple0 + i * 60.0;
        n.deleted = i % 5 == 0;
        db.notes.push_back(std::move(n));
    }
    return db;
}

// Links sessions, members, media and messages by ids computed from the loop indices. A change to
// one id formula has to be repeated in the message loop, which computes the same ids again.
phonedb::ChatStorage Chats(std::mt19937_64& rng) {
    phonedb::ChatStorage db;
    for (int s = 1; s <= kSessions; ++s) {
        const bool group = s % 10 == 0;
        db.sessions.push_back({s, std::to_string(14155550000LL + s) + (group ? "@g.us" : "@s.whatsapp.net"),
                               "Partner " + std::to_string(s), group ? 1 : 0});
        // The same five numbers join each group, but the member id is made unique by the session:
        // group 10 gets 100 to 104, group 20 gets 200 to 204.
        if (group)
            for (int m = 0; m < 5; ++m) db.members.push_back({s * 10 + m, s, std::to_string(4477009000LL + m) + "@s.whatsapp.net"});
    }
    // Ids start at 1 because a message with media 0 has no item.
    for (int k = 1; k <= kMediaItems; ++k)
        db.media.push_back({k, 31.0 + k * 1e-4, 121.0, "", "Message/Media/x/" + std::to_string(k) + ".jpg", "Author"});
    for (int i = 0; i < kMessages; ++i) {
        phonedb::WaMessage m;
        // Deals messages out in turn, so each session gets 400 of them, and neighbours within one
        // session are 500 * 7 = 3,500 s apart.
        m.session = 1 + i % kSessions;
        m.type = i % 20 == 0 ? 1 : 0;
        m.media = m.type == 1 ? 1 + i % kMediaItems : 0;
        m.fromMe = i % 3 == 0;
        m.date = kApple0 + i * 7.0;
        m.stanza = "3EB0" + std::to_string(1000000 + i);
        m.text = m.type == 0 ? Words(rng, 5, 120) : "";
        // Must give an id from the member loop above: message 9 falls in session 10 and gets 10 *
        // 10 + 4 = 104. Outside groups it is 0.
        m.member = m.session % 10 == 0 ? m.session * 10 + i % 5 : 0;
        m.deleted = i % 10 == 0;
        db.messages.push_back(std::move(m));
    }
    return db;
}

// Runs a temporary Parser on the shared engine and returns its CPU seconds for the caller to add
// up. A failed run is only printed as FAILED; its time still counts and the next parser still
// runs.
template <typename Parser>
double RunParser(const char* name, CScanManager& engine) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = bench::CpuSeconds();
    const bool ok = Parser(&engine).Run();
    const double cpu = bench::CpuSeconds() - cpu0;
    std::printf("%-9s %s in %.2f s wall, %.2f s CPU\n", name, ok ? "ok" : "FAILED", bench::SecondsSince(t0), cpu);
    return cpu;
}

}  // namespace

int main() {
    TempDir dir("personal-bench");
    FakeManifest manifest(14);
    const auto backup = dir.Path() / "backup";
    // Registers a file in the manifest and returns its path below the backup folder. The parent
    // folders are created here, before the writers are given the path.
    auto place = [&](int group, phonedb::BackupPlace p) {
        const auto file = backup / manifest.Add(group, p.domain, p.relativePath).Location(14);
        std::filesystem::create_directories(file.parent_path());
        return file;
    };
    // One generator with a fixed seed feeds all three databases.
    std::mt19937_64 rng(17);
    auto t0 = std::chrono::steady_clock::now();
    const auto calendarFile = place(kGroupCalendar, phonedb::kCalendarDb);
    const auto notesFile = place(kGroupNotes, phonedb::kNoteStoreDb);
    const auto chatFile = place(kGroupWhatsApp, phonedb::kChatStorageDb);
    // The braced list is evaluated from left to right, so changing how much Calendar draws shifts
    // the texts of Notes and Chats. All three writes are done before the first result is checked.
    for (const FixtureResult& r : {phonedb::WriteCalendarDatabase(calendarFile, Calendar(rng)),
                                   phonedb::WriteNotesDatabase(notesFile, Notes(rng)),
                                   phonedb::WriteChatStorage(chatFile, Chats(rng))}) {
        if (!r) {
            std::fprintf(stderr, "cannot write a database: %s\n", r.error.c_str());
            return 1;
        }
    }
    std::printf("generated in %.1f s: Calendar.sqlitedb %.1f MB (%d events), NoteStore.sqlite %.1f MB (%d notes), "
                "ChatStorage.sqlite %.1f MB (%d messages)\n",
                bench::SecondsSince(t0), std::filesystem::file_size(calendarFile) / 1e6, kEvents,
                std::filesystem::file_size(notesFile) / 1e6, kNotes, std::filesystem::file_size(chatFile) / 1e6,
                kMessages);
    auto store = std::make_shared<WaStoreRecord>();
    store->sFolder = phonedb::kChatStorageFolder;
    manifest.waStores.push_back(store);

    bench::ResetPeakRss();
    const long before = bench::PeakRssMb();
    // The three parsers share this engine, and their results stay in its lists for the counting
    // below. It holds a pointer to the manifest's store list, so the manifest has to outlive it.
    CScanManager engine(0x8060, backup.string(), dir.Path() / "cache", 14, nullptr, &manifest);
    engine.pWaStoreList = &manifest.waStores;
    t0 = std::chrono::steady_clock::now();
    double cpu = RunParser<CCalendar>("calendar", engine);
    cpu += RunParser<CMemo>("notes", engine);
    cpu += RunParser<CWaChat>("whatsapp", engine);
    const double wall = bench::SecondsSince(t0);

    // Counted after the clock has stopped. Times compare fairly only between runs with equal
    // counts, since a parser that finds less has less to publish.
    int deletedEvents = 0, deletedNotes = 0, messages = 0, deletedMessages = 0;
    for (const CalendarEventNode& e : engine.CalendarList) deletedEvents += e.bDelete;
    for (const NoteNode& n : engine.MemoList) deletedNotes += n.bDelete;
    for (const WaChatNode& c : engine.WaChatList) {
        for (const WaMessageNode& m : c.MessageList) {
            ++messages;
            deletedMessages += m.bDelete;
        }
    }
    std::printf("all three: %.2f s wall, %.2f s CPU; %d events (%d deleted), %d notes (%d deleted), %d conversations "
                "with %d messages (%d deleted)\n",
                wall, cpu, engine.CalendarList.nCount(), deletedEvents, engine.MemoList.nCount(), deletedNotes,
                engine.WaChatList.nCount(), messages, deletedMessages);
    std::printf("peak RSS during the scan: %ld MB (%ld MB before it)\n", bench::PeakRssMb(), before);
    return 0;
}
