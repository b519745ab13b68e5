// LatestPicture: the one picture a view waits for (a preview, a contact's picture), decoded off
// the main thread by PictureJobs: asking for another withdraws the one asked for before, whose
// picture, should it still come, is dropped. Owned by the view; main thread only.
#pragma once

#include <QFuture>
#include <optional>

#include "PictureJobs.h"

class LatestPicture {
public:
    // Starts `decode`; `done` gets its picture on the main thread unless `context` went away or
    // another picture was asked for (or Withdraw called) first.
    void Request(QObject* context, PictureJobs::Decode decode, PictureJobs::Done done);
    // Drops the picture on its way, if any.
    void Withdraw();
    // True while a picture is on its way.
    bool Pending() const { return m_job.has_value(); }

private:
    std::optional<QFuture<QImage>> m_job;
    quint64 m_request = 0;  // counts the pictures asked for
};
