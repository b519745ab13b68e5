// NSRecoryCalendarView: the calendar view (kind 11): a table of events (tick, title, location,
// start, end) and beside it the title and notes of the event last clicked. Searched by title
// and notes; saved as one CSV file. A click on the header box keeps ticked events that the
// filter or search hides (and unticks everything when it turns off). Main thread only; the
// export runs on the save thread.
#pragma once

#include "CalendarColumns.h"
#include "TitleContentView.h"

class NSRecoryCalendarView : public TitleContentView<CalendarColumns> {
    Q_OBJECT
public:
    explicit NSRecoryCalendarView(QObject* parent = nullptr);
};
