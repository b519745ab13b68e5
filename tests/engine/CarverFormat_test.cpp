// Byte-level readers of the carver and the field readers: SQLite varints read forwards and
// backwards, serial types, the local-payload rule, the rowid prefix, protocol-buffer fields and
// the WeChat user-name test.
#include "FieldReaders.h"
#include "RecordRowid.h"
#include "SqliteRecordFormat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sqlitefmt;

TEST(CarverFormat, VarintsForwardAndBackward) {
    struct Case { std::vector<uint8_t> bytes; int used; uint64_t value; };
    const Case cases[] = {
        {{0x05}, 1, 5},
        {{0x81, 0x00}, 2, 128},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 9, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 9, UINT64_MAX},
        {{0x81, 0x81}, -1, 0},  // runs out before it ends
        {{}, -1, 0},
    };
    for (const auto& c : cases) {
        uint64_t v = 0;
        EXPECT_EQ(ReadVarint(c.bytes, v), c.used);
        if (c.used > 0) {
            EXPECT_EQ(v, c.value);
            const auto back = ReadVarintEndingAt(c.bytes, static_cast<uint32_t>(c.bytes.size()), 9);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->length, static_cast<uint32_t>(c.used));
            EXPECT_EQ(back->value, c.value);
        }
    }
    // A varint read backwards stops at the end of the one before it (top bit clear).
    const std::vector<uint8_t> two{0x30, 0x81, 0x05};
    const auto back = ReadVarintEndingAt(two, 3, 9);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->length, 2u);
    EXPECT_EQ(back->value, 133u);
}

TEST(CarverFormat, SerialTypeTable) {
    struct Case { uint64_t type; bool valid; uint32_t kind; uint64_t size; };
    const Case cases[] = {
        {0, true, kKindNull, 0},  {1, true, kKindInt8, 1},   {2, true, kKindInt16, 2},
        {3, true, kKindInt24, 3}, {4, true, kKindInt32, 4},  {5, true, kKindInt48, 6},
        {6, true, kKindInt64, 8}, {7, true, kKindReal, 8},   {8, true, kKindZero, 0},
        {9, true, kKindOne, 0},   {10, false, 0, 0},         {11, false, 0, 0},
        {12, true, kKindBlob, 0}, {13, true, kKindText, 0},  {18, true, kKindBlob, 3},
        {19, true, kKindText, 3}, {(uint64_t{1} << 40) + 1, true, kKindText, (uint64_t{1} << 39) - 6},
    };
    for (const auto& c : cases) {
        const auto info = SerialTypeKind(c.type);
        ASSERT_EQ(info.has_value(), c.valid) << "serial type " << c.type;
        if (!info) continue;
        EXPECT_EQ(info->kind, c.kind) << "serial type " << c.type;
        EXPECT_EQ(info->size, c.size) << "serial type " << c.type;
    }
}

TEST(CarverFormat, LocalPayloadFollowsSqlitesRule) {
    struct Case { uint64_t payload; uint32_t usable; bool index; uint32_t local; };
    const Case cases[] = {
        {100, 4096, false, 100},    // fits
        {4061, 4096, false, 4061},  // the largest that fits a table leaf of 4096
        {4062, 4096, false, 489},   // M + (P - M) % (U - 4) = 489 + 3573 % 4092 > X -> M
        {5000, 4096, false, 908},   // 489 + 4511 % 4092 = 908
        {1002, 1024, true, 103},    // index pages keep less: X = 230, M = 103
        {65501, 65536, false, 65501},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalPayloadSize(c.payload, c.usable, c.index), c.local) << c.payload << " on " << c.usable;
    }
}

