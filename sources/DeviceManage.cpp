/*
 * Builds the process-wide object from a phone half and an engine half and wires both to the
 * interface. The constructor takes a backend from the factory slot, connects the phone half's
 * signals, subscribes to phone events and then sets up the engine. A trust request travels from
 * the phone half to the shared prompt window, and the prompt's completion handler leads back to
 * TrustPromptCompleted.
 */
#include "DeviceManage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include "Bundle.h"
#include "Configuration.h"
#include "DeviceAuthorizationMessageWindow.h"
#include "EngineLog.h"
#include "MobileDeviceBackend.h"
#include "ParserRegistration.h"
#include "SourceAlerts.h"

namespace {

// The slot is built on the first call, so a factory can be set before this object exists. It
// starts empty, which selects MobileDeviceBackend.
DeviceManage::BackendFactory& BackendFactorySlot() {
    static DeviceManage::BackendFactory factory;
    return factory;
}

std::filesystem::path LocalPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

// The constructor reads the slot once; a factory set after that does not change the existing
// instance's backend.
void DeviceManage::SetDeviceBackendFactory(BackendFactory factory) { BackendFactorySlot() = std::move(factory); }

DeviceManage::DeviceManage() {
    std::unique_ptr<DeviceBackend> backend =
        BackendFactorySlot() ? BackendFactorySlot()() : std::make_unique<MobileDeviceBackend>();
    m_device = std::make_unique<DeviceManageDevice>(std::move(backend));
    m_engine = std::make_unique<ScanHandOver>();

    // The signals are connected before CreateDeviceConnection, so nothing the subscription
    // triggers can be emitted without a receiver.
    connect(m_device.get(), &DeviceManageDevice::trustPromptRequested, this, &DeviceManage::ShowTrustPrompt);
    connect(m_device.get(), &DeviceManageDevice::trustPromptDone, this, [] {
        // The check keeps a phone that connects without trouble from creating the prompt window
        // just to close it.
        if (DeviceAuthorizationMessageWindow::HasShareInstance()) DeviceAuthorizationMessageWindow::shareInstance().close();
    });
    // The device half posts the request, so the notification handling has ended when it runs.
    connect(m_device.get(), &DeviceManageDevice::alertRequested, this,
            [](const QString& text) { SourceAlerts::RunTextAlert(text, QStringLiteral("确定")); });
    m_device->CreateDeviceConnection();

    InitScanFileSuffix();
    // Every engine message is queued to the application's event loop, in the order given.
    m_engine->SetDispatcher([](MainThreadTask task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    });
    m_engine->SetParsers(MakeParserRegistry());
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Without a cache folder the work parent is left unset rather than pointed at a path under the
    // file system root.
    if (!caches.isEmpty())
        m_engine->SetWorkParent(LocalPath(caches + u'/' + QCoreApplication::applicationName() + QStringLiteral("/scan")));
    m_engine->SetScanWXidSource([] { return Configuration::shareInstance().ScanWXid().toStdString(); });
}

DeviceManage::~DeviceManage() = default;

// Backup messages come from the device half and analysis messages from the engine half, so both
// must hold the same receiver.
void DeviceManage::setBackUpdelegate(BackUpDelegate* delegate) {
    m_device->setBackUpdelegate(delegate);
    m_engine->setBackUpdelegate(delegate);
}

void DeviceManage::InitScanFileSuffix() {
    const QString conf = Bundle::pathForResource(QStringLiteral("exc/conf"), QString());
    const QString option = Bundle::pathForResource(QStringLiteral("exc/Option"), QString());
    // An empty conf path skips the parse and is logged as a failure; the constructor carries on
    // either way.
    const bool read = !conf.isEmpty() && m_engine->InitScanFileSuffix(LocalPath(conf), LocalPath(option));
    EngineLog(read ? "conf.xml文件解析成功" : "conf.xml文件解析失败");
}

// The prompt's completion button makes the phones that wait for trust go through the checks
// again.
void DeviceManage::ShowTrustPrompt() {
    DeviceAuthorizationMessageWindow& prompt = DeviceAuthorizationMessageWindow::shareInstance();
    prompt.Show();
    // The prompt is a separate shared object that keeps this handler, so the device half is held
    // through a QPointer, which turns null when that half is destroyed.
    prompt.setHandlerComplete([device = QPointer<DeviceManageDevice>(m_device.get())] {
        if (device) device->TrustPromptCompleted();
    });
}
