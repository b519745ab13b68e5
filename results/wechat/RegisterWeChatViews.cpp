/*
 * Stores a creator function under each of two data types; every call of a creator makes a new view
 * and ignores the number passed in.
 */
#include "RegisterWeChatViews.h"

#include "NSRecoryWXAddressBookView.h"
#include "NSRecoryWXChatRecordView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterWeChatViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::WXAddressBook, [](qint64) { return std::make_unique<NSRecoryWXAddressBookView>(); });
    factory.Register(RecoryDataType::WXChat, [](qint64) { return std::make_unique<NSRecoryWXChatRecordView>(); });
}
