// Fuzz target: property-list bytes through the shape check and, whenever it accepts them, into
// libplist, as every reader of a backup's lists does. The first byte chooses the input's form:
//   0..1: the bytes as they are;
//   2..3: a binary list whose object graph the bytes describe, repeated up to 255 times so
//         that deep chains, shared references and cycles arise from short inputs;
//   4..5: an XML list whose nesting the bytes describe, repeated the same way.
// Whatever passes the check must be read by libplist without crash or stack overflow (the
// sanitizers watch), within the limits the check promises.
#include "BplistGraphWriter.h"
#include "PlistShapeCheck.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// Object i takes byte i (cycling through the description): 0x80 set makes a leaf; otherwise
// 0x40 a dictionary, else an array, with 1 + (b & 3) entries pointing forward (or back, with
// 0x20, which can close a cycle) by 1 + (b >> 2 & 7) objects per entry.
std::vector<uint8_t> GraphList(std::span<const uint8_t> description, size_t repeat) {
    BplistGraphWriter w;
    const size_t n = description.size() * repeat;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = description[i % description.size()];
        if (b & 0x80) {
            w.Leaf();
            continue;
        }
        const bool dict = b & 0x40;
        const size_t entries = 1 + (b & 3);
        const size_t step = 1 + (b >> 2 & 7);
        std::vector<uint32_t> refs;
        for (size_t e = 0; e < entries * (dict ? 2 : 1); ++e) {
            const size_t by = step * (e + 1);
            refs.push_back(uint32_t((b & 0x20) ? (i + n - by % n) % n : (i + by) % n));
        }
        w.Container(dict ? BplistGraphWriter::kDict : BplistGraphWriter::kArray, std::move(refs));
    }
    return w.Bytes();
}

// Each byte adds one piece of markup; every array or dict opened is closed at the end unless
// the last byte is odd (the text then ends cut short).
std::vector<uint8_t> XmlList(std::span<const uint8_t> description, size_t repeat) {
    static const char* const kPieces[] = {"<array>", "<dict><key>k</key>", "<!-- <array> -->", "<string><![CDATA[<]]></string>",
                                          "<true/>", "</array>", "<?pi x?>", "<integer>1</integer>"};
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    std::vector<const char*> open;
    for (size_t i = 0; i < description.size() * repeat; ++i) {
        const uint8_t piece = description[i % description.size()] & 7;
        xml += kPieces[piece];
        if (piece == 0) open.push_back("</array>");
        if (piece == 1) open.push_back("</dict>");
    }
    if ((description.back() & 1) == 0)
        for (auto it = open.rbegin(); it != open.rend(); ++it) xml += *it;
    xml += "</plist>";
    return std::vector<uint8_t>(xml.begin(), xml.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const std::span<const uint8_t> input(data, size);
    std::vector<uint8_t> bytes;
    switch (input[0] % 6 / 2) {
    case 0: bytes.assign(input.begin() + 1, input.end()); break;
    case 1: bytes = GraphList(input.subspan(2), size_t(input[1]) + 1); break;
    default: bytes = XmlList(input.subspan(2), size_t(input[1]) + 1); break;
    }
    const PlistLimits limits;
    PlistShape shape;
    const PlistPtr root = ParseCheckedPlist(bytes, limits, &shape);
    if (shape.Ok() && (shape.depth > limits.maxDepth || shape.nodes > limits.maxNodes)) std::abort();
    return 0;
}
