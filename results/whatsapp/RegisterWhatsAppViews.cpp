/*
 * Ties the WhatsApp data type to a maker that builds a fresh view on each call.
 */
#include "RegisterWhatsAppViews.h"

#include "NSRecoryWhatsAppChatRecordView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterWhatsAppViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::WhatsApp, [](qint64) { return std::make_unique<NSRecoryWhatsAppChatRecordView>(); });
}
