// NSRecoryRemindersView: the notes view (kind 10; the name is the design's, the records are
// notes, NSRemindersData): a table of notes (tick, title, time) and beside it the title and text
// of the note last clicked. Notes tick by their title, so notes of one title (a note and its
// deleted copy) tick together. Searched by title and text; saved as one CSV file. Main thread
// only; the export runs on the save thread.
#pragma once

#include "NoteColumns.h"
#include "TitleContentView.h"

class NSRecoryRemindersView : public TitleContentView<NoteColumns> {
    Q_OBJECT
public:
    explicit NSRecoryRemindersView(QObject* parent = nullptr);

protected:
    void SetColumnWidths() override;
};
