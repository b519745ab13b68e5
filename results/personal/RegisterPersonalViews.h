// RegisterPersonalViews: registers the personal-data result views (call history, contacts,
// bookmarks, reminders, notes, calendar) with the results container's factory, so the selection
// page offers their kinds. Called once by the application's composition (and by tests and
// tools). Main thread only.
#pragma once

class RecoryViewFactory;

void RegisterPersonalViews(RecoryViewFactory& factory);
