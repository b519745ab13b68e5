// The report cipher: AES against the FIPS-197 examples, the four block modes against the
// SP 800-38A vectors (fed in uneven pieces, both ways), the status codes of the mode layer, the
// telemetry wrappers' lengths, and Base64 with its decoding stop rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base64Text.h"
#include "ReportCipher.h"

namespace {

// Turns published hex vectors into bytes and drives the cipher layers with them, comparing results
// and status codes. RunMode is the shared path for the mode tests: it sets up a context, expands
// the key, resets, feeds the input piece by piece and finishes, collecting everything in one
// output vector. The block, telemetry and Base64 tests call their functions directly. Contexts and
// schedules are local to each run, so no cipher state passes from one case to the next.
std::vector<uint8_t> Hex(std::string text) {
    // The blanks only separate blocks for the reader; left in, they would shift the digit pairs
    // behind them.
    std::erase(text, ' ');
    std::vector<uint8_t> bytes;
    // Takes two digits at a time, so "2b7e" gives 0x2b and 0x7e; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Takes at most 16 bytes of hex, as the copy does not check the block's size; shorter input leaves
// zeros at the end.
AesBlock Block(const std::string& hex) {
    AesBlock block{};
    const auto bytes = Hex(hex);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// Four blocks, 64 bytes in all; the CBC, OFB and CFB vectors need several blocks to show that the
// chaining is right.
const std::string kPlain =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
const std::string kIv = "000102030405060708090a0b0c0d0e0f";
const std::string kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string kKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
const std::string kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// Runs one whole mode run over the input in pieces of the given sizes (cycled).
uint32_t RunMode(bool encrypt, uint32_t mode, uint32_t padding, const std::vector<uint8_t>& key, const AesBlock* iv,
             const std::vector<uint8_t>& input, std::vector<uint8_t>& output, std::vector<size_t> pieces = {7, 16, 1, 23}) {
    BlockCipherModeContext context;
    InitBlockCipherMode(mode, padding, iv, context);
    // OFB and CFB decrypt by running the forward cipher and XORing its output with the data, so
    // only ECB and CBC decryption need the inverse schedule.
    const bool decryptSchedule = !encrypt && (mode == kModeEcb || mode == kModeCbc);
    const uint32_t expanded = decryptSchedule ? ExpandAesDecryptKey(key, context.schedule)
                                              : ExpandAesEncryptKey(key, context.schedule);
    if (expanded != kCipherOk) return expanded;
    ResetBlockCipherMode(context);
    // Room beyond the input for padding; the surplus is cut off by the resize at the end. An
    // update that fails returns before that cut, so callers look at the output only after a run
    // that reached the final call.
    output.assign(input.size() + 32, 0);
    size_t written = 0;
    size_t at = 0;
    for (size_t i = 0; at < input.size(); ++i) {
        // For 64 bytes the default sizes give 7, 16, 1, 23, 7 and a last piece cut to 10. Block
        // borders thus fall inside pieces, and the context has to carry partial blocks from one
        // call to the next.
        const size_t n = std::min(pieces[i % pieces.size()], input.size() - at);
        const std::span<const uint8_t> piece(input.data() + at, n);
        // `written` is the running total over all calls: each call gets the free rest of the
        // output and is expected to add what it wrote.
        const std::span<uint8_t> out = std::span(output).subspan(written);
        const uint32_t status = encrypt ? BlockModeEncryptUpdate(context, piece, out, written)
                                        : BlockModeDecryptUpdate(context, piece, out, written);
        if (status != kCipherOk) return status;
        at += n;
    }
    const std::span<uint8_t> out = std::span(output).subspan(written);
    // With empty input the loop is skipped and this is the only cipher call, which is how the
    // empty cases are tested.
    const uint32_t status = encrypt ? BlockModeEncryptFinal(context, out, written) : BlockModeDecryptFinal(context, out, written);
    // Done whatever the final status is, so a test can also see how many bytes were kept after a
    // padding error.
    output.resize(written);
    return status;
}

}  // namespace

TEST(ReportCipher, AesBlocksMatchFips197) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Separate schedules, because encryption and decryption expand the same key differently.
        AesKeySchedule encrypt, decrypt;
        ASSERT_EQ(ExpandAesEncryptKey(Hex(c.key), encrypt), kCipherOk);
        ASSERT_EQ(ExpandAesDecryptKey(Hex(c.key), decrypt), kCipherOk);
        // keyWords counts 32-bit words: 4, 6 or 8 for keys of 16, 24 or 32 bytes.
        EXPECT_EQ(encrypt.keyWords * 4, int(Hex(c.key).size()));
        AesBlock block = Block(c.plain);
        EncryptAesBlock(encrypt, block);
        EXPECT_EQ(block, Block(c.cipher));
        // Works in place on the ciphertext left by the encryption above, so the block should
        // return to the plain text.
        DecryptAesBlock(decrypt, block);
        EXPECT_EQ(block, Block(c.plain));
    }
}

