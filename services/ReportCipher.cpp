/*
 * Encrypts and decrypts byte streams by running single AES blocks through OpenSSL and doing
 * chaining, buffering and padding itself. A context is set up by storing mode and padding,
 * expanding a key into its schedule and resetting it; then come any number of updates and one
 * final call. Updates emit whole blocks and park the rest in the pending block, which the final
 * call pads, unpads or masks with keystream. The telemetry wrappers run that whole sequence for
 * one buffer.
 */
#include "ReportCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace {

// Picks the AES variant by key length in bytes; the null for other lengths becomes
// kCipherBadKeyLength in ExpandKey.
const EVP_CIPHER* EcbCipher(size_t keyLength) {
    switch (keyLength) {
        case 16: return EVP_aes_128_ecb();
        case 24: return EVP_aes_192_ecb();
        case 32: return EVP_aes_256_ecb();
        default: return nullptr;
    }
}

// The schedule is written only after OpenSSL has accepted the key, so a failure leaves its earlier
// contents in place. The shared_ptr owns the OpenSSL context: copies of a schedule share it, and
// the last one frees it.
uint32_t ExpandKey(std::span<const uint8_t> key, AesKeySchedule& schedule, bool decrypt) {
    const EVP_CIPHER* cipher = EcbCipher(key.size());
    if (!cipher) return kCipherBadKeyLength;
    std::shared_ptr<void> context(EVP_CIPHER_CTX_new(), [](void* c) { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(c)); });
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(context.get());
    if (!ctx || EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, decrypt ? 0 : 1) != 1) return kCipherUnsupported;
    // Padding is done in this layer. With OpenSSL's own padding on, a decrypting update would hold
    // the block back and report length 0, and RunBlock would then leave the block unchanged.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    schedule.keyWords = int(key.size() / 4);
    schedule.decrypt = decrypt;
    schedule.cipher = std::move(context);
    return kCipherOk;
}

// One block through the schedule's own direction; a schedule without a cipher leaves it as it is.
void RunBlock(const AesKeySchedule& schedule, AesBlock& block) {
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(schedule.cipher.get());
    if (!ctx) return;
    // The result goes to a separate block and replaces the input only if exactly 16 bytes came
    // out.
    AesBlock out{};
    int length = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &length, block.data(), int(block.size())) == 1 && length == int(kAesBlockSize))
        block = out;
}

void Xor(AesBlock& block, const AesBlock& with) {
    for (size_t i = 0; i < kAesBlockSize; ++i) block[i] ^= with[i];
}

// Compares half-open ranges, so buffers that merely touch do not overlap. RunUpdate needs them
// apart because output can run ahead of input: with 5 bytes pending, the first round reads 11
// bytes but writes 16.
bool Overlap(std::span<const uint8_t> a, std::span<uint8_t> b) {
    if (a.empty() || b.empty()) return false;
    const auto* a0 = a.data();
    const auto* b0 = b.data();
    return a0 < b0 + b.size() && b0 < a0 + a.size();
}

// Relies on the mode constants being consecutive; the mode 0 of a context not yet initialised is
// refused.
bool KnownMode(uint32_t mode) { return mode >= kModeEcb && mode <= kModeCfb; }

// Encrypts one block in place and leaves in the chain what the next block needs: the cipher block
// for CBC and CFB, the keystream block for OFB. ECB does not touch the chain.
void EncryptOne(BlockCipherModeContext& c, AesBlock& block) {
    switch (c.mode) {
        case kModeEcb: EncryptAesBlock(c.schedule, block); break;
        case kModeCbc:
            Xor(block, c.chain);
            EncryptAesBlock(c.schedule, block);
            c.chain = block;
            break;
        case kModeOfb:
            EncryptAesBlock(c.schedule, c.chain);
            Xor(block, c.chain);
            break;
        case kModeCfb:
            EncryptAesBlock(c.schedule, c.chain);
            Xor(c.chain, block);
            block = c.chain;
            break;
    }
}

