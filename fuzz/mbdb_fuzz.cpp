// Fuzz target: arbitrary bytes as a Manifest.mbdb image. Every record read must come from
// inside the image; the walk must end.
#include "MbdbReader.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image = {'m', 'b', 'd', 'b', 0x05, 0x00};
    image.insert(image.end(), data, data + size);
    MbdbReader reader(image);
    size_t last = reader.Position();
    while (auto entry = reader.Next()) {
        if (reader.Position() <= last || reader.Position() > image.size()) std::abort();
        last = reader.Position();
    }
    return 0;
}
