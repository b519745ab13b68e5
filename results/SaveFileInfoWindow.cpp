/*
 * Builds the panel's widgets once in the constructor and leaves button text, title, alignment and
 * direction to UpdateLanguage, which can run again at any time afterwards. The two lines and the
 * bar start without content, to be filled through the accessors. CategoryLine only composes a
 * string and touches no widget.
 */
#include "SaveFileInfoWindow.h"

#include <QVBoxLayout>

#include "FormatText.h"
#include "NSLanguage.h"
#include "ViewLayer.h"

SaveFileInfoWindow::SaveFileInfoWindow(QWidget* parent)
    : ShellWindow(parent) {
    // A panel that stays above the results window, without a window-manager frame.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    KeepOnlyCloseButton();
    // The title bar height is added here and taken as the top margin below, leaving 150 pixels
    // under the bar.
    setFixedSize(420, 150 + kTitleBarHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, kTitleBarHeight, 20, 16);
    m_SaveFileNameText = new QLabel(this);
    m_FileNumShow = new QLabel(this);
    m_SaveFileProgress = new QProgressBar(this);
    m_SaveFileProgress->setTextVisible(false);
    m_StopSaveFileButton = new NSButton(this);
    m_StopSaveFileButton->setFixedSize(100, 28);
    ViewLayer* stopLayer = ViewLayer::Of(m_StopSaveFileButton);
    stopLayer->setBackgroundColor(QColor(225, 228, 232));
    stopLayer->setCornerRadius(6);
    layout->addWidget(m_SaveFileNameText);
    layout->addWidget(m_FileNumShow);
    layout->addWidget(m_SaveFileProgress);
    layout->addWidget(m_StopSaveFileButton, 0, Qt::AlignHCenter);
    // Comes last because it uses the button and both labels.
    UpdateLanguage();
}

void SaveFileInfoWindow::UpdateLanguage() {
    setWindowTitle(Localized("SaveWindowTitle"));
    // Also re-texted here, so a change of language during a save reaches the button.
    m_StopSaveFileButton->setTitle(Localized("Stop"));
    m_StopSaveFileButton->setTextColor(Qt::black);
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Without AlignAbsolute, Qt would mirror AlignRight to the left in a right-to-left layout.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute;
    m_SaveFileNameText->setAlignment(align);
    m_FileNumShow->setAlignment(align);
    UpdateWindowsBt();
}

QString SaveFileInfoWindow::CategoryLine(const QString& typeName) {
    if (typeName.isEmpty()) return Localized("StartRecory");
    // The label first fills RecoryNum, and that result fills Recorying.
    return FormatText(Localized("Recorying"), {FormatText(Localized("RecoryNum"), {typeName})});
}
