// MainThreadDispatcher: how the engine, which knows no event loop, hands a piece of work to the
// application's main thread. The application installs one that queues the work to its loop
// (tests queue to their own loop); it must run the work in the order it was given. Without one
// the work runs at once on the calling thread.
#pragma once

#include <functional>

using MainThreadTask = std::function<void()>;
using MainThreadDispatcher = std::function<void(MainThreadTask task)>;
