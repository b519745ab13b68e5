/*
 * Reads a box's size and type, settles which form of the size applies and checks it against the
 * head and the space left.
 */
#include "IsoBoxHead.h"

std::optional<IsoBoxHead> ReadIsoBoxHead(ByteReader& reader, uint64_t available) {
    const auto size32 = reader.U32();
    const auto type = reader.TakeText(4);
    if (!size32 || !type) return std::nullopt;
    IsoBoxHead head{*type, 8, 0};
    uint64_t size = *size32;
    if (size == 1) {
        const auto size64 = reader.U64();
        if (!size64) return std::nullopt;
        size = *size64;
        head.headSize = 16;
    } else if (size == 0) {
        size = available;
    }
    // Keeps the subtraction below from wrapping: a size of 4 under a head of 8 is refused.
    if (size < head.headSize || size > available) return std::nullopt;
    head.bodySize = size - head.headSize;
    return head;
}