TEST(CarverFormat, RowidFromTheCellPrefix) {
    // payload 0x0A | rowid 0x81 0x05 (133) | header 0x04 | key NULL 0x00 | types 0x17 0x01 | body
    std::vector<uint8_t> page{0x0A, 0x81, 0x05, 0x04, 0x00, 0x17, 0x01};
    const uint32_t offset = 5;  // first stored serial type
    const uint64_t types = 2, body = 6;  // "abcde" (5) + int8 (1)
    struct Case { const char* what; std::vector<std::pair<size_t, uint8_t>> damage; int64_t rowid; };
    const Case cases[] = {
        {"intact", {}, 133},
        {"key byte not NULL", {{4, 0x01}}, 0},
        {"header length wrong", {{3, 0x05}}, 0},
        {"payload length wrong", {{0, 0x0B}}, 0},
        {"free-block header over the prefix", {{0, 0x00}, {1, 0x00}, {2, 0x00}, {3, 0x20}}, 0},
    };
    for (const auto& c : cases) {
        auto bytes = page;
        for (auto [at, b] : c.damage) bytes[at] = b;
        EXPECT_EQ(EstablishRowid(bytes, offset, types, body, 1), c.rowid) << c.what;
    }
    // A cell at the very start of the page has no payload length to check: the rowid stays.
    const std::vector<uint8_t> noPayload{0x81, 0x05, 0x04, 0x00, 0x17, 0x01};
    EXPECT_EQ(EstablishRowid(noPayload, 4, types, body, 1), 133);
    EXPECT_EQ(EstablishRowid(page, 2, types, body, 1), 0) << "offset below 3";
}

TEST(FieldReaders, ProtoVarintAndFields) {
    uint64_t v = 0;
    const std::vector<uint8_t> ac02{0xAC, 0x02};
    EXPECT_EQ(ReadProtoVarint(ac02, v, false), 2);
    EXPECT_EQ(v, 300u);
    const std::vector<uint8_t> open{0x80, 0x80};
    EXPECT_EQ(ReadProtoVarint(open, v, false), -1);
    const std::vector<uint8_t> tooLong{0x05, 1, 2, 3};
    EXPECT_EQ(ReadProtoVarint(tooLong, v, true), -1) << "5 bytes announced, 3 left";
    EXPECT_EQ(v, 5u) << "the value stays stored";
    const std::vector<uint8_t> nine{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02};
    EXPECT_EQ(ReadProtoVarint(nine, v, false), 9);
    EXPECT_EQ(v, uint64_t{2} << 56) << "the ninth byte gives all its 8 bits";

    struct Case { std::vector<uint8_t> bytes; bool ok; size_t textPos; size_t bytesPos; std::string text; };
    const Case cases[] = {
        {{0x12, 0x03, 0x0A, 0x01, 0x41}, true, 2, 5, "\n\x01" "A"},  // nested message: stays at 0x0A
        {{0x12, 0x03, 0x41, 0x42, 0x43}, true, 5, 5, "ABC"},
        {{0x12, 0x03, 0x41, 0x00, 0x43}, true, 5, 5, "A"},           // text stops at the 0 byte
        {{0x12, 0x05, 0x41}, false, 1, 0, ""},                     // length past the end
        {{0x12}, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        ByteReader text(c.bytes), bytes(c.bytes);
        std::string outText, outBytes;
        EXPECT_EQ(ReadTagLenTextField(text, &outText, true), c.ok);
        EXPECT_EQ(text.Position(), c.textPos);
        EXPECT_EQ(ReadTagLenBytesField(bytes, &outBytes, true), c.ok);
        EXPECT_EQ(bytes.Position(), c.bytesPos) << "bytes reader moves only on success";
        if (c.ok) {
            EXPECT_EQ(outText, c.text);
            EXPECT_EQ(outBytes.size(), c.bytes.size() - 2);
        }
    }
}

TEST(FieldReaders, WxUserNames) {
    struct Case { const char* name; bool ok; };
    const Case cases[] = {
        {"wxid_ab12cd", true},        {"12345678@chatroom", true},
        {"1@chatroom2@chatroom", false}, {"abc", false},
        {"_a1b2c", true},             {"john.doe", false},
        {"brandsessionholder_weapp", true}, {"x@openim", true},
        {"1abcdef", false},           {"abcdefghijklmnopqrstu", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWxUserName(c.name), c.ok) << c.name;
}
