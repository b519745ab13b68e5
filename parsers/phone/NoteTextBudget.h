// NoteTextBudget: how many bytes of note text one notes database may give in all. A body is held
// to kMaxNoteDocumentBytes once inflated, but a database of a megabyte can hold a thousand bodies
// that each inflate to a megabyte, or dozens that inflate to that cap. The budget counts every
// byte a body inflates to or decodes to (kept or not, so it bounds the work as well as the
// memory) and every copy of a body's text that one more note takes, against a limit that follows
// the bytes the database holds: kTextPerDatabaseByte times them, at least kMinBytes (one body of
// the largest size) and at most kMaxBytes. What does not fit is passed over and counted for one
// log line. A value; one per parse, scan worker.
#pragma once

#include "NoteBodies.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class NoteTextBudget {
public:
    // Real note text compresses to a third or a tenth; far more than that is no note store.
    static constexpr uint64_t kTextPerDatabaseByte = 16;
    static constexpr uint64_t kMinBytes = kMaxNoteDocumentBytes;
    static constexpr uint64_t kMaxBytes = uint64_t{512} << 20;

    // `databaseBytes`: the bytes the database file holds (a sparse file's holes not counted).
    explicit NoteTextBudget(uint64_t databaseBytes = 0);

    uint64_t Limit() const { return m_limit; }
    uint64_t Left() const { return m_limit - m_spent; }
    // The largest body that may still be inflated: what is left, at most a body's own cap.
    size_t BodyLimit() const;
    // Counts `bytes` as spent when they fit in what is left; false (nothing spent) otherwise.
    bool Take(uint64_t bytes);
    // Counts bytes already spent (an inflation held to BodyLimit, kept or not).
    void Spent(uint64_t bytes) { m_spent += bytes < Left() ? bytes : Left(); }
    // A body, or a copy of a body's text for one more note, that did not fit.
    void PassOverBody() { ++m_bodiesPassedOver; }
    void PassOverCopy() { ++m_copiesPassedOver; }

    // The log line of what was passed over ("<database>: ..."); empty when nothing was.
    std::string Report(std::string_view database) const;

private:
    uint64_t m_limit;
    uint64_t m_spent = 0;
    size_t m_bodiesPassedOver = 0;
    size_t m_copiesPassedOver = 0;
};
