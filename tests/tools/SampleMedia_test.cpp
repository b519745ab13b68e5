// The sample's file writers read back the way a viewer or player reads them: the PNG's
// chunks carry correct checksums and inflate to the painted pixels; the JPEG's segments chain
// to the end marker with the picture's size and stuffed entropy bytes; the QuickTime box tree
// adds up, and the sample table points at the samples in the media box.
#include "ByteReader.h"
#include "JpegWriter.h"
#include "PngWriter.h"
#include "QuickTimeWriter.h"
#include "SamplePictures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>
#include <set>

namespace {

// Checks the PNG, JPEG and QuickTime writers by parsing their output again, with a ByteReader for
// the structure and zlib for the PNG's checksums and pixels. Each test encodes a painted picture
// or a run of sound samples in memory, walks the bytes front to back and compares what it finds
// with the values that went in. The QuickTime test first has CollectBoxes flatten the nested boxes
// into a map from path to file offset and body, then reads single tables out of that map. Reads
// yield optionals, so a short file shows up as a failed check.
std::span<const uint8_t> Span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Odd sizes, so that rows and 8x8 blocks do not come out even.
const RgbImage& Picture() {
    // Painted once and shared, so the pixels compared later are the very ones that were encoded.
    static const RgbImage image = PaintScene(SampleScene::CityNight, 37, 21);
    return image;
}

TEST(SampleMedia, PngChunksCheckAndInflateToThePixels) {
    const std::string png = EncodePng(Picture());
    ByteReader r(Span(png));
    ASSERT_EQ(r.TakeText(8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    std::map<std::string, std::string> chunks;
    std::vector<std::string> order;
    while (!r.AtEnd()) {
        const auto length = r.U32();
        // The type and the data are taken in one piece because a PNG chunk's checksum covers both,
        // but not the length before them.
        const auto typed = r.Take(4 + length.value_or(0));
        const auto crc = r.U32();
        ASSERT_TRUE(length && typed && crc) << "chunk cut short at " << r.Position();
        EXPECT_EQ(*crc, crc32(crc32(0, nullptr, 0), typed->data(), uInt(typed->size())));
        const std::string type(reinterpret_cast<const char*>(typed->data()), 4);
        order.push_back(type);
        chunks[type].assign(reinterpret_cast<const char*>(typed->data()) + 4, *length);
    }
    // Exactly one IDAT is required here; the map keeps only the last chunk of a type, so the
    // inflating below relies on it holding the whole stream.
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    ByteReader header(Span(chunks["IHDR"]));
    EXPECT_EQ(header.U32(), 37u);
    EXPECT_EQ(header.U32(), 21u);
    EXPECT_EQ(header.U8(), 8);  // bit depth
    EXPECT_EQ(header.U8(), 2);  // truecolour

    // Each row is one filter byte and 37 RGB pixels: 37 * 3 + 1 = 112 bytes, or 2352 for 21 rows.
    std::string raw(size_t(37 * 3 + 1) * 21, '\0');
    // Passed in as the room available and set by zlib to the bytes written. A stream that is too
    // long fails the call, one that is too short fails the size check after it.
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(chunks["IDAT"].data()), uLong(chunks["IDAT"].size())),
              Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    const auto& pixels = Picture().Bytes();
    for (size_t row = 0; row < 21; ++row) {
        const size_t at = row * (37 * 3 + 1);
        // Filter type 0 means the row is stored unfiltered, which is what allows the plain memcmp
        // with the pixels.
        EXPECT_EQ(raw[at], '\0') << row;
        EXPECT_EQ(0, std::memcmp(raw.data() + at + 1, pixels.data() + row * 37 * 3, 37 * 3)) << row;
    }
}

TEST(SampleMedia, JpegSegmentsChainToTheEndMarker) {
    const std::string jpeg = EncodeJpeg(Picture());
    ByteReader r(Span(jpeg));
    ASSERT_EQ(r.U16(), 0xFFD8);
    std::vector<uint8_t> markers;
    while (true) {
        const auto marker = r.U16();
        const auto length = r.U16();
        // The length counts its own two bytes, so a value below 2 is invalid and would make the
        // subtraction below go negative.
        ASSERT_TRUE(marker && length && *length >= 2 && (*marker >> 8) == 0xFF) << "at " << r.Position();
        markers.push_back(uint8_t(*marker));
        const auto body = r.Take(*length - 2);
        ASSERT_TRUE(body) << "segment cut short";
        if (*marker == 0xFFC0) {
            ByteReader frame(*body);
            EXPECT_EQ(frame.U8(), 8);
            EXPECT_EQ(frame.U16(), 21);  // height
            EXPECT_EQ(frame.U16(), 37);  // width
            EXPECT_EQ(frame.U8(), 3);
        }
        // The scan header is the last segment with a length; entropy-coded data follows it
        // directly, so the chain cannot be followed further.
        if (*marker == 0xFFDA) break;
    }
    EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xDB, 0xC0, 0xC4, 0xDA}));
    // Entropy-coded bytes: every FF is stuffed with 00, up to the end marker.
    while (r.Remaining() > 2) {
        // Reads FF and its stuffed 00 as a pair, while the loop condition holds back the last two
        // bytes for the end marker.
        if (r.U8() == 0xFF) {
            ASSERT_EQ(r.U8(), 0x00) << "unstuffed FF at " << r.Position();
        }
    }
    EXPECT_EQ(r.U16(), 0xFFD9);
}

