#include "RegisterWeChatViews.h"

#include "NSRecoryWXChatRecordView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterWeChatViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::WXChat, [](qint64) { return std::make_unique<NSRecoryWXChatRecordView>(); });
}
