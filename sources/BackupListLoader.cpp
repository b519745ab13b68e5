/*
 * Runs each request as one job on a one-thread pool, which posts every record and then the end
 * back as queued calls. A withdrawn request is stopped twice over: the shared flag ends the job,
 * and the generation number makes replies already queued fall away.
 */
#include "BackupListLoader.h"

#include "BackupListReader.h"

BackupListLoader::BackupListLoader(QObject* parent) : QObject(parent) { m_pool.setMaxThreadCount(1); }

BackupListLoader::~BackupListLoader() {
    m_withdrawn->store(true);
    // The job uses this object, so it must end before the members go.
    m_pool.waitForDone();
}

void BackupListLoader::Load(std::vector<Folder> folders, Each each, std::function<void()> done) {
    Withdraw();
    // Read after Withdraw, which has just raised the number.
    const quint64 generation = m_generation;
    m_each = std::move(each);
    m_done = std::move(done);
    m_loading = true;
    auto withdrawn = m_withdrawn;
    m_pool.start([this, folders = std::move(folders), generation, withdrawn] {
        const auto cancelled = [&withdrawn] { return withdrawn->load(); };
        for (const Folder& folder : folders) {
            if (withdrawn->load()) return;
            std::shared_ptr<DeviceInfo> info = BackupListReader::ReadBackup(folder.path, folder.identifier, cancelled);
            QMetaObject::invokeMethod(this, [this, generation, info] { Deliver(generation, info); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(this, [this, generation] { Finish(generation); }, Qt::QueuedConnection);
    });
}

void BackupListLoader::Withdraw() {
    m_withdrawn->store(true);
    // The old job keeps its own pointer to the raised flag, so a fresh one cannot revive it.
    m_withdrawn = std::make_shared<std::atomic<bool>>(false);
    ++m_generation;
    m_each = {};
    m_done = {};
    m_loading = false;
}

void BackupListLoader::Deliver(quint64 generation, const std::shared_ptr<DeviceInfo>& info) {
    if (generation != m_generation || !m_each) return;  // withdrawn
    // A copy: the callback may start a new request, which replaces the stored one.
    const Each each = m_each;
    each(info);
}

void BackupListLoader::Finish(quint64 generation) {
    if (generation != m_generation) return;
    m_loading = false;
    // Emptied before the call, as done may itself call Load and store new callbacks.
    const std::function<void()> done = std::move(m_done);
    m_done = {};
    m_each = {};
    if (done) done();
}
