/*
 * Turns the subscriber's add, remove and error callbacks into a list of connected phones and
 * messages to the home window, and passes backup progress and results to the backup delegate. A
 * phone is entered by its identify number and taken out by its device handle. The list is changed
 * before the delegate is told, so a receiver that reads GetAllDeviceInfo sees the new state. Error
 * alerts and trust re-checks are queued, which lets the current handler return first.
 */
#include "DeviceManageDevice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStandardPaths>

#include <algorithm>

// The subscriber is built on *m_backend, so this relies on m_backend being declared before
// m_deviceLine in the class: members are initialised in declaration order.
DeviceManageDevice::DeviceManageDevice(std::unique_ptr<DeviceBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_deviceLine(std::make_unique<NSDeviceLine>(*m_backend)) {
    m_deviceLine->HandlerAddDevice = [this](const std::shared_ptr<DeviceInfo>& info) { HandleAddDevice(info); };
    m_deviceLine->HandlerRemoveDevice = [this](const std::string& handle) { HandleRemoveDevice(handle); };
    m_deviceLine->HandlerLineErrInfo = [this](const QString& message, bool restart) {
        HandleLineError(message, restart);
    };
    connect(m_deviceLine.get(), &NSDeviceLine::trustPromptRequested, this, &DeviceManageDevice::trustPromptRequested);
    connect(m_deviceLine.get(), &NSDeviceLine::trustPromptDone, this, &DeviceManageDevice::trustPromptDone);
    // The receiver is looked up at the moment of each message, so a delegate replaced or destroyed
    // during a backup is handled without touching the runner.
    m_backUp.OnProgress = [this](int percent) {
        if (BackUpDelegate* receiver = m_backUpdelegate.get()) receiver->BackUpProgress(percent);
    };
    m_backUp.OnFinish = [this](const std::string& error, const std::shared_ptr<DeviceInfo>& info) {
        if (BackUpDelegate* receiver = m_backUpdelegate.get()) receiver->BackUpFinish(error, info);
    };
}

DeviceManageDevice::~DeviceManageDevice() = default;

void DeviceManageDevice::CreateDeviceConnection() { m_deviceLine->CreateDeviceConnection(); }

void DeviceManageDevice::TrustPromptCompleted() {
    // The subscriber is also the context object of the queued call: if it is destroyed first, Qt
    // drops the call and the raw pointer is never used.
    QMetaObject::invokeMethod(
        m_deviceLine.get(), [line = m_deviceLine.get()] { line->RecheckUntrustedDevices(); }, Qt::QueuedConnection);
}

void DeviceManageDevice::HandleAddDevice(const std::shared_ptr<DeviceInfo>& info) {
    const bool listed = std::any_of(m_allDeviceInfo.begin(), m_allDeviceInfo.end(), [&](const auto& known) {
        return known->getIdentifyNumber() == info->getIdentifyNumber();
    });
    // A duplicate keeps the first record, along with the handle stored in it, and the delegate
    // hears nothing.
    if (listed) return;  // the same phone is never listed twice
    m_allDeviceInfo.push_back(info);
    if (DeviceManageDelegate* receiver = m_delegate.get()) receiver->AddDevice(info);
}

void DeviceManageDevice::HandleRemoveDevice(const std::string& handle) {
    auto it = std::find_if(m_allDeviceInfo.begin(), m_allDeviceInfo.end(),
                           [&](const auto& known) { return known->getDeviceHandle() == handle; });
    // A phone that went away before passing its checks was never listed, so there is nothing to
    // report.
    if (it == m_allDeviceInfo.end()) return;
    // This copy keeps the record alive after the erase, for the delegate call below.
    std::shared_ptr<DeviceInfo> gone = *it;
    m_allDeviceInfo.erase(it);
    if (DeviceManageDelegate* receiver = m_delegate.get()) receiver->RemoveDevice(gone);
}

// The program never relaunches itself: whatever the restart flag says, the user is told. The
// request is posted so that the notification handling ends before a modal alert runs.
void DeviceManageDevice::HandleLineError(const QString& message, bool /*restart*/) {
    QMetaObject::invokeMethod(this, [this, message] { emit alertRequested(message); }, Qt::QueuedConnection);
}

bool DeviceManageDevice::StartBackUp(std::shared_ptr<DeviceInfo> info) {
    return m_backUp.Start(std::move(info), HomeBackUpPath());
}

void DeviceManageDevice::StopIDeviceBackUp() { m_backUp.Stop(); }

QString DeviceManageDevice::HomeBackUpPath() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Returning early avoids a path that starts at the root. With caches "/home/u/.cache" and
    // application name "App" the result is "/home/u/.cache/App/backup".
    if (caches.isEmpty()) return {};
    return caches + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("/backup");
}
