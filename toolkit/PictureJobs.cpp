/*
 * Runs decodes on a small pool and returns each picture through a promise and a watcher. The
 * watcher is a child of the context, so its finished signal is handled in the context's thread and
 * is lost if the context is destroyed first.
 */
#include "PictureJobs.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace PictureJobs {

namespace {
QThreadPool& Pool() {
    // Becomes null when the application deletes the pool, so a later application object gets a new
    // one.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(kThreads);
    }
    return *pool;
}
}  // namespace

QFuture<QImage> Run(QObject* context, Decode decode, Done done) {
    // QPromise can only be moved; sharing it keeps the job's lambda copyable.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        const QFuture<QImage> finished = watcher->future();
        watcher->deleteLater();
        if (!finished.isCanceled() && finished.resultCount() > 0 && done) done(finished.result());
    });
    watcher->setFuture(future);
    Pool().start([promise, decode = std::move(decode)] {
        promise->start();
        if (!promise->isCanceled()) promise->addResult(decode());
        // Also reached after a cancel: the watcher is deleted only once finished arrives.
        promise->finish();
    });
    return future;
}

bool WaitForDone(int msecs) { return Pool().waitForDone(msecs); }

}  // namespace PictureJobs
