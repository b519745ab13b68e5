/*
 * Ties each personal-data kind to a lambda that builds its view on request, so registering creates
 * no view. Each lambda ignores its qint64 argument and returns a new, parentless view owned by the
 * caller's unique_ptr.
 */
#include "RegisterPersonalViews.h"

#include "NSRecoryBookmarksView.h"
#include "NSRecoryCalendarView.h"
#include "NSRecoryCallLogView.h"
#include "NSRecoryContactView.h"
#include "NSRecoryMemoView.h"
#include "NSRecoryRemindersView.h"
#include "RecoryDataType.h"
#include "RecoryViewFactory.h"

void RegisterPersonalViews(RecoryViewFactory& factory) {
    factory.Register(RecoryDataType::CallLog, [](qint64) { return std::make_unique<NSRecoryCallLogView>(); });
    factory.Register(RecoryDataType::Contact, [](qint64) { return std::make_unique<NSRecoryContactView>(); });
    factory.Register(RecoryDataType::Bookmarks, [](qint64) { return std::make_unique<NSRecoryBookmarksView>(); });
    // The names cross here and in the next line: NSRecoryMemoView passes Reminders to its base and
    // NSRecoryRemindersView passes Memo. Matching them by name would open the wrong table.
    factory.Register(RecoryDataType::Reminders, [](qint64) { return std::make_unique<NSRecoryMemoView>(); });
    factory.Register(RecoryDataType::Memo, [](qint64) { return std::make_unique<NSRecoryRemindersView>(); });
    factory.Register(RecoryDataType::Calendar, [](qint64) { return std::make_unique<NSRecoryCalendarView>(); });
}