void DecryptOne(BlockCipherModeContext& c, AesBlock& block) {
    // Copied first because the block is overwritten in place, while CBC and CFB chain on the
    // cipher block as it came in.
    const AesBlock cipherBlock = block;
    switch (c.mode) {
        case kModeEcb: DecryptAesBlock(c.schedule, block); break;
        case kModeCbc:
            DecryptAesBlock(c.schedule, block);
            Xor(block, c.chain);
            c.chain = cipherBlock;
            break;
        case kModeOfb:
            // OFB and CFB produce their keystream by encrypting, even here, so their context needs
            // a schedule from ExpandAesEncryptKey. With a decrypting one EncryptAesBlock does
            // nothing.
            EncryptAesBlock(c.schedule, c.chain);
            Xor(block, c.chain);
            break;
        case kModeCfb: {
            AesBlock stream = c.chain;
            EncryptAesBlock(c.schedule, stream);
            Xor(block, stream);
            c.chain = cipherBlock;
            break;
        }
    }
}

// The shared walk of both updates: completes the pending block, runs every whole block that is
// not held back, and keeps `hold` bytes of the input's end as the new pending block.
template <class Step>
uint32_t RunUpdate(BlockCipherModeContext& c, std::span<const uint8_t> input, std::span<uint8_t> output,
                   size_t& written, size_t hold, Step step) {
    // Encryption example: 5 pending and 30 new bytes make 35, hold is 3 and total 32. The first
    // round takes 11 bytes, the second 16, and the last 3 become pending.
    const size_t total = c.pendingCount + input.size() - hold;  // a whole number of blocks
    // Checked before anything is changed, so a refused call leaves context and output as they
    // were.
    if (Overlap(input, output) || output.size() < total) return kCipherUnsupported;
    size_t in = 0;
    size_t out = 0;
    while (out < total) {
        // Only the first round can find pending bytes. When decryption has held back a full block,
        // take is 0 and that block runs without reading input.
        const size_t take = kAesBlockSize - c.pendingCount;
        std::copy_n(input.begin() + std::ptrdiff_t(in), take, c.pending.begin() + c.pendingCount);
        in += take;
        c.pendingCount = 0;
        AesBlock block = c.pending;
        step(c, block);
        std::copy(block.begin(), block.end(), output.begin() + std::ptrdiff_t(out));
        out += kAesBlockSize;
    }
    std::copy(input.begin() + std::ptrdiff_t(in), input.end(), c.pending.begin() + c.pendingCount);
    c.pendingCount += uint32_t(input.size() - in);
    written += total;
    return kCipherOk;
}

// OFB and CFB end with the keystream over the pending bytes, whatever their number.
uint32_t StreamFinal(BlockCipherModeContext& c, std::span<uint8_t> output, size_t& written, bool encrypt) {
    if (output.size() < c.pendingCount) return kCipherUnsupported;
    // Works on a copy of the chain, because the register must be encrypted once more to get the
    // keystream. Only as many bytes as are pending are written, so the output is as long as the
    // input.
    AesBlock stream = c.chain;
    EncryptAesBlock(c.schedule, stream);
    for (uint32_t i = 0; i < c.pendingCount; ++i) output[i] = c.pending[i] ^ stream[i];
    // In CFB the next register holds cipher bytes, so when encrypting they replace the keystream
    // bytes just used.
    if (encrypt && c.mode == kModeCfb)
        for (uint32_t i = 0; i < c.pendingCount; ++i) stream[i] = output[i];
    c.chain = stream;
    written += c.pendingCount;
    return kCipherOk;
}

uint32_t BlockModeDecryptFinalBlock(BlockCipherModeContext& c, std::span<uint8_t> output, size_t& written) {
    // Decrypting updates hold back at least one byte of any input, so an empty pending block means
    // that no data came; this succeeds with nothing written, even with PKCS#7.
    if (c.pendingCount == 0) return kCipherOk;
    if (c.pendingCount != kAesBlockSize) return kCipherIncompleteBlock;
    if (c.padding != kPaddingNone && c.padding != kPaddingPkcs7) return kCipherUnsupported;
    AesBlock block = c.pending;
    DecryptOne(c, block);
    size_t keep = kAesBlockSize;
    if (c.padding == kPaddingPkcs7) {
        // The last byte gives the pad length and every pad byte must repeat it: a 4 requires bytes
        // 12 to 15 to be 4 and keeps 12 bytes. A 16 marks a block of pure padding and keeps none.
        const uint8_t n = block[kAesBlockSize - 1];
        if (n < 1 || n > kAesBlockSize) return kCipherBadPadding;
        for (size_t i = kAesBlockSize - n; i < kAesBlockSize; ++i)
            if (block[i] != n) return kCipherBadPadding;
        keep -= n;
    }
    if (output.size() < keep) return kCipherUnsupported;
    std::copy_n(block.begin(), keep, output.begin());
    c.pendingCount = 0;
    written += keep;
    return kCipherOk;
}

