// Session files and message texts of WeChat are outside input: the session reader and the
// content rules must take any bytes without reading outside them.
#include "ByteReader.h"
#include "CScanManager.h"
#include "CWxSession.h"
#include "WxChatMerge.h"
#include "WxMessageContent.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace {

// An engine without accounts: contacts are neither found nor added, so every contact block is
// parsed to its end and given up.
struct FuzzEngine {
    CScanManager engine{0x3000, "/nonexistent/", std::filesystem::temp_directory_path(), 10, nullptr, nullptr};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzEngine fuzz;
    CWxSession session(&fuzz.engine, 0);
    session.ParseFile({data, size}, true);
    ByteReader cursor({data, size});
    (void)session.ParseLastMessage(nullptr, cursor);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    WxMessageNode node;
    node.eType = GuessWxMessageType(text);
    BuildPlainContent(text, node);
    BuildLinkContent(text, node);
    (void)ExtractWxMessageKey(text);
    WxChatNode chat;
    auto copy = std::make_unique<WxMessageNode>();
    copy->lTime = 1;
    copy->sContent = node.sContent;
    chat.MessageList.PushBack(std::move(copy));
    (void)IsDuplicateWxMessage(node, chat);
    return 0;
}
