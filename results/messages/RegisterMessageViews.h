// RegisterMessageViews: registers the message result views with the results container's
// factory, so the selection page offers their kinds. Called once by the application's
// composition (and by tests and tools). Main thread only.
#pragma once

class RecoryViewFactory;

void RegisterMessageViews(RecoryViewFactory& factory);