const AesBlock kWrapperIv{'R', 'e', 'c', 'o', 'r', 'y', '-', 'r', 'e', 'p', 'o', 'r', 't', '-', 'i', 'v'};

}  // namespace

uint32_t ExpandAesEncryptKey(std::span<const uint8_t> key, AesKeySchedule& schedule) {
    return ExpandKey(key, schedule, false);
}

uint32_t ExpandAesDecryptKey(std::span<const uint8_t> key, AesKeySchedule& schedule) {
    return ExpandKey(key, schedule, true);
}

// Does nothing, and reports nothing, when the schedule was expanded for decryption;
// DecryptAesBlock mirrors this.
void EncryptAesBlock(const AesKeySchedule& schedule, AesBlock& block) {
    if (!schedule.decrypt) RunBlock(schedule, block);
}

void DecryptAesBlock(const AesKeySchedule& schedule, AesBlock& block) {
    if (schedule.decrypt) RunBlock(schedule, block);
}

// Chain, pending count and schedule are not touched here, so ResetBlockCipherMode has to follow
// before the first update.
void InitBlockCipherMode(uint32_t mode, uint32_t padding, const AesBlock* iv, BlockCipherModeContext& context) {
    context.mode = mode;
    context.padding = padding;
    context.iv = iv ? *iv : AesBlock{};
}

// Leaves mode, padding, IV and key schedule alone, so the same key can start another message.
uint32_t ResetBlockCipherMode(BlockCipherModeContext& context) {
    context.pendingCount = 0;
    if (context.mode != kModeEcb) context.chain = context.iv;
    return kCipherOk;
}

uint32_t BlockModeEncryptUpdate(BlockCipherModeContext& context, std::span<const uint8_t> input,
                                std::span<uint8_t> output, size_t& written) {
    if (!KnownMode(context.mode)) return kCipherUnsupported;
    const size_t total = context.pendingCount + input.size();
    // Less than a block in all: the bytes are only collected, nothing is written and `written`
    // stays as it was.
    if (total < kAesBlockSize) {
        std::copy(input.begin(), input.end(), context.pending.begin() + context.pendingCount);
        context.pendingCount = uint32_t(total);
        return kCipherOk;
    }
    return RunUpdate(context, input, output, written, total % kAesBlockSize, EncryptOne);
}

uint32_t BlockModeEncryptFinal(BlockCipherModeContext& context, std::span<uint8_t> output, size_t& written) {
    switch (context.mode) {
        case kModeEcb:
        case kModeCbc: {
            AesBlock block = context.pending;
            const uint32_t pad = PadBlockPkcs7(block, context.pendingCount, context.padding);
            // Status codes start at 0x1001 and pad lengths end at 16, so one return value carries
            // both. A pad of 0 means no padding was asked for and nothing is pending.
            if (pad > kAesBlockSize) return pad;
            if (pad == 0) return kCipherOk;
            if (output.size() < kAesBlockSize) return kCipherUnsupported;
            EncryptOne(context, block);
            std::copy(block.begin(), block.end(), output.begin());
            context.pendingCount = 0;
            written += kAesBlockSize;
            return kCipherOk;
        }
        case kModeOfb:
        case kModeCfb: return StreamFinal(context, output, written, true);
        default: return kCipherUnsupported;
    }
}

