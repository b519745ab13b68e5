// BackupListLoader: reads backup folders for the backup list on a thread of its own, so that no
// backup's property lists hold up the window. Each folder's record (BackupListReader::ReadBackup)
// is handed to the main thread as a finished value, one at a time in the order asked, so the list
// grows while the rest is read. Every request carries a generation: a new one withdraws the one
// before (the read of its folder under way ends, its other folders are passed over, its replies
// dropped). Lives on the main thread; callbacks run there; waits for the folder under way, whose
// read a withdrawal ends, when destroyed.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DeviceInfo.h"

class BackupListLoader : public QObject {
public:
    struct Folder {
        QString path;
        std::optional<QString> identifier;  // as for BackupListReader::ReadBackup
    };
    // Each folder's record in order; null when the folder holds no usable backup.
    using Each = std::function<void(const std::shared_ptr<DeviceInfo>&)>;

    explicit BackupListLoader(QObject* parent = nullptr);
    ~BackupListLoader() override;

    // Reads the folders, withdrawing the request before; `done` runs after the last reply.
    void Load(std::vector<Folder> folders, Each each, std::function<void()> done = {});
    // Withdraws the request under way: no reply of it arrives any more.
    void Withdraw();
    bool IsLoading() const { return m_loading; }

private:
    void Deliver(quint64 generation, const std::shared_ptr<DeviceInfo>& info);
    void Finish(quint64 generation);

    QThreadPool m_pool;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_withdrawn = std::make_shared<std::atomic<bool>>(false);
    Each m_each;
    std::function<void()> m_done;
    bool m_loading = false;
};
