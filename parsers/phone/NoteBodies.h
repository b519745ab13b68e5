// NoteBodies: the note bodies as the two note stores keep them. From iOS 9 a body is a gzip
// member whose inflated bytes are a protocol-buffer document holding the note text; before, it
// is HTML. Pure functions; any thread.
//
// Note document (inflated), as read here:
//   08 varint | 12 varint length | 08 varint | 10 varint | 1A varint length | 12 varint n | n bytes text
// Rules:
//   N1 the blob is a gzip member (header parsed by zlib, 1F 8B 08 ...); a zlib error rejects it;
//      input that ends before the stream's end keeps what was inflated.
//   N2 the inflated text is bounded by a limit (kMaxNoteDocumentBytes, or less: what the
//      database's budget has left, NoteTextBudget); a longer one is rejected, never cut.
//   N3 every tag must be the one shown; varints are at most 9 bytes and must lie in the bytes left.
//   N4 the text length n must fit in what remains; the text is those n bytes up to a first 0 byte.
//   H1 HTML without "<div>" is rejected.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A note document may inflate to at most this many bytes (far above any real note).
inline constexpr size_t kMaxNoteDocumentBytes = size_t{64} << 20;

// What an inflation spent: the bytes it inflated, kept or not, and whether it ended at its
// limit (rule N2).
struct InflateSpent {
    size_t bytes = 0;
    bool pastLimit = false;
};

// The inflated bytes of a gzip member (rules N1, N2); nullopt when it cannot be inflated within
// the limit. `spent`, when given, receives what the inflation spent.
std::optional<std::string> InflateGzipBody(std::span<const uint8_t> source, size_t limit = kMaxNoteDocumentBytes,
                                           InflateSpent* spent = nullptr);

// The note text of a NoteStore body blob (rules N1 to N4); nullopt when it is not one. The limit
// and `spent` are those of InflateGzipBody.
std::optional<std::string> DecodeNoteStoreBody(std::span<const uint8_t> blob, size_t limit = kMaxNoteDocumentBytes,
                                               InflateSpent* spent = nullptr);
inline std::optional<std::string> DecodeNoteStoreBody(std::string_view blob, size_t limit = kMaxNoteDocumentBytes,
                                                      InflateSpent* spent = nullptr) {
    return DecodeNoteStoreBody(std::span(reinterpret_cast<const uint8_t*>(blob.data()), blob.size()), limit, spent);
}

// The text of an older note's HTML body: what precedes the first "<div>", a line feed, and
// the rest with "<div>" removed, "</div>" and "<br>" as line feeds and "&nbsp;" as a blank;
// leading line feeds removed (rule H1).
std::optional<std::string> NoteHtmlToText(std::string_view html);
