#include "DeviceManage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "DeviceAuthorizationMessageWindow.h"
#include "MobileDeviceBackend.h"
#include "SourceAlerts.h"

namespace {

DeviceManage::BackendFactory& BackendFactorySlot() {
    static DeviceManage::BackendFactory factory;
    return factory;
}

DeviceManage::AnalysisFactory& AnalysisFactorySlot() {
    static DeviceManage::AnalysisFactory factory;
    return factory;
}

// Until the engine half is linked in, no analysis runs.
class NoAnalysis final : public AnalysisHalf {
public:
    void setBackUpdelegate(BackUpDelegate*) override {}
    void StartAnalyze(std::shared_ptr<const DeviceInfo>) override {}
    bool isScan() const override { return false; }
};

}  // namespace

void DeviceManage::SetDeviceBackendFactory(BackendFactory factory) { BackendFactorySlot() = std::move(factory); }

void DeviceManage::SetAnalysisFactory(AnalysisFactory factory) { AnalysisFactorySlot() = std::move(factory); }

DeviceManage::DeviceManage() {
    std::unique_ptr<DeviceBackend> backend =
        BackendFactorySlot() ? BackendFactorySlot()() : std::make_unique<MobileDeviceBackend>();
    m_device = std::make_unique<DeviceManageDevice>(std::move(backend));
    m_analysis = AnalysisFactorySlot() ? AnalysisFactorySlot()() : std::make_unique<NoAnalysis>();

    connect(m_device.get(), &DeviceManageDevice::trustPromptRequested, this, &DeviceManage::ShowTrustPrompt);
    connect(m_device.get(), &DeviceManageDevice::trustPromptDone, this, [] {
        if (DeviceAuthorizationMessageWindow::HasShareInstance()) DeviceAuthorizationMessageWindow::shareInstance().close();
    });
    // The device half posts the request, so the notification handling has ended when it runs.
    connect(m_device.get(), &DeviceManageDevice::alertRequested, this,
            [](const QString& text) { SourceAlerts::RunTextAlert(text, QStringLiteral("确定")); });
    m_device->CreateDeviceConnection();
}

DeviceManage::~DeviceManage() = default;

// The prompt's completion button makes the phones that wait for trust go through the checks
// again.
void DeviceManage::ShowTrustPrompt() {
    DeviceAuthorizationMessageWindow& prompt = DeviceAuthorizationMessageWindow::shareInstance();
    prompt.Show();
    prompt.setHandlerComplete([device = QPointer<DeviceManageDevice>(m_device.get())] {
        if (device) device->TrustPromptCompleted();
    });
}
