/*
 * Keeps a running total of note text against a limit fixed at construction, and words the report
 * of what did not fit. BodyLimit bounds the next inflation, and Take or Spent books bytes. Neither
 * lets the total pass the limit, so Left cannot wrap below zero.
 */
#include "NoteTextBudget.h"

#include <algorithm>

// Sizes above kMaxBytes are caught before the multiplication, which therefore cannot overflow. 1
// MiB gives 16 and is raised to 64 MiB, 10 MiB gives 160, and 32 MiB or more gives 512.
NoteTextBudget::NoteTextBudget(uint64_t databaseBytes)
    : m_limit(std::clamp(databaseBytes > kMaxBytes ? kMaxBytes : databaseBytes * kTextPerDatabaseByte, kMinBytes,
                         kMaxBytes)) {}

size_t NoteTextBudget::BodyLimit() const { return size_t(std::min<uint64_t>(Left(), kMaxNoteDocumentBytes)); }

bool NoteTextBudget::Take(uint64_t bytes) {
    if (bytes > Left()) return false;
    m_spent += bytes;
    return true;
}

std::string NoteTextBudget::Report(std::string_view database) const {
    if (m_bodiesPassedOver == 0 && m_copiesPassedOver == 0) return {};
    std::string line = std::string(database) + ": the note text of the database is held to " +
                       std::to_string(m_limit >> 20) + " MiB in all (" + std::to_string(kTextPerDatabaseByte) +
                       " times the bytes it holds, at least " + std::to_string(kMinBytes >> 20) + " MiB, at most " +
                       std::to_string(kMaxBytes >> 20) + " MiB); ";
    if (m_bodiesPassedOver > 0) line += std::to_string(m_bodiesPassedOver) + " note bodies past it are passed over";
    if (m_bodiesPassedOver > 0 && m_copiesPassedOver > 0) line += " and ";
    if (m_copiesPassedOver > 0)
        line += std::to_string(m_copiesPassedOver) + " notes that share a body given to another note are not given its text";
    return line + " (those notes keep their title and summary)";
}