// The boxes of a QuickTime file image by path ("moov/trak/mdia/mdhd"), with their bodies;
// fails the test when a box does not fit its parent.
void CollectBoxes(ByteReader r, const std::string& parent, size_t base, std::map<std::string, std::pair<size_t, std::string>>& boxes) {
    // Only these boxes are descended into; the body of any other is kept as plain bytes.
    static const std::set<std::string> containers = {"moov", "trak", "mdia", "minf", "dinf", "stbl"};
    while (!r.AtEnd()) {
        const size_t at = r.Position();
        const auto size = r.U32();
        const auto type = r.TakeText(4);
        // The size includes the 8 bytes of size and type. A failed assertion leaves only this
        // call, so the caller goes on with the boxes gathered so far.
        ASSERT_TRUE(size && type && *size >= 8) << parent << " at " << at;
        const auto body = r.Take(*size - 8);
        ASSERT_TRUE(body) << parent << "/" << *type << " does not fit";
        const std::string path = parent.empty() ? std::string(*type) : parent + "/" + std::string(*type);
        // `at` counts from the parent's body, so `base` is added to get an offset in the file. A
        // second box with the same path replaces the first.
        boxes[path] = {base + at + 8, std::string(reinterpret_cast<const char*>(body->data()), body->size())};
        if (containers.count(std::string(*type))) CollectBoxes(ByteReader(*body), path, base + at + 8, boxes);
    }
}

TEST(SampleMedia, QuickTimeSampleTablesPointIntoTheMediaBox) {
    struct Case {
        const char* name;
        std::string file;
        uint32_t timeScale;
        uint32_t duration;  // in the time scale
        std::vector<uint32_t> sizes;
    };
    const std::string frame1 = EncodeJpeg(Picture()), frame2 = EncodeJpeg(PaintScene(SampleScene::Snow, 37, 21));
    // Three frames at 2 a second last 1.5 s, which is 900 units of 1/600 s. The sound is 8000
    // samples at 8000 a second, each of 2 bytes.
    const Case cases[] = {
        {"movie", EncodeJpegMovie({frame1, frame2, frame1}, 37, 21, 2), 600, 900,
         {uint32_t(frame1.size()), uint32_t(frame2.size()), uint32_t(frame1.size())}},
        {"sound", EncodeSoundMovie(std::vector<int16_t>(8000, 1), 8000), 8000, 8000, std::vector<uint32_t>(8000, 2)},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::pair<size_t, std::string>> boxes;
        CollectBoxes(ByteReader(Span(c.file)), "", 0, boxes);
        for (const char* path : {"ftyp", "mdat", "moov/mvhd", "moov/trak/tkhd", "moov/trak/mdia/mdhd",
                                 "moov/trak/mdia/hdlr", "moov/trak/mdia/minf/stbl/stsd", "moov/trak/mdia/minf/stbl/stco"})
            ASSERT_TRUE(boxes.count(path)) << c.name << " " << path;
        ByteReader mdhd(Span(boxes["moov/trak/mdia/mdhd"].second));
        // Passes over version and flags, creation time and modification time, 4 bytes each.
        mdhd.Skip(12);
        EXPECT_EQ(mdhd.U32(), c.timeScale) << c.name;
        EXPECT_EQ(mdhd.U32(), c.duration) << c.name;
        ByteReader stco(Span(boxes["moov/trak/mdia/minf/stbl/stco"].second));
        // Passes over version and flags and the entry count, to the first chunk's offset.
        stco.Skip(8);
        EXPECT_EQ(stco.U32(), boxes["mdat"].first) << c.name << ": the chunk starts the media data";
        ByteReader stsz(Span(boxes["moov/trak/mdia/minf/stbl/stsz"].second));
        stsz.Skip(4);
        // A nonzero fixed size applies to every sample and no table follows; zero means that one
        // size per sample comes after the count.
        const uint32_t fixed = stsz.U32().value_or(0), count = stsz.U32().value_or(0);
        std::vector<uint32_t> sizes;
        for (uint32_t i = 0; i < count; ++i) sizes.push_back(fixed ? fixed : stsz.U32().value_or(0));
        EXPECT_EQ(sizes, c.sizes) << c.name;
        uint64_t total = 0;
        for (uint32_t s : sizes) total += s;
        EXPECT_EQ(total, boxes["mdat"].second.size()) << c.name << ": the samples fill the media data";
    }
}

}  // namespace
