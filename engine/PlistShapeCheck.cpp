/*
 * Measures the nesting, node count and text size of a property list before libplist sees it, so
 * that one past the limits is never parsed. A binary list is walked object by object with
 * BinaryWalk; anything else is read as XML, start tag by start tag. Both ways end in a rule
 * number, 0 for a pass, kept in PlistShape with the figures reached, and Reason turns it into
 * text. ParseCheckedPlist calls the library only after a pass.
 */
#include "PlistShapeCheck.h"

#include "BplistObjectTable.h"
#include "EngineLog.h"
#include "XmlStartTagReader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kBinaryPrefix = "bplist";  // libplist takes every such run as binary

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Wrapping would let a huge count look small: 0x5555555555555556 UTF-16 units times 3 would wrap
// to 2 and pass the byte limit. The division finds this before multiplying.
uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
    return b != 0 && a > std::numeric_limits<uint64_t>::max() / b ? std::numeric_limits<uint64_t>::max() : a * b;
}

bool IsBinary(std::span<const uint8_t> bytes) {
    // The size is tested first, so the view never reaches past a short input.
    return bytes.size() >= kBinaryPrefix.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()), kBinaryPrefix.size()) == kBinaryPrefix;
}

// The bytes libplist makes of a leaf's text or data (rule 13); nullopt when its count cannot be
// read (rule 5).
std::optional<uint64_t> LeafBytes(const BplistObjectTable& table, const BplistObjectTable::Object& object) {
    uint64_t perUnit = 0;
    switch (object.kind) {
    case BplistObjectTable::kKindData:
    case BplistObjectTable::kKindAscii:
    case BplistObjectTable::kKindUtf8: perUnit = 1; break;
    case BplistObjectTable::kKindUtf16: perUnit = 3; break;  // UTF-8 takes at most 3 bytes a unit
    default: return 0;
    }
    const auto count = table.CountOf(object);
    if (!count) return std::nullopt;
    return SaturatingMultiply(count->value, perUnit);
}

// The walk over the object graph of a binary list (rules 4 to 9, 13 and 14).
class BinaryWalk {
public:
    BinaryWalk(const BplistObjectTable& table, const PlistLimits& limits, PlistShape& shape)
        : m_table(table), m_limits(limits), m_shape(shape) {}

    // Walks depth first with m_path as its own stack, so deep nesting in the data does not deepen
    // the call stack. An object is entered once, but its totals are added for each reference to
    // it: if the top array holds array A twice and A holds three strings, A has 4 nodes and the
    // top has 1 + 4 + 4 = 9.
    int Run() {
        // Tested before the vectors are sized, so the count claimed by the data cannot ask for
        // more entries than maxNodes.
        if (m_table.ObjectCount() > m_limits.maxNodes) return 9;
        const size_t count = size_t(m_table.ObjectCount());
        m_state.assign(count, kNew);
        m_keyReadable.assign(count, false);
        m_height.assign(count, 0);
        m_nodes.assign(count, 0);
        m_bytes.assign(count, 0);
        if (const int rule = Enter(m_table.TopObject())) return rule;
        while (!m_path.empty()) {
            Frame& frame = m_path.back();
            if (frame.next == frame.refs) {
                // Copied because pop_back destroys the frame that the reference names.
                const Frame done = frame;
                m_path.pop_back();
                m_state[done.object] = kDone;
                m_height[done.object] = done.height;
                m_nodes[done.object] = done.nodes;
                m_bytes[done.object] = done.bytes;
                if (m_path.empty()) break;
                if (const int rule = AddChild(done.object)) return rule;
                continue;
            }
            // Rule 6 placed every reference of the frame inside the object area.
            const uint64_t ref = *m_table.RefAt(frame.refsAt + size_t(frame.next) * m_table.RefSize());
            // A dictionary's references are all its keys, then all its values: with 3 entries, 0
            // to 2 are keys and 3 to 5 values.
            const bool key = frame.next < frame.keys;
            // Must come before Enter, which may push to m_path and so leave this reference
            // dangling.
            ++frame.next;
            // Keeps the lookups by ref below inside the vectors, so it has to come first.
            if (ref >= count) return 4;
            if (key && !KeyReadable(ref)) return 14;
            // An object still on the path has been reached from inside itself.
            if (m_state[ref] == kOnPath) return 7;
            if (m_state[ref] == kDone) {
                if (const int rule = AddChild(ref)) return rule;
                continue;
            }
            if (const int rule = Enter(ref)) return rule;
        }
        // During the walk the shape holds the largest figures seen, for a refusal to report; after
        // a pass it gets the top object's totals.
        m_shape.depth = m_height[m_table.TopObject()];
        m_shape.nodes = m_nodes[m_table.TopObject()];
        m_shape.bytes = m_bytes[m_table.TopObject()];
        return 0;
    }

private:
    enum State : uint8_t { kNew, kOnPath, kDone };
    struct Frame {
        uint64_t object = 0;
        uint64_t next = 0;  // the next reference to follow
        uint64_t refs = 0;
        uint64_t keys = 0;  // the first references that are a dictionary's keys
        size_t refsAt = 0;
        // Height and nodes start at 1 for the container itself.
        uint32_t height = 1;
        uint64_t nodes = 1;
        uint64_t bytes = 0;
    };

