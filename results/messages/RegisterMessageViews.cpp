/*
 * Ties the SMS kind to a maker that returns a new view per call.
 */
#include "RegisterMessageViews.h"

#include "NSRecorySMSView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterMessageViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::SMS, [](qint64) { return std::make_unique<NSRecorySMSView>(); });
}
