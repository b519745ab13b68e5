// What the page tests share: a scratch settings file and language, DeviceManage over the
// scripted phone backend, a scan held running, and helpers that read and answer the alerts a
// page shows. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "AlertTestSupport.h"
#include "DeviceManage.h"
#include "FakeDeviceBackend.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "TestWaits.h"

// A fresh DeviceManage over a new scripted phone backend (owned by DeviceManage) and the real
// engine half.
struct ManagerRig {
    ManagerRig() {
        DeviceManage::ResetShareInstance();
        DeviceManage::SetDeviceBackendFactory([this] {
            auto made = std::make_unique<FakeDeviceBackend>();
            backend = made.get();
            return made;
        });
        DeviceManage::shareInstance();
    }
    ~ManagerRig() { DeviceManage::ResetShareInstance(); }
    FakeDeviceBackend* backend = nullptr;
};

// A scan that runs, held at its first pause point, until the guard stops it and it has ended.
// The pause is asked for right after the start, so a busy machine may let the worker finish the
// (empty) scan first; then the scan is started again.
class RunningScan {
public:
    RunningScan() {
        DeviceManage& manager = DeviceManage::shareInstance();
        for (int attempt = 0; attempt < 50; ++attempt) {
            QVERIFY(manager.StartScan(std::make_shared<DeviceInfo>(), SelectionArray(17, "0")));
            manager.SetPauseScan(false);
            while (manager.isScan())
                if (manager.EngineHalf().WaitUntilPaused(std::chrono::milliseconds(50))) return;
            QCoreApplication::processEvents();  // the ended scan's last messages
        }
        QFAIL("the scan never stopped at a pause point");
    }
    ~RunningScan() {
        DeviceManage::shareInstance().StopScan();
        QTRY_VERIFY(!DeviceManage::shareInstance().isScan());
    }
};

// Settings in a scratch file and the interface in English.
inline void UseScratchSettings(QTemporaryDir& dir) {
    NSUserDefaults::SetStorageFile(dir.filePath(QStringLiteral("defaults.ini")));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// Presses the button with that title on the modal alert about to run, and keeps the alert's
// text in *seen. It looks every 10 ms for as long as a test waits for an event (TestWaits); a
// box without that button is passed over (another may follow). When the time is up, a modal box still shown is rejected, so a test
// waiting in it goes on and fails instead of hanging.
inline void PressWhenShownUntil(const QString& title, QString* seen, QDeadlineTimer deadline) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() != title) continue;
            if (seen) *seen = box->informativeText().isEmpty() ? box->text() : box->informativeText();
            b->click();
            return;
        }
    }
    if (deadline.hasExpired()) {
        qWarning("no alert with a button \"%s\" was shown", qPrintable(title));
        if (box) box->reject();
        return;
    }
    QTimer::singleShot(10, [title, seen, deadline] { PressWhenShownUntil(title, seen, deadline); });
}

inline void PressWhenShown(const QString& title, QString* seen = nullptr) {
    const QDeadlineTimer deadline(TestWaits::Ms());
    QTimer::singleShot(0, [title, seen, deadline] { PressWhenShownUntil(title, seen, deadline); });
}

inline FakeDeviceBackend::Phone ScriptedPhone(const std::string& udid, const std::string& name,
                                              std::vector<HandshakeStatus> handshakes = {}) {
    return {std::move(handshakes),
            {{"DeviceName", name},
             {"SerialNumber", "SN-" + udid},
             {"UniqueDeviceID", udid},
             {"ProductType", "iPhone12,1"},
             {"ProductVersion", "17.2"}}};
}