    // A new object: a leaf is done at once, a container goes on the path (rules 4 to 6, 8, 13).
    int Enter(uint64_t ref) {
        const auto object = m_table.ObjectAt(ref);
        if (!object) return 4;
        uint64_t perEntry = 0;
        switch (object->kind) {
        case BplistObjectTable::kKindArray:
        case BplistObjectTable::kKindOrderedSet:
        case BplistObjectTable::kKindSet: perEntry = 1; break;
        case BplistObjectTable::kKindDict: perEntry = 2; break;
        default: break;
        }
        if (perEntry == 0) {
            const auto bytes = LeafBytes(m_table, *object);
            if (!bytes) return 5;
            m_state[ref] = kDone;
            m_height[ref] = 1;
            m_nodes[ref] = 1;
            m_bytes[ref] = *bytes;
            // With an empty path the leaf is the top object and has no parent whose AddChild would
            // test the byte limit, so it is tested here.
            if (!m_path.empty()) return AddChild(ref);
            m_shape.bytes = *bytes;
            return *bytes > m_limits.maxBytes ? 13 : 0;
        }
        const auto count = m_table.CountOf(*object);
        if (!count) return 5;
        const uint64_t room = (m_table.ObjectArea().size() - count->payloadAt) / m_table.RefSize();
        // Dividing avoids an overflow in count times perEntry. With 10 bytes left and 2-byte
        // references there is room for 5, so a dictionary may have at most 2 entries.
        if (count->value > room / perEntry) return 6;
        if (m_path.size() + 1 > m_limits.maxDepth) return 8;
        m_state[ref] = kOnPath;
        const uint64_t keys = object->kind == BplistObjectTable::kKindDict ? count->value : 0;
        m_path.push_back(Frame{ref, 0, count->value * perEntry, keys, count->payloadAt, 1, 1});
        m_shape.depth = std::max<uint64_t>(m_shape.depth, m_path.size());
        return 0;
    }

    // Rule 14: libplist reads a key's text back with a check that its length is that of a C text,
    // and stops the program when it is not: a UTF-16 key holding a zero unit. Each key is looked
    // at once; a payload past the object area is left to libplist, which refuses it.
    bool KeyReadable(uint64_t ref) {
        if (m_keyReadable[ref]) return true;
        const auto object = m_table.ObjectAt(ref);
        if (object && object->kind == BplistObjectTable::kKindUtf16) {
            const auto count = m_table.CountOf(*object);
            const std::span<const uint8_t> area = m_table.ObjectArea();
            if (count && count->payloadAt <= area.size()) {
                // Limited to the units that fit in the object area, whatever the count claims.
                const size_t units = size_t(std::min<uint64_t>(count->value, (area.size() - count->payloadAt) / 2));
                for (size_t i = 0; i < units; ++i)
                    if (area[count->payloadAt + 2 * i] == 0 && area[count->payloadAt + 2 * i + 1] == 0) return false;
            }
        }
        m_keyReadable[ref] = true;
        return true;
    }

    // Adds a finished child to the frame on top of the path (rules 8, 9 and 13).
    int AddChild(uint64_t child) {
        Frame& parent = m_path.back();
        // The path's size is the parent's depth. A finished object can be met again deeper down,
        // so its height is added anew each time: under a parent at depth 2, a child of height 3
        // reaches depth 5.
        const uint64_t depth = uint64_t(m_path.size()) + m_height[child];
        m_shape.depth = std::max(m_shape.depth, depth);
        if (depth > m_limits.maxDepth) return 8;
        parent.height = std::max(parent.height, m_height[child] + 1);
        parent.nodes = SaturatingAdd(parent.nodes, m_nodes[child]);
        m_shape.nodes = std::max(m_shape.nodes, parent.nodes);
        if (parent.nodes > m_limits.maxNodes) return 9;
        parent.bytes = SaturatingAdd(parent.bytes, m_bytes[child]);
        m_shape.bytes = std::max(m_shape.bytes, parent.bytes);
        return parent.bytes > m_limits.maxBytes ? 13 : 0;
    }

