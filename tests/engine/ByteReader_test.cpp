/*
 * Checks that the reader decodes big-endian integers and two varint forms at its position, and
 * that a read past the end gives no value and leaves the position where it was.
 */
#include "ByteReader.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ByteReader, BigEndianReadsStopAtTheEnd) {
    const std::vector<uint8_t> bytes{0x01, 0x02, 0x03, 0x04, 0x05};
    ByteReader r(bytes);
    EXPECT_EQ(r.U16(), 0x0102);
    EXPECT_EQ(r.U24(), 0x030405u);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.U8().has_value());
    r.Seek(3);
    // From position 3 two bytes remain, and U32 needs four.
    EXPECT_FALSE(r.U32().has_value());
    EXPECT_EQ(r.Position(), 3u) << "a failed read leaves the position unchanged";
}

TEST(ByteReader, SignedIntegersAreSignExtended) {
    struct Case { std::vector<uint8_t> bytes; int64_t want; };
    // The width decides the sign: 0xfffffe in three bytes is 16777214 - 2^24 = -2, while the
    // six-byte value has a clear top bit and stays 1.
    const Case cases[] = {
        {{0xff}, -1}, {{0x7f}, 127}, {{0x80, 0x00}, -32768},
        {{0xff, 0xff, 0xfe}, -2}, {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 1},
        {{0x80, 0, 0, 0, 0, 0, 0, 0}, INT64_MIN},
    };
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        EXPECT_EQ(r.IntBE(c.bytes.size()), c.want);
    }
}

TEST(ByteReader, SqliteVarintForms) {
    struct Case { std::vector<uint8_t> bytes; std::optional<uint64_t> want; size_t used; };
    // 0x81 0x00 gives 1 * 128 + 0; a ninth byte adds all its 8 bits, so 8 * 7 + 8 fills 64.
    const Case cases[] = {
        {{0x00}, 0, 1},
        {{0x7f}, 127, 1},
        {{0x81, 0x00}, 128, 2},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, UINT64_MAX, 9},
        {{0x81}, std::nullopt, 0},  // runs off the end
    };
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        EXPECT_EQ(r.SqliteVarint(), c.want);
        EXPECT_EQ(r.Position(), c.used);
    }
}

TEST(ByteReader, ProtoVarintIsLittleEndianSevenBitGroups) {
    // The low group comes first: 0x2c + (2 << 7) = 44 + 256 = 300.
    const std::vector<uint8_t> bytes{0xac, 0x02};
    ByteReader r(bytes);
    EXPECT_EQ(r.ProtoVarint(), 300u);
    const std::vector<uint8_t> unterminated{0x80, 0x80};
    ByteReader bad(unterminated);
    EXPECT_FALSE(bad.ProtoVarint().has_value());
    EXPECT_EQ(bad.Position(), 0u);
}
