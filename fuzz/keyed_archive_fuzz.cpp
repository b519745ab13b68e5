// Fuzz target: keyed archives through the shape check, libplist and the walk of their root
// (KeyedArchiveRoot), as the WeChat settings reader walks them. The first byte chooses the form:
//   even: the bytes as they are;
//   odd:  an archived dictionary of up to 16,384 pairs made from the bytes: bytes 1 and 2 give
//         the pair count (b1 * b1 / 4 + b2), byte 3 how many pairs NS.objects lacks, and each further byte one
//         reference of NS.keys and NS.objects (cycling): below 0xF0 an index into "$objects"
//         (texts, the root itself, the null), from 0xF0 an index past its end.
// The walk must end (libFuzzer's timeout catches a walk that costs the square of the items),
// ask its stop request at least once every kPlistStopCheckItems items, and end when asked: a
// stop that answers true from its k-th ask (k from byte 4) leaves the walk stopped.
#include "BplistGraphWriter.h"
#include "KeyedArchiveRoot.h"
#include "PlistShapeCheck.h"
#include "PlistValues.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Uid(uint32_t index) {
    return {0x83, uint8_t(index >> 24), uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
}

// The archive of form "odd" and the number of pairs its two arrays make (rule K4).
std::vector<uint8_t> ArchivedDictionary(std::span<const uint8_t> input, size_t& pairs) {
    using W = BplistGraphWriter;
    const size_t keyCount = (size_t(input[1]) * input[1] / 4 + input[2]) % 16384 + 1;  // mostly short
    const size_t shorter = std::min<size_t>(input[3] % 4, keyCount);
    pairs = keyCount - shorter;
    const std::span<const uint8_t> refs = input.size() > 5 ? input.subspan(5) : input;
    W w;
    const uint32_t top = w.Container(W::kDict);
    std::vector<uint32_t> objects = {w.Leaf(W::Ascii("$null"))};
    const uint32_t root = w.Container(W::kDict);
    objects.push_back(root);
    for (size_t i = 0; i < 64; ++i) objects.push_back(w.Leaf(W::Ascii("t" + std::to_string(i))));
    std::vector<uint32_t> keys, values;
    for (size_t i = 0; i < 2 * keyCount; ++i) {
        const uint8_t b = refs[i % refs.size()];
        const uint32_t index = b < 0xF0 ? b % uint32_t(objects.size()) : uint32_t(objects.size()) + b;
        (i % 2 ? values : keys).push_back(w.Leaf(Uid(index)));
    }
    values.resize(pairs);
    const uint32_t keyArray = w.Container(W::kArray, keys);
    const uint32_t valueArray = w.Container(W::kArray, values);
    w.SetRefs(root, {w.Leaf(W::Ascii("NS.keys")), w.Leaf(W::Ascii("NS.objects")), keyArray, valueArray});
    const uint32_t rootRef = w.Container(W::kDict, {w.Leaf(W::Ascii("root")), w.Leaf(Uid(1))});
    const uint32_t objectArray = w.Container(W::kArray, objects);
    w.SetRefs(top, {w.Leaf(W::Ascii("$top")), w.Leaf(W::Ascii("$objects")), rootRef, objectArray});
    w.SetTop(top);
    return w.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const std::span<const uint8_t> input(data, size);
    const bool made = input[0] % 2;
    size_t pairs = 0;
    const std::vector<uint8_t> bytes =
        made ? ArchivedDictionary(input, pairs) : std::vector<uint8_t>(input.begin() + 1, input.end());
    const PlistPtr archive = ParseCheckedPlist(bytes);
    if (!archive) return 0;

    size_t asks = 0;
    const KeyedArchiveRoot whole(archive.get(), [&] { return ++asks, false; });
    if (whole.Stopped()) std::abort();
    // The pair walk of a made archive asks once every kPlistStopCheckItems pairs, from its first.
    if (made && asks != (pairs == 0 ? 0 : (pairs - 1) / kPlistStopCheckItems + 1)) std::abort();

    const size_t stopAt = input[4] % 4 + 1;
    size_t stopAsks = 0;
    const KeyedArchiveRoot stopped(archive.get(), [&] { return ++stopAsks >= stopAt; });
    if (stopAsks >= stopAt && !stopped.Stopped()) std::abort();
    if (stopAsks > stopAt) std::abort();  // asked again after the stop
    return 0;
}