    const BplistObjectTable& m_table;
    const PlistLimits& m_limits;
    PlistShape& m_shape;
    std::vector<State> m_state;
    // This and the next two vectors are indexed by object number and hold final values only once
    // the state is kDone.
    std::vector<uint32_t> m_height;
    std::vector<uint64_t> m_nodes;
    std::vector<uint64_t> m_bytes;
    std::vector<bool> m_keyReadable;  // keys rule 14 has passed
    // The open containers, from the top object down to the one being read.
    std::vector<Frame> m_path;
};

int CheckBinary(std::span<const uint8_t> bytes, const PlistLimits& limits, PlistShape& shape) {
    int rule = 0;
    const auto table = BplistObjectTable::Read(bytes, rule);
    if (!table) return rule;
    return BinaryWalk(*table, limits, shape).Run();
}

int CheckXml(std::span<const uint8_t> bytes, const PlistLimits& limits, PlistShape& shape) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const XmlReadResult read = XmlStartTagReader::Read(
        text,
        [&](const XmlStartTag& tag) {
            ++shape.nodes;
            shape.depth = std::max<uint64_t>(shape.depth, tag.nDepth);
        },
        limits.maxDepth);
    // Tested before bOk, so a list that is both too deep and malformed is reported under rule 11.
    if (shape.depth > limits.maxDepth) return 11;
    if (!read.bOk) return 10;
    return shape.nodes > limits.maxNodes ? 12 : 0;
}

}  // namespace

// Needs the limits that the check used, since the text quotes them.
std::string PlistShape::Reason(const PlistLimits& limits) const {
    switch (nFailedRule) {
    case 0: return "readable";
    case 6: return "a container's references run past its objects (rule 6)";
    case 7: return "its references form a cycle (rule 7)";
    case 8:
    case 11: return "nested deeper than " + std::to_string(limits.maxDepth) + " levels (rule " +
                    std::to_string(nFailedRule) + ")";
    case 9:
    case 12: return "more than " + std::to_string(limits.maxNodes) + " nodes (rule " + std::to_string(nFailedRule) +
                    ")";
    case 10: return "no well-formed XML (rule 10)";
    case 13: return "more than " + std::to_string(limits.maxBytes) + " bytes of text and data spelled out (rule 13)";
    case 14: return "a dictionary key holds a NUL character (rule 14)";
    default: return "no readable binary property list (rule " + std::to_string(nFailedRule) + ")";
    }
}

PlistShape CheckPlistShape(std::span<const uint8_t> bytes, const PlistLimits& limits) {
    PlistShape shape;
    shape.nFailedRule = IsBinary(bytes) ? CheckBinary(bytes, limits, shape) : CheckXml(bytes, limits, shape);
    return shape;
}

PlistPtr ParseCheckedPlist(std::span<const uint8_t> bytes, const PlistLimits& limits, PlistShape* shape) {
    const PlistShape checked = CheckPlistShape(bytes, limits);
    // Filled before any return, so the caller can learn the reason for a null result.
    if (shape) *shape = checked;
    // libplist takes a 32-bit length; a larger size would be cut by the casts below.
    if (!checked.Ok() || bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    // Only the two formats the check knows are handed on (a newer library would try others).
    plist_t raw = nullptr;
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // The same test as in CheckPlistShape, so the data goes to the parser for the format it was
    // checked as.
    if (IsBinary(bytes)) plist_from_bin(data, uint32_t(bytes.size()), &raw);
    else plist_from_xml(data, uint32_t(bytes.size()), &raw);
    return PlistPtr(raw);
}

PlistPtr ParseCheckedPlistFile(std::span<const uint8_t> bytes, std::string_view name) {
    PlistShape shape;
    PlistPtr root = ParseCheckedPlist(bytes, {}, &shape);
    // Only a refusal by the check is logged; null can also mean that libplist itself made nothing
    // of the data.
    if (!shape.Ok()) EngineLog(std::string(name) + " is refused: " + shape.Reason());
    return root;
}