TEST(ReportCipher, BlockModesMatchSp80038a) {
    struct Case {
        const char* name;
        uint32_t mode;
        const std::string* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"ECB-AES128", kModeEcb, &kKey128,
         "3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf 43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4"},
        {"ECB-AES192", kModeEcb, &kKey192,
         "bd334f1d6e45f25ff712a214571fa5cc 974104846d0ad3ad7734ecb3ecee4eef ef7afd2270e2e60adce0ba2face6444e 9a4b41ba738d6c72fb16691603c18e0e"},
        {"ECB-AES256", kModeEcb, &kKey256,
         "f3eed1bdb5d2a03c064b5a7e3db181f8 591ccb10d410ed26dc5ba74a31362870 b6ed21b99ca6f4f9f153e7b1beafed1d 23304b7a39f9f3ff067d8d8f9e24ecc7"},
        {"CBC-AES128", kModeCbc, &kKey128,
         "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2 73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
        {"CBC-AES192", kModeCbc, &kKey192,
         "4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a 571b242012fb7ae07fa9baac3df102e0 08b0e27988598881d920a9e64f5615cd"},
        {"CBC-AES256", kModeCbc, &kKey256,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d 39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
        {"OFB-AES128", kModeOfb, &kKey128,
         "3b3fd92eb72dad20333449f8e83cfb4a 7789508d16918f03f53c52dac54ed825 9740051e9c5fecf64344f7a82260edcc 304c6528f659c77866a510d9c1d6ae5e"},
        {"OFB-AES256", kModeOfb, &kKey256,
         "dc7e84bfda79164b7ecd8486985d3860 4febdc6740d20b3ac88f6ad82a4fb08d 71ab47a086e86eedf39d1c5bba97c408 0126141d67f37be8538f5a8be740e484"},
        {"CFB128-AES128", kModeCfb, &kKey128,
         "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b 26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6"},
        {"CFB128-AES256", kModeCfb, &kKey256,
         "dc7e84bfda79164b7ecd8486985d3860 39ffed143b28b1c832113c6331e5407b df10132415e54b92a13ed0a8267ae2f9 75a385741ab9cef82031623d55b1e471"},
    };
    const AesBlock iv = Block(kIv);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        // The IV is passed for ECB as well; its vectors match only if the mode leaves it out.
        // Without padding the output has exactly the input's 64 bytes.
        ASSERT_EQ(RunMode(true, c.mode, kPaddingNone, Hex(*c.key), &iv, Hex(kPlain), out), kCipherOk);
        EXPECT_EQ(out, Hex(c.cipher));
        // Decrypts the published cipher text, not the output of the step before, so the two
        // directions are checked independently.
        ASSERT_EQ(RunMode(false, c.mode, kPaddingNone, Hex(*c.key), &iv, Hex(c.cipher), out), kCipherOk);
        EXPECT_EQ(out, Hex(kPlain));
    }
    // The stream modes also end inside a block: 20 bytes give the first 20 cipher bytes.
    for (uint32_t mode : {kModeOfb, kModeCfb}) {
        std::vector<uint8_t> out;
        const auto plain = Hex(kPlain.substr(0, 40 + 1));  // 20 bytes (the blank in the text aside)
        // PKCS#7 is asked for on purpose: the stream modes must not pad, so 20 bytes stay 20,
        // where a block mode would give 32.
        ASSERT_EQ(RunMode(true, mode, kPaddingPkcs7, Hex(kKey128), &iv, plain, out), kCipherOk);
        ASSERT_EQ(out.size(), 20u);
        std::vector<uint8_t> back;
        ASSERT_EQ(RunMode(false, mode, kPaddingPkcs7, Hex(kKey128), &iv, out, back), kCipherOk);
        EXPECT_EQ(back, plain);
    }
}

