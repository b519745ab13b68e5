/*
 * Checks the MD5 and SHA-1 units and the backup file IDs built on SHA-1. Fixed messages are hashed
 * and compared with known digests, and a longer message fed in pieces must give the same digest as
 * one fed whole. The ID tests then tie MakeBackupFileId to a plain SHA-1 of the joined text and
 * check which stored texts Matches accepts. A SHA-1 context needs Sha1Init before its first
 * Sha1Update, while MD5_CTX is used straight after construction.
 */
#include "BackupFileRecord.h"
#include "MD5_CTX.h"
#include "Sha1Context.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Runs the full Init, Update, Final sequence on a context of its own and gives 40 upper-case
// digits, the letter case that MakeBackupFileId is expected to return.
std::string Sha1Hex(const std::string& text) {
    Sha1Context ctx;
    Sha1Init(ctx);
    Sha1Update(ctx, text.data(), text.size());
    uint8_t digest[20];
    Sha1Final(ctx, digest);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : digest) {
        // High half first, so the byte 0xDA becomes "DA".
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return hex;
}

// Makes n characters of repeating 0 to 9, so Digits(12) is "012345678901". Neighbouring bytes
// differ, so a skipped or misplaced byte changes the message, which a run of one letter would not
// show.
std::string Digits(size_t n) {
    std::string s;
    while (s.size() < n) s.push_back(char('0' + s.size() % 10));
    return s;
}

}  // namespace

// Lengths 119 and 120 repeat the 55 and 56 edge one block later: 119 is 64 + 55 and still ends in
// the second block, while 120 needs a third for its padding. Digests are expected in lower case
// here, unlike the SHA-1 ones.
TEST(Md5, StandardVectors) {
    struct Case { std::string text; const char* md5; };
    const Case cases[] = {
        // RFC 1321 test suite
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // padding: one final block up to 55 bytes, two from 56; block edges 63, 64, 65
        {Digits(55), "6e7a4fc92eb1c3f6e652425bcc8d44b5"},
        {Digits(56), "8af270b2847610e742b0791b53648c09"},
        {Digits(63), "c5e256437e758092dbfe06283e489019"},
        {Digits(64), "7f7bfd348709deeaace19e3f535f8c54"},
        {Digits(65), "beb9f48bc802ca5ca043bcc15e219a5a"},
        {Digits(119), "42eec8502cb0ed8f0d05aa5a24463b6a"},
        {Digits(120), "71877a6051c58e0e9246babc177ca5f2"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    // The length names the failing row without printing a message of up to a million characters.
    for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.text), c.md5) << "length " << c.text.size();
}

// The same length edges as for MD5, since SHA-1 also works on 64-byte blocks and ends with an
// 8-byte length.
TEST(Sha1, StandardVectors) {
    struct Case { std::string text; const char* sha1; };
    const Case cases[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},  // FIPS 180
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {Digits(55), "9F3A4CE7F66B1B74C34DA2C5D732C39F81E0F8DF"},
        {Digits(56), "0A40B8FBDAAFB7C29651618AC15D27E772287130"},
        {Digits(63), "984B0F2F6D78C24020F5A79D409F67AB99302891"},
        {Digits(64), "CF0800F7644ACE3CB4C3FA33388D3BA0EA3C8B6E"},
        {Digits(65), "92DE3A8444FE6D15268F0BA810AA43BC8B3A4FFE"},
        {Digits(119), "D1BA16C5F745875597B6D0B9061F30B5A5C89092"},
        {Digits(120), "DEB4CF0A6F315D8403E5EFF0923A8C5C52F21AC8"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha1Hex(c.text), c.sha1) << "length " << c.text.size();
}

// Feeding a message in pieces that straddle block edges gives the one-shot digest, and both
// units can hash again after Final (MD5 re-initialises itself, SHA-1 after Sha1Init).
TEST(Hashes, PiecewiseUpdatesAndReuse) {
    const std::string text = Digits(300);
    // The pieces end at 1, 55, 64, 127, 191, 256 and 300. So one fills a started block exactly
    // (64), one stops a byte short of an edge (127), one crosses an edge (191), and the last
    // leaves 44 bytes for Final to pad.
    const size_t pieces[] = {1, 54, 9, 63, 64, 65, 44};
    // Both contexts live outside the loop, so the second round runs on ones that have already been
    // finalised.
    MD5_CTX md5;
    Sha1Context sha;
    for (int round = 0; round < 2; ++round) {
        // SHA-1 is started anew each round; md5 gets no such call and relies on its own Final.
        Sha1Init(sha);
        size_t at = 0;
        for (size_t n : pieces) {
            md5.Update(text.data() + at, n);
            Sha1Update(sha, text.data() + at, n);
            at += n;
        }
        // Guards the table: if the pieces did not add up to 300, the digests below would be of
        // different messages.
        ASSERT_EQ(at, text.size());
        uint8_t md5Digest[16], shaDigest[20];
        md5.Final(md5Digest);
        Sha1Final(sha, shaDigest);
        MD5_CTX oneShot;
        oneShot.Update(text.data(), text.size());
        uint8_t expected[16];
        oneShot.Final(expected);
        EXPECT_EQ(0, memcmp(md5Digest, expected, 16)) << "round " << round;
        uint8_t shaExpected[20];
        Sha1Context again;
        Sha1Init(again);
        Sha1Update(again, text.data(), text.size());
        Sha1Final(again, shaExpected);
        EXPECT_EQ(0, memcmp(shaDigest, shaExpected, 20)) << "round " << round;
        EXPECT_EQ(sha.bitCount, 0u) << "Sha1Final clears the context";
    }
}

TEST(Hashes, BackupFileIdIsUpperCaseSha1OfDomainDashPath) {
    EXPECT_EQ(MakeBackupFileId("HomeDomain", "Library/SMS/sms.db"), "3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    // Ties the ID to its input: domain, one dash, then path.
    EXPECT_EQ(MakeBackupFileId("ab", "c"), Sha1Hex("ab-c"));
}

// A stored fileID matches the ID in either case of its letters, and in no other way: a digit
// whose case bit is flipped (a control character), a byte that only looks alike ('`' for '@'),
// one digit off anywhere, or another length.
TEST(Hashes, BackupFileIdMatchesItsTextInEitherCaseOnly) {
    const BackupFileId id = ComputeBackupFileId("HomeDomain", "Library/SMS/sms.db");
    const std::string upper = "3D0D7E5FB2CE288813306E4D4636395E047A3D28";
    std::string lower = upper;
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Takes the text by value, so upper and lower stay unchanged from row to row.
    auto with = [](std::string text, size_t at, char c) {
        text[at] = c;
        return text;
    };
    // Folding case by setting bit 0x20 on every byte would be wrong: it turns 0x13 into 0x33, the
    // digit '3', and accepts the fourth row. The last two rows are 39 and 41 characters long, one
    // below and one above the right length.
    const std::pair<std::string, bool> cases[] = {
        {upper, true},
        {lower, true},
        {with(upper, 1, 'd'), true},                   // mixed case
        {with(lower, 0, '\x13'), false},               // '3' with its 0x20 bit cleared
        {with(lower, 39, '\x28'), false},              // '8' likewise, in the last word
        {with(lower, 17, '9'), false},                 // one digit off
        {with(lower, 3, 'D' ^ 0x20 ^ 0x40), false},    // 'D' with other bits flipped
        {lower.substr(0, 39), false},
        {lower + "0", false},
    };
    for (const auto& [text, matches] : cases) EXPECT_EQ(id.Matches(text), matches) << text;
}
