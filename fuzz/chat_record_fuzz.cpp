// libFuzzer target of the WeChat chat record file reader: arbitrary bytes are walked as a chat
// record file by the message reader and by the contact reader, with the current time as limit.
#include "ChatRecordContact.h"
#include "ChatRecordMessage.h"
#include "TextHelpers.h"

#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizer sees any read past the image.
    const std::vector<uint8_t> image(data, data + size);
    const std::span<const uint8_t> file(image.data(), image.size());
    const int64_t now = CurrentUnixTime();
    size_t bytes = 0;
    CarveChatRecordMessages(file, now, nullptr, [&](ChatRecordMessage& m) { bytes += m.Message.size(); });

    CarveChatRecordContacts(file, now, nullptr, [&](ChatRecordContact& c) { bytes += c.sMembers.size(); });
    static volatile size_t sink;
    sink = bytes;  // keeps the work from being optimised away
    (void)sink;
    return 0;
}
