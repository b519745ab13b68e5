// NSDeviceLine: the subscriber to phone notifications. It subscribes once for the whole run,
// moves every event to the main thread, checks each attached phone (connect, trust, session),
// reads its identity into a new DeviceInfo and hands it to HandlerAddDevice; the session is
// closed right after. Lives on the main thread; the backend must outlive it.
#pragma once

#include "DeviceBackend.h"
#include "DeviceInfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>

class NSDeviceLine : public QObject {
    Q_OBJECT
public:
    explicit NSDeviceLine(DeviceBackend& backend, QObject* parent = nullptr);
    ~NSDeviceLine() override;

    std::function<void(const std::shared_ptr<DeviceInfo>&)> HandlerAddDevice;
    std::function<void(const std::string& handle)> HandlerRemoveDevice;
    std::function<void(const QString& message, bool restart)> HandlerLineErrInfo;

    // Subscribes to the backend's events; 0 on success, 5 when the bus cannot be watched. A
    // second call keeps the one subscription and returns 0.
    int CreateDeviceConnection();
    // Handles one event; main thread.
    void DeviceNotificationCallback(const DeviceEvent& event);
    // Runs the attach checks again for every phone that was waiting for the user's trust (the
    // trust prompt's completion).
    void RecheckUntrustedDevices();

signals:
    // An attached phone has not trusted this computer yet: show the trust prompt.
    void trustPromptRequested();
    // A phone passed its checks: the trust prompt may close.
    void trustPromptDone();

private:
    void CheckDevice(const std::string& udid, bool onAttach);
    void AddDevice(DeviceSession& session, const std::string& udid);
    void RemoveDevice(const std::string& handle);
    void ReportError(bool onAttach, const char* logText, const char* message);

    DeviceBackend& m_backend;
    bool m_subscribed = false;
    std::set<std::string> m_untrusted;  // attached phones waiting for the user's trust
};
