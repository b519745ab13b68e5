/*
 * Turns raw attach, pairing and detach events into checked phones for its owner. The backend's
 * events are queued to this object, and attach and pairing both lead to CheckDevice, which
 * connects and sorts the result. A phone that is not trusted waits in m_untrusted until a later
 * check connects it or it is detached. A connected phone is read into a DeviceInfo and passed to
 * HandlerAddDevice. The handlers should be set before CreateDeviceConnection, since an unset one
 * is skipped silently.
 */
#include "NSDeviceLine.h"

#include "EngineLog.h"

#include <QMetaObject>
#include <vector>

// The backend must outlive this object, whose destructor still calls StopMonitoring on it.
NSDeviceLine::NSDeviceLine(DeviceBackend& backend, QObject* parent) : QObject(parent), m_backend(backend) {}

NSDeviceLine::~NSDeviceLine() {
    // Events already posted to this object are dropped with it.
    if (m_subscribed) m_backend.StopMonitoring();
}

// Returns 0 on success and also when already subscribed, 5 when monitoring cannot start. After a
// failure m_subscribed stays false, so a later call tries again.
int NSDeviceLine::CreateDeviceConnection() {
    if (m_subscribed) return 0;
    const bool ok = m_backend.StartMonitoring([this](const DeviceEvent& event) {
        // The event is captured by value because the callback's reference need not last until the
        // queued call runs on this object's thread.
        QMetaObject::invokeMethod(this, [this, event] { DeviceNotificationCallback(event); }, Qt::QueuedConnection);
    });
    if (!ok) {
        EngineLog("初始化MobileDvice库失败");
        return 5;
    }
    m_subscribed = true;
    return 0;
}

void NSDeviceLine::DeviceNotificationCallback(const DeviceEvent& event) {
    if (event.udid.empty()) return;
    switch (event.kind) {
    case DeviceEvent::Kind::Attach: CheckDevice(event.udid, true); break;
    case DeviceEvent::Kind::Paired: CheckDevice(event.udid, false); break;
    case DeviceEvent::Kind::Detach:
        // Forgetting the phone here keeps a later re-check from trying to connect to one that is
        // gone.
        m_untrusted.erase(event.udid);
        RemoveDevice(event.udid);
        break;
    }
}

void NSDeviceLine::RecheckUntrustedDevices() {
    // Works on a copy, because CheckDevice inserts into and erases from m_untrusted during the
    // loop.
    const std::vector<std::string> waiting(m_untrusted.begin(), m_untrusted.end());
    // Passing true makes a phone that is still not trusted ask for the prompt again.
    for (const auto& udid : waiting) CheckDevice(udid, true);
}

// On attach a failure is reported (trust prompt or error handler); on a re-check after a
// pairing event it is only logged.
void NSDeviceLine::CheckDevice(const std::string& udid, bool onAttach) {
    ConnectResult result = m_backend.Connect(udid);
    switch (result.status) {
    case HandshakeStatus::ConnectFailed:
        ReportError(onAttach, "AMDeviceConnect创建失败！", "AMDeviceConnect Failure");
        return;
    case HandshakeStatus::NotTrusted:
        EngineLog("AMDeviceIsPaired创建失败！");
        // Recorded after a pairing event too, though the prompt is requested on attach or
        // re-check. The other failures leave the set alone, so a phone already waiting is tried
        // again next time.
        m_untrusted.insert(udid);
        if (onAttach) emit trustPromptRequested();
        return;
    case HandshakeStatus::PairingInvalid:
        ReportError(onAttach, "AMDeviceValidatePairing创建失败！", "AMDeviceValidatePairing Failure");
        return;
    case HandshakeStatus::SessionFailed:
        ReportError(onAttach, "AMDeviceStartSession创建失败！", "AMDeviceStartSession Failure");
        return;
    case HandshakeStatus::Connected: break;
    }
    // Reached for Connected alone, as the other statuses listed return above.
    m_untrusted.erase(udid);
    emit trustPromptDone();
    if (result.session) AddDevice(*result.session, udid);
    // result.session closes here: nothing more is read from the phone.
}

void NSDeviceLine::ReportError(bool onAttach, const char* logText, const char* message) {
    EngineLog(logText);
    if (onAttach && HandlerLineErrInfo) HandlerLineErrInfo(QString::fromUtf8(message), true);
}

void NSDeviceLine::AddDevice(DeviceSession& session, const std::string& udid) {
    // A value the phone does not give becomes an empty string, so a missing name or version does
    // not keep it off the list.
    auto read = [&session](const char* key) { return session.ReadValue(key).value_or(std::string()); };
    const std::string name = read("DeviceName");
    const std::string serial = read("SerialNumber");
    std::string identify = read("UniqueDeviceID");
    const std::string product = read("ProductType");
    const std::string version = read("ProductVersion");
    // The identifier names the phone's backup folder; the bus already told it.
    if (identify.empty()) identify = udid;
    auto info = std::make_shared<DeviceInfo>();
    // The udid is stored as the device handle, the same value a detach event passes to
    // RemoveDevice, so the owner can find this record again. The arguments are all strings, so the
    // compiler would not notice a changed order.
    info->SaveDeviceInfo(name, identify, serial, product, udid, version);
    if (HandlerAddDevice) HandlerAddDevice(info);
}

void NSDeviceLine::RemoveDevice(const std::string& handle) {
    if (HandlerRemoveDevice) HandlerRemoveDevice(handle);
}
