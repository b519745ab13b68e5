// NSAdvancedSettingsWindow: the small dialog in which the user limits the next scans to one
// WeChat account by its identifier (ScanWXid of Configuration; empty means every account) and
// allows or forbids loading avatars and link pictures from the internet. The fields show the
// current settings; the default button clears the limit and allows pictures, the OK button takes
// the fields as they stand, the cancel button leaves both. A new controller is made for every opening. Main thread
// only.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "NSButton.h"
#include "ShellWindowController.h"

class NSAdvancedSettingsWindow : public ShellWindowController {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 236;

    explicit NSAdvancedSettingsWindow(QObject* parent = nullptr)
        : ShellWindowController("NSAdvancedSettingsWindow", {kWidth, kHeight}, parent) {}

    void DefaultBtEvent();
    void OKBtEvent();
    void CancelBtEvent();
    void UpdateLanguage();

    QLineEdit* WXIDText() const { return m_wxidText; }
    QCheckBox* RemoteImagesBox() const { return m_remoteImages; }
    QLabel* TitleText() const { return m_title; }
    NSButton* DefaultBt() const { return m_defaultBt; }
    NSButton* OKBt() const { return m_okBt; }
    NSButton* CancelBt() const { return m_cancelBt; }

protected:
    void windowDidLoad() override;

private:
    QLabel* m_title = nullptr;
    QLineEdit* m_wxidText = nullptr;
    QCheckBox* m_remoteImages = nullptr;
    NSButton* m_defaultBt = nullptr;
    NSButton* m_okBt = nullptr;
    NSButton* m_cancelBt = nullptr;
};