uint32_t BlockModeDecryptUpdate(BlockCipherModeContext& context, std::span<const uint8_t> input,
                                std::span<uint8_t> output, size_t& written) {
    if (!KnownMode(context.mode)) return kCipherUnsupported;
    const size_t total = context.pendingCount + input.size();
    // Unlike encryption, exactly 16 bytes are kept too, since they may be the last block, whose
    // padding only the final call removes. 16 pending and 20 new bytes make 36: 32 are written and
    // 4 stay.
    if (total <= kAesBlockSize) {
        std::copy(input.begin(), input.end(), context.pending.begin() + context.pendingCount);
        context.pendingCount = uint32_t(total);
        return kCipherOk;
    }
    // The last 1 to 16 bytes stay pending, so that the final call sees the last whole block.
    const size_t hold = total % kAesBlockSize == 0 ? kAesBlockSize : total % kAesBlockSize;
    return RunUpdate(context, input, output, written, hold, DecryptOne);
}

uint32_t BlockModeDecryptFinal(BlockCipherModeContext& context, std::span<uint8_t> output, size_t& written) {
    switch (context.mode) {
        case kModeEcb:
        case kModeCbc: return BlockModeDecryptFinalBlock(context, output, written);
        case kModeOfb:
        case kModeCfb: return StreamFinal(context, output, written, false);
        default: return kCipherUnsupported;
    }
}

uint32_t PadBlockPkcs7(AesBlock& block, uint32_t used, uint32_t padding) {
    if (padding == kPaddingNone) return used == 0 ? 0 : kCipherNotWholeBlocks;
    if (padding != kPaddingPkcs7 || used >= kAesBlockSize) return kCipherUnsupported;
    // A block with 5 used bytes gets eleven bytes of value 11. With none used the pad is a whole
    // block of 16, so that decryption finds padding to remove even after input of whole blocks.
    const uint32_t pad = uint32_t(kAesBlockSize) - used;
    std::fill(block.begin() + used, block.end(), uint8_t(pad));
    return pad;
}

int EncryptTelemetryBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output, std::span<const uint8_t> key) {
    output.clear();
    // The length is checked here because ExpandKey would accept 24 and 32 bytes as well.
    if (key.size() != 16) return -1;
    BlockCipherModeContext context;
    InitBlockCipherMode(kModeEcb, kPaddingPkcs7, &kWrapperIv, context);
    if (ExpandAesEncryptKey(key, context.schedule) != kCipherOk) return -1;
    ResetBlockCipherMode(context);
    // Padding adds 1 to 16 bytes, so this is the largest possible result: 32 bytes of input give
    // 48, while 5 give 16 and the resize below trims the rest.
    std::vector<uint8_t> buffer(input.size() + kAesBlockSize);
    size_t written = 0;
    // The final call writes at the start of the span it gets, so it receives the part behind the
    // update's blocks; || guarantees that the update has set `written` first.
    if (BlockModeEncryptUpdate(context, input, buffer, written) != kCipherOk ||
        BlockModeEncryptFinal(context, std::span(buffer).subspan(written), written) != kCipherOk)
        return -1;
    buffer.resize(written);
    output = std::move(buffer);
    return 0;
}

int DecryptTelemetryBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output, std::span<const uint8_t> key) {
    output.clear();
    if (key.size() != 16) return -1;
    BlockCipherModeContext context;
    InitBlockCipherMode(kModeEcb, kPaddingPkcs7, &kWrapperIv, context);
    if (ExpandAesDecryptKey(key, context.schedule) != kCipherOk) return -1;
    ResetBlockCipherMode(context);
    // Valid padding takes at least one byte, so the plain text is always shorter than a non-empty
    // input and fits.
    std::vector<uint8_t> buffer(input.size() + 2);
    size_t written = 0;
    // Decrypted bytes stay in the local buffer until the final call has succeeded. An input of 20
    // bytes decrypts one block, then fails as incomplete, and the caller gets -1 with an empty
    // output.
    if (BlockModeDecryptUpdate(context, input, buffer, written) != kCipherOk ||
        BlockModeDecryptFinal(context, std::span(buffer).subspan(written), written) != kCipherOk)
        return -1;
    buffer.resize(written);
    output = std::move(buffer);
    return 0;
}
