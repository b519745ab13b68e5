// PlistShapeCheck: a cheap look at property-list bytes from a backup before they reach libplist,
// whose readers recurse once per level of nesting (a deep file overflows the stack), slow down
// with the depth, and build every shared reference of a binary list anew (a few hundred bytes
// can spell out billions of nodes, a few kilobytes gigabytes of text). Bytes nested deeper, or
// spelling out more nodes or bytes, than any real file, and binary lists whose references form a
// cycle, are refused here, naming the rule they broke. No recursion; memory grows with the object
// count, which the limits bound. Stateless; any thread.
//
// Binary lists ("bplist00"; table and rules 1 to 5 of BplistObjectTable): every object the
// top object reaches is walked once, iteratively; arrays and sets (0xA, 0xB, 0xC: n references)
// and dictionaries (0xD: 2n references) are the containers, every other kind a leaf.
//   6. Container references fit before the offset table.
//   7. No container reaches itself (a reference cycle).
//   8. The nesting depth (the top object is level 1) is at most the depth limit.
//   9. The nodes as libplist builds them, each reference spelled out, are at most the node
//      limit; so is the object count.
//  13. The bytes of the texts and data as libplist builds them, each counted as often as the
//      references spell it out, are at most the byte limit: a text or data object of n bytes
//      counts n, a UTF-16 text of n units 3n (its UTF-8 at the most). Every other node is of a
//      fixed size, which rule 9 bounds. Their count is read by rule 5.
//  14. No dictionary key is a UTF-16 text holding a zero unit: libplist stops the program when
//      it reads such a key back.
// XML lists (anything else; libplist reads every other byte run as XML), read by the engine's
// bounded XML reader (XmlStartTagReader), whose element depth counts:
//   10. The text is well-formed XML as far as that reader checks it (its rules R1 to R7).
//   11. No element is nested deeper than the depth limit (the plist element is level 1).
//   12. The elements are at most the node limit.
// An XML list spells out each node once: what it builds is bounded by its own length.
#pragma once

#include "CHandles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct PlistLimits {
    // Real property lists nest a few levels (a keyed archive three, Info.plist under ten).
    static constexpr uint32_t kDefaultMaxDepth = 128;
    // Info.plist of a phone with hundreds of apps holds some thousands of nodes.
    static constexpr uint64_t kDefaultMaxNodes = 1'000'000;
    // The most any reader takes of a list file: a list that shares nothing spells out no more
    // than its own bytes.
    static constexpr uint64_t kDefaultMaxBytes = 64ull << 20;

    uint32_t maxDepth = kDefaultMaxDepth;
    uint64_t maxNodes = kDefaultMaxNodes;
    uint64_t maxBytes = kDefaultMaxBytes;
};

struct PlistShape {
    int nFailedRule = 0;  // 0: the bytes may be handed to libplist; else the rule that refused them
    uint64_t depth = 0;   // deepest nesting seen (up to where a rule stopped the look)
    uint64_t nodes = 0;   // nodes counted (up to where a rule stopped the look)
    uint64_t bytes = 0;   // bytes of texts and data counted (rule 13; binary lists only)

    bool Ok() const { return nFailedRule == 0; }
    // "nested deeper than 128 levels" and the like, for a log line.
    std::string Reason(const PlistLimits& limits = {}) const;
};

PlistShape CheckPlistShape(std::span<const uint8_t> bytes, const PlistLimits& limits = {});

// The tree of the bytes when CheckPlistShape accepts them and libplist reads them; null
// otherwise. `shape`, when given, receives what the check found (a refusal's rule and reason).
PlistPtr ParseCheckedPlist(std::span<const uint8_t> bytes, const PlistLimits& limits = {},
                           PlistShape* shape = nullptr);

// The same for a whole file (default limits); a refusal is written to the engine log with the
// file's name: "<name> is refused: nested deeper than 128 levels (rule 8)".
PlistPtr ParseCheckedPlistFile(std::span<const uint8_t> bytes, std::string_view name);
