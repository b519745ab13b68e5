// PictureJobs: decodes pictures off the main thread. A job runs on a small pool of its own and
// hands its picture back on the main thread to a callback tied to a context object: a job whose
// context went away delivers nothing, and one withdrawn (its future cancelled) before it began
// decodes nothing. The pool belongs to the application object, which waits for the running jobs
// when it goes. Run from the main thread.
#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <functional>

namespace PictureJobs {
using Decode = std::function<QImage()>;
using Done = std::function<void(const QImage&)>;

// Pictures these jobs decode at the same time at the most (the photo grid's thumbnails have a
// pool of their own, ThumbnailLoader's).
inline constexpr int kThreads = 2;

// Starts `decode` on the pool; `done` gets its picture on the main thread unless `context` went
// away or the returned future was cancelled first.
QFuture<QImage> Run(QObject* context, Decode decode, Done done);
// Waits up to `msecs` (-1: without a bound of its own, each decode being bounded by its helper's
// limits) until no job runs or waits (tools that picture the interface); false when some are
// still under way. The pictures done are handed over by the main thread's event loop.
bool WaitForDone(int msecs);
}  // namespace PictureJobs
