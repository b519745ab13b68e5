// NSRecoryMemoView: the reminders view (kind 9; the name is the design's, the records are
// reminders, NSMemoData): a table of reminders (tick, title, list, location, state, date) and
// beside it the title and notes of the reminder last clicked. Searched by title and notes;
// saved as one CSV file. Main thread only; the export runs on the save thread.
#pragma once

#include "ReminderColumns.h"
#include "TitleContentView.h"

class NSRecoryMemoView : public TitleContentView<ReminderColumns> {
    Q_OBJECT
public:
    explicit NSRecoryMemoView(QObject* parent = nullptr);
};