TEST(ReportCipher, StatusCodes) {
    const AesBlock iv{};
    std::vector<uint8_t> out;
    // Keys of other lengths, from both expansions.
    for (size_t n : {0u, 15u, 17u}) {
        // A new schedule for each length, so the zero keyWords below cannot be left over from an
        // earlier key; a refused key must not leave a usable word count.
        AesKeySchedule schedule;
        EXPECT_EQ(ExpandAesEncryptKey(std::vector<uint8_t>(n, 1), schedule), kCipherBadKeyLength) << n;
        EXPECT_EQ(ExpandAesDecryptKey(std::vector<uint8_t>(n, 1), schedule), kCipherBadKeyLength) << n;
        EXPECT_EQ(schedule.keyWords, 0);
    }
    // No padding: nothing pending finishes empty; 1 to 15 pending bytes cannot finish.
    EXPECT_EQ(RunMode(true, kModeEcb, kPaddingNone, Hex(kKey128), &iv, {}, out), kCipherOk);
    // The 32 spare bytes RunMode allocates are cut to nothing, as no block was written.
    EXPECT_TRUE(out.empty());
    // 17 bytes are one whole block and one pending byte; the updates succeed and the final call
    // reports the rest.
    EXPECT_EQ(RunMode(true, kModeCbc, kPaddingNone, Hex(kKey128), &iv, std::vector<uint8_t>(17, 2), out), kCipherNotWholeBlocks);
    // Unknown mode or padding kind.
    EXPECT_EQ(RunMode(true, 5, kPaddingPkcs7, Hex(kKey128), &iv, std::vector<uint8_t>(3, 2), out), kCipherUnsupported);
    // Three bytes never fill a block, so the refusal has to come without any block having been
    // processed.
    EXPECT_EQ(RunMode(true, kModeEcb, 3, Hex(kKey128), &iv, std::vector<uint8_t>(3, 2), out), kCipherUnsupported);
    // Block decryption that ends inside a block; nothing at all succeeds empty.
    EXPECT_EQ(RunMode(false, kModeEcb, kPaddingPkcs7, Hex(kKey128), &iv, std::vector<uint8_t>(20, 2), out), kCipherIncompleteBlock);
    // Accepted even though PKCS#7 encryption never yields empty output: the padding of nothing is
    // a whole block of 16 bytes.
    EXPECT_EQ(RunMode(false, kModeCbc, kPaddingPkcs7, Hex(kKey128), &iv, {}, out), kCipherOk);
    EXPECT_TRUE(out.empty());

    // The same buffer for input and output is refused once a whole block would be written, in every mode.
    for (uint32_t mode : {kModeEcb, kModeCbc, kModeOfb, kModeCfb}) {
        // Calls the layer directly, since RunMode always writes to a vector apart from its input.
        BlockCipherModeContext context;
        InitBlockCipherMode(mode, kPaddingPkcs7, &iv, context);
        ASSERT_EQ(ExpandAesEncryptKey(Hex(kKey128), context.schedule), kCipherOk);
        ResetBlockCipherMode(context);
        std::vector<uint8_t> buffer(32, 7);
        size_t written = 0;
        // Eight bytes complete no block, so nothing would be written and the shared buffer is
        // still accepted.
        EXPECT_EQ(BlockModeEncryptUpdate(context, std::span(buffer).first(8), buffer, written), kCipherOk) << mode;
        // 8 pending and 16 new bytes hold a whole block, which would be written over the input;
        // the call is refused and `written` stays 0.
        EXPECT_EQ(BlockModeEncryptUpdate(context, std::span(buffer).first(16), buffer, written), kCipherUnsupported) << mode;
        EXPECT_EQ(written, 0u);
    }
}

