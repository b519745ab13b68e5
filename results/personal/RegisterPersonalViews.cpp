#include "RegisterPersonalViews.h"

#include "NSRecoryCallLogView.h"
#include "NSRecoryContactView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterPersonalViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::CallLog, [](qint64) { return std::make_unique<NSRecoryCallLogView>(); });
    factory.Register(RecoryDataType::Contact, [](qint64) { return std::make_unique<NSRecoryContactView>(); });
}
