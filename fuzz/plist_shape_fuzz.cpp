// Fuzz target: property-list bytes through the shape check and, whenever it accepts them, into
// libplist, as every reader of a backup's lists does. The first byte chooses the input's form:
//   0..1: the bytes as they are;
//   2..3: a binary list whose object graph the bytes describe, repeated up to 255 times so
//         that deep chains, shared references (to texts and data too) and cycles arise from
//         short inputs;
//   4..5: an XML list whose nesting the bytes describe, repeated the same way.
// Whatever passes the check must be read by libplist without crash or stack overflow (the
// sanitizers watch), within the limits the check promises: no deeper, no more nodes, and no
// more bytes of text and data in the tree libplist builds than the check counted.
#include "BplistGraphWriter.h"
#include "PlistShapeCheck.h"
#include "PlistValues.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// A leaf from a byte with 0x80 set: by (b >> 5 & 3) "true", an ASCII text of (b & 0x1F) × 64
// bytes, a UTF-16 text of (b & 0x1F) × 32 units, or data of (b & 0x1F) × 256 bytes.
std::vector<uint8_t> LeafOf(uint8_t b) {
    const size_t n = b & 0x1F;
    switch (b >> 5 & 3) {
    case 0: return {0x09};
    case 1: return BplistGraphWriter::Ascii(std::string(n * 64, 'a'));
    case 2: {
        std::vector<uint8_t> text = {0x6F, 0x11, uint8_t(n * 32 >> 8), uint8_t(n * 32)};
        for (size_t i = 0; i < n * 32; ++i) text.insert(text.end(), {0x04, 0x14});
        return text;
    }
    default: {
        std::vector<uint8_t> data = {0x4F, 0x11, uint8_t(n * 256 >> 8), uint8_t(n * 256)};
        data.resize(data.size() + n * 256, 0xDA);
        return data;
    }
    }
}

// Object i takes byte i (cycling through the description): 0x80 set makes a leaf (LeafOf; once
// the leaves hold 256 KiB, "true": the list's bytes stay small, what it spells out need not);
// otherwise 0x40 a dictionary, else an array, with 1 + (b & 3) entries pointing forward (or
// back, with 0x20, which can close a cycle) by 1 + (b >> 2 & 7) objects per entry.
std::vector<uint8_t> GraphList(std::span<const uint8_t> description, size_t repeat) {
    BplistGraphWriter w;
    const size_t n = description.size() * repeat;
    size_t leafBytes = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = description[i % description.size()];
        if (b & 0x80) {
            std::vector<uint8_t> leaf = leafBytes < (256u << 10) ? LeafOf(b) : std::vector<uint8_t>{0x09};
            leafBytes += leaf.size();
            w.Leaf(std::move(leaf));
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

// The bytes of texts, keys and data in the tree libplist built, each node as often as it
// stands in the tree; no recursion (the check bounds the nodes).
uint64_t TreeBytes(plist_t root) {
    uint64_t bytes = 0;
    std::vector<plist_t> pending = {root};
    while (!pending.empty()) {
        plist_t node = pending.back();
        pending.pop_back();
        uint64_t length = 0;
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: plist_get_string_ptr(node, &length); break;
        case PLIST_DATA: plist_get_data_ptr(node, &length); break;
        case PLIST_ARRAY:
            for (plist_t item : PlistArrayItems(node)) pending.push_back(item);
            break;
        case PLIST_DICT:
            ForEachPlistDictItem(node, [&](const char* key, plist_t value) {
                length += std::strlen(key);
                pending.push_back(value);
                return true;
            });
            break;
        default: break;
        }
        bytes += length;
    }
    return bytes;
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
    // A byte limit of 1 MiB keeps each input's tree small.
    const PlistLimits limits{PlistLimits::kDefaultMaxDepth, PlistLimits::kDefaultMaxNodes, 1 << 20};
    PlistShape shape;
    const PlistPtr root = ParseCheckedPlist(bytes, limits, &shape);
    if (shape.Ok() && (shape.depth > limits.maxDepth || shape.nodes > limits.maxNodes || shape.bytes > limits.maxBytes))
        std::abort();
    // Binary lists: the check counted at least what libplist built (XML spells out its own bytes).
    const bool binary = bytes.size() >= 6 && std::memcmp(bytes.data(), "bplist", 6) == 0;
    if (root && binary && TreeBytes(root.get()) > shape.bytes) std::abort();
    return 0;
}