// PKCS#7 fills up with N bytes of value N, N from 1 to 16. The cases cover a short pad, a full
// block of padding, values on both sides of the range, and a pad whose bytes disagree.
TEST(ReportCipher, Pkcs7PaddingIsCheckedOnDecryption) {
    // Each last plain block, encrypted without padding, then decrypted with PKCS#7.
    struct Case {
        const char* name;
        std::vector<uint8_t> last;
        uint32_t status;
        size_t kept;
    };
    // Thirteen letters followed by 3, 3, 3: the valid model from which the broken case is made.
    std::vector<uint8_t> goodThree(16, 'a');
    std::fill(goodThree.end() - 3, goodThree.end(), 3);
    std::vector<uint8_t> mixed = goodThree;
    // The block now ends in 3, 4, 3: the last byte announces three pad bytes, but the middle one
    // does not match.
    mixed[14] = 4;
    const Case cases[] = {
        {"three pad bytes", goodThree, kCipherOk, 13},
        {"a whole block of padding", std::vector<uint8_t>(16, 16), kCipherOk, 0},
        {"ends in 0x00", std::vector<uint8_t>(16, 0), kCipherBadPadding, 0},
        {"ends in 17", std::vector<uint8_t>(16, 17), kCipherBadPadding, 0},
        {"not all N", mixed, kCipherBadPadding, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> cipher, plain;
        // Each case is exactly 16 bytes, so encryption without padding passes the chosen last
        // bytes on unchanged to the decryption under test. ECB needs no IV, hence the null
        // pointer.
        ASSERT_EQ(RunMode(true, kModeEcb, kPaddingNone, Hex(kKey128), nullptr, c.last, cipher), kCipherOk);
        EXPECT_EQ(RunMode(false, kModeEcb, kPaddingPkcs7, Hex(kKey128), nullptr, cipher, plain), c.status);
        // A good pad leaves 16 - N bytes, 13 for N = 3; after a bad one nothing of the block is
        // handed out.
        EXPECT_EQ(plain.size(), c.kept);
    }
}

TEST(ReportCipher, TelemetryWrappersPadToWholeBlocks) {
    const auto key = Bytes("0123456789abcdef");
    struct Case {
        size_t plain;
        size_t cipher;
    };
    // The encrypted size is (n / 16 + 1) * 16 in whole numbers: 15 gives 16, 16 gives 32 because a
    // full pad block is added, and 100 gives 7 * 16 = 112.
    for (const Case c : {Case{0, 16}, Case{15, 16}, Case{16, 32}, Case{100, 112}}) {
        SCOPED_TRACE(c.plain);
        const std::vector<uint8_t> plain(c.plain, 'x');
        std::vector<uint8_t> cipher, back;
        ASSERT_EQ(EncryptTelemetryBuffer(plain, cipher, key), 0);
        EXPECT_EQ(cipher.size(), c.cipher);
        ASSERT_EQ(DecryptTelemetryBuffer(cipher, back, key), 0);
        EXPECT_EQ(back, plain);
    }
    // An empty report still encrypts to one block. Its 16 bytes are five groups of three and one
    // byte over: 20 characters, then two more and "==", 24 in all.
    std::vector<uint8_t> cipher;
    ASSERT_EQ(EncryptTelemetryBuffer({}, cipher, key), 0);
    const std::string text = Base64Encode(cipher);
    EXPECT_EQ(text.size(), 24u);
    EXPECT_TRUE(text.ends_with("=="));
    // No key, a short key, or a wrong key (caught by the padding check) fail.
    EXPECT_EQ(EncryptTelemetryBuffer(Bytes("x"), cipher, {}), -1);
    EXPECT_EQ(EncryptTelemetryBuffer(Bytes("x"), cipher, Bytes("short")), -1);
    ASSERT_EQ(EncryptTelemetryBuffer(Bytes("secret report"), cipher, key), 0);
    std::vector<uint8_t> back;
    int wrongKeyFailures = 0;
    // Tries eight wrong keys, each one letter from 'A' to 'H' repeated 16 times, and counts the
    // refusals.
    for (char k = 'A'; k < 'A' + 8; ++k) wrongKeyFailures += DecryptTelemetryBuffer(cipher, back, std::vector<uint8_t>(16, uint8_t(k))) == -1;
    // A last byte of 0x01 is already a valid pad, and a wrong key produces it about once in 256
    // tries; demanding eight failures out of eight would claim more than padding can promise.
    EXPECT_GE(wrongKeyFailures, 6);  // a wrong key may by chance end in a valid pad byte
}

TEST(ReportCipher, Base64) {
    struct Case {
        const char* plain;
        const char* text;
    };
    // Covers inputs with one, two and no bytes over a multiple of three, and bytes with high bits
    // set, which reach the '/' of the alphabet.
    for (const Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foobar", "Zm9vYmFy"},
                         Case{"\xff\xfe\xfd", "//79"}}) {
        EXPECT_EQ(Base64Encode(Bytes(c.plain)), c.text);
        EXPECT_EQ(Base64Decode(c.text), Bytes(c.plain));
    }
    // Decoding stops at a line break, a blank or a pad character; a lone last character gives nothing.
    EXPECT_EQ(Base64Decode("Zm9v\nYmFy"), Bytes("foo"));
    EXPECT_EQ(Base64Decode("Zm9v YmFy"), Bytes("foo"));
    EXPECT_EQ(Base64Decode("QQ=="), Bytes("A"));
    // The single 'Y' carries only 6 bits, too few for a byte, so it is dropped.
    EXPECT_EQ(Base64Decode("Zm9vY"), Bytes("foo"));
    // The three characters before the pad hold 18 bits, enough for two bytes; the valid text
    // behind the pad is not read.
    EXPECT_EQ(Base64Decode("Zm9=vYmFy"), Bytes("fo"));
}
