/*
 * Gives each request a number, which its callback compares with the latest to recognise a stale
 * picture.
 */
#include "LatestPicture.h"

void LatestPicture::Request(QObject* context, PictureJobs::Decode decode, PictureJobs::Done done) {
    Withdraw();
    const quint64 request = m_request;
    m_job = PictureJobs::Run(context, std::move(decode), [this, request, done = std::move(done)](const QImage& image) {
        if (request != m_request) return;  // another picture was asked for since
        // Before done, which may itself ask for the next picture.
        m_job.reset();
        if (done) done(image);
    });
}

void LatestPicture::Withdraw() {
    ++m_request;
    if (m_job) m_job->cancel();
    m_job.reset();
}
