// ReportCipher: the small cipher library of the usage reports: the AES block cipher (16-, 24- and
// 32-byte keys, over OpenSSL), a block-mode layer (ECB, CBC, OFB, 128-bit CFB; no padding or
// PKCS#7) driven by update/final calls that answer with status codes, and the two buffer
// wrappers fixed to AES-128 ECB with PKCS#7 that the reports use. Plain functions on
// caller-owned values; a context serves one run on one thread; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Status codes of the operations below.
constexpr uint32_t kCipherOk = 0;
constexpr uint32_t kCipherUnsupported = 0x1001;       // mode/padding unknown, or input and output overlap
constexpr uint32_t kCipherBadKeyLength = 0x1002;      // key not 16, 24 or 32 bytes
constexpr uint32_t kCipherBadPadding = 0x1003;        // PKCS#7 padding of the last block is not valid
constexpr uint32_t kCipherNotWholeBlocks = 0x1004;    // no padding and bytes left over
constexpr uint32_t kCipherIncompleteBlock = 0x1005;   // ECB/CBC decryption ends inside a block

constexpr uint32_t kModeEcb = 1;
constexpr uint32_t kModeCbc = 2;
constexpr uint32_t kModeOfb = 3;
constexpr uint32_t kModeCfb = 4;
constexpr uint32_t kPaddingNone = 1;
constexpr uint32_t kPaddingPkcs7 = 2;

constexpr size_t kAesBlockSize = 16;
using AesBlock = std::array<uint8_t, kAesBlockSize>;

// The expanded key of one direction (an OpenSSL AES-ECB context without padding).
struct AesKeySchedule {
    int keyWords = 0;  // 4, 6 or 8: key length / 4
    bool decrypt = false;
    std::shared_ptr<void> cipher;  // EVP_CIPHER_CTX
};

struct BlockCipherModeContext {
    uint32_t mode = 0;
    uint32_t padding = 0;
    AesBlock iv{};
    AesBlock chain{};    // previous cipher block (CBC) or feedback register (OFB, CFB)
    AesBlock pending{};  // bytes that did not yet make a whole block
    uint32_t pendingCount = 0;
    AesKeySchedule schedule;
};

uint32_t ExpandAesEncryptKey(std::span<const uint8_t> key, AesKeySchedule& schedule);
uint32_t ExpandAesDecryptKey(std::span<const uint8_t> key, AesKeySchedule& schedule);
// One block in place, with a schedule of the matching direction.
void EncryptAesBlock(const AesKeySchedule& schedule, AesBlock& block);
void DecryptAesBlock(const AesKeySchedule& schedule, AesBlock& block);

// Stores mode, padding and IV (none: 16 zero bytes); validates nothing.
void InitBlockCipherMode(uint32_t mode, uint32_t padding, const AesBlock* iv, BlockCipherModeContext& context);
// Pending count to 0 and, unless ECB, the IV into the chaining block.
uint32_t ResetBlockCipherMode(BlockCipherModeContext& context);

// Each call writes at the start of `output` and adds what it wrote to `written`; an output without
// room for the whole blocks of the call is refused as kCipherUnsupported.
uint32_t BlockModeEncryptUpdate(BlockCipherModeContext& context, std::span<const uint8_t> input,
                                std::span<uint8_t> output, size_t& written);
uint32_t BlockModeEncryptFinal(BlockCipherModeContext& context, std::span<uint8_t> output, size_t& written);
uint32_t BlockModeDecryptUpdate(BlockCipherModeContext& context, std::span<const uint8_t> input,
                                std::span<uint8_t> output, size_t& written);
uint32_t BlockModeDecryptFinal(BlockCipherModeContext& context, std::span<uint8_t> output, size_t& written);

// Fills the block after `used` bytes; answers the pad length (1..16), 0 (nothing to write) or a
// status above 16.
uint32_t PadBlockPkcs7(AesBlock& block, uint32_t used, uint32_t padding);

// AES-128 ECB with PKCS#7 over the whole input with a 16-byte key: 0 and the result in `output`,
// or -1 on any failure (output then empty).
int EncryptTelemetryBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output, std::span<const uint8_t> key);
int DecryptTelemetryBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output, std::span<const uint8_t> key);
