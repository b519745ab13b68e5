// RegisterMediaViews: registers the media result views (photos, videos, voice memos and the four
// attachment kinds) with the results container's factory, so the selection page offers their
// kinds. Called once by the application's composition (and by tests and tools). Main thread only.
#pragma once

class RecoryViewFactory;

void RegisterMediaViews(RecoryViewFactory& factory);
