/*
 * Shows a scan's state in one label above a back button. StartScan starts the scan and a
 * half-second timer, whose ticks call ShowState until the scan no longer runs. BackHomeEvent stops
 * both scan and timer before it goes home.
 */
#include "RecoryPagePlaceholder.h"

#include <QVBoxLayout>

#include "DeviceManage.h"
#include "FixedColorView.h"
#include "NSLanguage.h"

RecoryPagePlaceholder::RecoryPagePlaceholder(QObject* parent) : ViewController(parent) {
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, &RecoryPagePlaceholder::ShowState);
}

std::unique_ptr<QWidget> RecoryPagePlaceholder::loadView() {
    auto root = std::make_unique<NSBlueAquaDark>();
    auto* layout = new QVBoxLayout(root.get());
    layout->addStretch();
    m_state = new QLabel(root.get());
    m_state->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_state);
    m_back = new QPushButton(root.get());
    layout->addWidget(m_back, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(m_back, &QPushButton::clicked, this, &RecoryPagePlaceholder::BackHomeEvent);
    UpdateLanguage();
    return root;
}

void RecoryPagePlaceholder::StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) {
    // Called for its effect: the label must have been built by loadView before ShowState can write
    // to it.
    view();
    DeviceManage::shareInstance().StartScan(std::move(info), selection);
    // Started before ShowState, which stops the timer again at once if the scan is already over.
    m_poll.start();
    ShowState();
}

void RecoryPagePlaceholder::ShowState() {
    if (!m_state) return;
    const bool running = DeviceManage::shareInstance().isScan();
    m_state->setText(Localized(running ? QStringLiteral("正在开始扫描") : QStringLiteral("ScanComplete")));
    if (!running) m_poll.stop();
}

void RecoryPagePlaceholder::UpdateLanguage() {
    // The language may change before loadView has made the widgets.
    if (!m_back) return;
    m_back->setText(Localized(QStringLiteral("BackHomeBt")));
    ShowState();
}

void RecoryPagePlaceholder::BackHomeEvent() {
    DeviceManage::shareInstance().StopScan();
    m_poll.stop();
    BackHome();
}
