#include "SilkStream.h"
#include "VoiceConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Appends a packet of `length` bytes of `fill` (or a bare length value when raw is set).
void AddPacket(std::vector<uint8_t>& file, int16_t length, uint8_t fill = 0x55) {
    const auto u = static_cast<uint16_t>(length);
    file.push_back(static_cast<uint8_t>(u & 0xff));
    file.push_back(static_cast<uint8_t>(u >> 8));
    for (int i = 0; i < length; ++i) file.push_back(fill);
}

std::vector<uint8_t> WithHeader() {
    auto file = Bytes("#!SILK_V3");
    file.insert(file.begin(), 0x02);
    return file;
}

}  // namespace

TEST(SilkHeader, AcceptsTheMarkerWithOrWithoutItsPrefixByte) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool match;
        size_t payloadStart;
    };
    std::vector<uint8_t> prefixed = Bytes("#!SILK_V3");
    prefixed.insert(prefixed.begin(), 0x02);
    std::vector<uint8_t> prefixWithoutHash = Bytes("!SILK_V3");
    prefixWithoutHash.insert(prefixWithoutHash.begin(), 0x02);
    const Case cases[] = {
        {prefixed, true, 10},            // 0x02 "#!SILK_V3"
        {Bytes("#!SILK_V3"), true, 9},   // the "#" stands for the first byte
        {Bytes("X!SILK_V3"), true, 9},   // any first byte other than 0x02
        {prefixWithoutHash, false, 0},   // after 0x02 the whole marker must follow
        {Bytes("#!SILK_V2"), false, 0},
        {Bytes("#!SIL"), false, 0},      // cut short
        {{}, false, 0},
        {Bytes("#!AMR\n"), false, 0},
    };
    for (const auto& c : cases) {
        const SilkHeaderCheck check = CheckSilkHeader(c.bytes);
        EXPECT_EQ(check.bMatch, c.match) << std::string(c.bytes.begin(), c.bytes.end());
        if (c.match) {
            EXPECT_EQ(check.nPayloadStart, c.payloadStart);
        }
    }
    EXPECT_EQ(CheckSilkHeader(prefixWithoutHash).sRead, "!SILK_V3");  // the text for the message
}

TEST(SilkFraming, EndsAtEndOfFileNegativeLengthOrShortPayload) {
    auto file = WithHeader();
    AddPacket(file, 10, 1);
    AddPacket(file, 0);       // a lost packet is kept, as length 0
    AddPacket(file, 20, 2);
    auto untilEnd = FrameSilkPackets(file, 10);
    ASSERT_EQ(untilEnd.packets.size(), 3u);
    EXPECT_EQ(untilEnd.packets[0].size(), 10u);
    EXPECT_EQ(untilEnd.packets[1].size(), 0u);
    EXPECT_EQ(untilEnd.packets[2][0], 2);
    EXPECT_FALSE(untilEnd.bLimit);

    auto marked = file;
    AddPacket(marked, -1);    // 0xFFFF ends the stream like the end of the file
    AddPacket(marked, 5);
    EXPECT_EQ(FrameSilkPackets(marked, 10).packets.size(), 3u);

    auto cut = file;
    AddPacket(cut, 40);
    cut.resize(cut.size() - 1);  // the last payload is one byte short
    EXPECT_EQ(FrameSilkPackets(cut, 10).packets.size(), 3u);

    auto oddByte = file;
    oddByte.push_back(0x07);  // a length that cannot be read whole
    EXPECT_EQ(FrameSilkPackets(oddByte, 10).packets.size(), 3u);
}

TEST(SilkFraming, StopsWhenTheBufferedPacketsWouldPassTheLimit) {
    // Window of three packets; limit 100: 40 + 40 fit, a third packet of 30 would not.
    auto file = WithHeader();
    for (int16_t length : {40, 40, 30, 10}) AddPacket(file, length);
    auto inPriming = FrameSilkPackets(file, 10, 100);
    EXPECT_TRUE(inPriming.bLimit);
    EXPECT_EQ(inPriming.packets.size(), 2u);
    EXPECT_EQ(inPriming.nDecodedBeforeLimit, 0u);

    // 10,10,10 then the window holds 10+10 and slides; a 95 only fails with 20 buffered.
    auto later = WithHeader();
    for (int16_t length : {10, 10, 10, 10, 95, 10}) AddPacket(later, length);
    auto afterPasses = FrameSilkPackets(later, 10, 100);
    EXPECT_TRUE(afterPasses.bLimit);
    EXPECT_EQ(afterPasses.packets.size(), 4u);
    EXPECT_EQ(afterPasses.nDecodedBeforeLimit, 2u);

    // With 16-bit lengths three packets stay below the real limit: the largest packets pass.
    auto largest = WithHeader();
    for (int i = 0; i < 5; ++i) AddPacket(largest, 32767);
    auto framed = FrameSilkPackets(largest, 10);
    EXPECT_FALSE(framed.bLimit);
    EXPECT_EQ(framed.packets.size(), 5u);
}

TEST(SilkFraming, StreamForTheDecoderCarriesThePrefixedHeaderAndEachPacket) {
    auto file = Bytes("#!SILK_V3");
    AddPacket(file, 3, 9);
    AddPacket(file, 0);
    const auto framed = FrameSilkPackets(file, 9);
    const auto stream = BuildSilkStream(framed.packets);
    auto expected = WithHeader();
    AddPacket(expected, 3, 9);
    AddPacket(expected, 0);
    EXPECT_EQ(stream, expected);
}

TEST(SilkDuration, PacketsPlusTwoTimesTheLastPassInWholeMilliseconds) {
    struct Case {
        size_t packets, lastPass;
        float seconds;
    };
    const Case cases[] = {
        {107, 480, 2.18f},  // (107 + 2) x 20 ms
        {0, 480, 0.04f},    // header only: two passes of concealment
        {5, 960, 0.28f},    // packets of two frames: 40 ms each
        {3, 500, 0.10f},    // 500 samples are 20 whole milliseconds
        {3, 0, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(SilkDuration(c.packets, c.lastPass), c.seconds) << c.packets;
    EXPECT_FLOAT_EQ(SilkDurationAtLimit(4, 2, 480), 0.08f);
    EXPECT_FLOAT_EQ(SilkDurationAtLimit(2, 0, 480), 0.0f);  // stopped before any pass wrote
    EXPECT_EQ(SilkPassCount(0), 2u);
    EXPECT_EQ(SilkPassCount(1), 2u);
    EXPECT_EQ(SilkPassCount(7), 7u);
}

TEST(SilkVoiceTest, MarkerWithinTheFirstTenBytesBeforeAnyNul) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool silk;
    };
    auto prefixed = Bytes("#!SILK_V3....");
    prefixed.insert(prefixed.begin(), 0x02);
    auto nulFirst = Bytes("#!SILK_V3");
    nulFirst.insert(nulFirst.begin(), 0x00);
    const Case cases[] = {
        {Bytes("#!SILK_V3abc"), true},
        {prefixed, true},
        {nulFirst, false},               // the search ends at the NUL
        {Bytes("xx#!SILK_V3"), false},   // offset 2: past the first 10 bytes
        {Bytes("#!AMR\n"), false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSilkVoiceData(c.bytes), c.silk) << std::string(c.bytes.begin(), c.bytes.end());
}
