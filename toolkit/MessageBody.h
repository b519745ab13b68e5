// MessageBody: the memory of a message body a media helper channel receives. Large bodies (the
// pictures and frames the helpers send) are kept when freed and handed out again for the next of a
// like size: the first touch of a page costs more than the copy into it, and a photo grid or a
// playing video receives one such body after another. At most kKept bodies, kKeptBytes in all,
// are kept. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace MessageBody {
constexpr size_t kLarge = size_t(128) << 10;  // smaller bodies come and go with the allocator
constexpr size_t kKept = 8;
constexpr size_t kKeptBytes = size_t(32) << 20;

// Gives a body back (kept or freed); for the owner that took it out of an Owner, such as an
// image's cleanup.
void Release(void* body);
struct Free {
    void operator()(uint8_t* body) const { Release(body); }
};
using Owner = std::unique_ptr<uint8_t[], Free>;
// `size` bytes (at least 1), not cleared; null when they cannot be had.
Owner Allocate(size_t size);
// The bytes kept now (for tests).
size_t KeptBytes();
}  // namespace MessageBody
