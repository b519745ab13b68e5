/*
 * Turns stored note bodies into plain text, either by inflating a gzip member and walking its tags
 * to the text, or by rewriting HTML as lines. DecodeNoteStoreBody hands its limit and tally to
 * InflateGzipBody, then reads the result in one forward pass in which the first unexpected tag
 * ends the attempt. No state is kept between calls, and refused input gives nullopt, while the
 * tally still tells what inflating it produced.
 */
#include "NoteBodies.h"

#include "ByteReader.h"
#include "TextHelpers.h"

#include <zlib.h>

#include <memory>

namespace {

constexpr size_t kMaxVarintBytes = 9;  // rule N3
// Adding 16 to the window bits makes zlib expect a gzip wrapper; 15 is its largest window.
constexpr int kGzipWindowBits = 15 + 16;  // a gzip member, header and trailer parsed by zlib
constexpr size_t kChunk = 64 * 1024;

struct InflateEnd {
    void operator()(z_stream* s) const { inflateEnd(s); }
};

// Reads one tag and its varint value (rule N3).
std::optional<uint64_t> TagValue(ByteReader& r, uint8_t tag) {
    const auto t = r.U8();
    if (!t || *t != tag) return std::nullopt;
    return r.ProtoVarint(kMaxVarintBytes);
}

}  // namespace

std::optional<std::string> InflateGzipBody(std::span<const uint8_t> source, size_t limit, InflateSpent* spent) {
    InflateSpent ignored;
    InflateSpent& tally = spent ? *spent : ignored;
    tally = {};
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return std::nullopt;
    // Takes over only after inflateInit2 succeeded, so that every return below releases zlib's
    // state.
    std::unique_ptr<z_stream, InflateEnd> owner(&stream);
    stream.next_in = const_cast<Bytef*>(source.data());
    stream.avail_in = static_cast<uInt>(source.size());
    std::string out;
    for (;;) {
        if (out.size() >= limit) {  // rule N2
            tally.pastLimit = true;
            return std::nullopt;
        }
        const size_t at = out.size();
        // With a limit of 100000 a first full turn offers 65536 bytes and the next 34464, so the
        // output cannot pass the limit.
        const size_t room = std::min(kChunk, limit - at);
        out.resize(at + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        stream.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        // Cuts off the part zlib did not fill, so that out.size() is both the true byte count and
        // the next write position.
        out.resize(at + room - stream.avail_out);
        // Set before the result is judged, so bytes from a stream that then fails are counted too.
        tally.bytes = out.size();
        if (rc == Z_STREAM_END) return out;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) return out;  // input ended early: keep it (rule N1)
        if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;   // rule N1
        // With the input used up and output room left over, zlib has nothing more to give. A full
        // output buffer may hide pending bytes, so that case takes another turn.
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) return out;
    }
}

std::optional<std::string> DecodeNoteStoreBody(std::span<const uint8_t> blob, size_t limit, InflateSpent* spent) {
    // An empty blob returns before InflateGzipBody would reset the tally.
    if (spent) *spent = {};
    if (blob.empty()) return std::nullopt;
    const auto document = InflateGzipBody(blob, limit, spent);
    if (!document) return std::nullopt;
    ByteReader r(std::span(reinterpret_cast<const uint8_t*>(document->data()), document->size()));
    // The tests run left to right, which keeps the reads in document order. These five values are
    // only stepped over.
    if (!TagValue(r, 0x08) || !TagValue(r, 0x12) || !TagValue(r, 0x08) || !TagValue(r, 0x10) ||
        !TagValue(r, 0x1A)) {
        return std::nullopt;
    }
    const auto length = TagValue(r, 0x12);
    if (!length || *length > r.Remaining()) return std::nullopt;  // rule N4
    const auto text = r.TakeText(static_cast<size_t>(*length));
    if (!text) return std::nullopt;
    return std::string(text->substr(0, text->find('\0')));
}

// "T<div>a</div><div>b<br></div>" becomes "T", "a" and "b" on lines of their own, followed by an
// empty line. A text of nothing but line feeds gives an empty string, not nullopt.
std::optional<std::string> NoteHtmlToText(std::string_view html) {
    constexpr std::string_view kDiv = "<div>";
    const size_t first = html.find(kDiv);
    if (first == std::string_view::npos) return std::nullopt;  // rule H1
    std::string rest(html.substr(first + kDiv.size()));
    ReplaceAll(rest, kDiv, "");
    ReplaceAll(rest, "</div>", "\n");
    ReplaceAll(rest, "<br>", "\n");
    ReplaceAll(rest, "&nbsp;", " ");
    std::string text = std::string(html.substr(0, first)) + "\n" + rest;
    text.erase(0, text.find_first_not_of('\n') == std::string::npos ? text.size() : text.find_first_not_of('\n'));
    return text;
}
