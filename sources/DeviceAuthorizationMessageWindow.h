// DeviceAuthorizationMessageWindow: the trust prompt: two illustrated steps that guide the user
// through trusting this computer on the phone, and a completion button that runs the completion
// once (the device manager then checks the waiting phones again). Closing the window with its
// title bar button drops the completion unrun. One shared instance; main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <functional>

#include "SharedInstance.h"
#include "ShellWindowController.h"

class DeviceAuthorizationMessageWindow : public ShellWindowController,
                                         public SharedInstance<DeviceAuthorizationMessageWindow> {
    Q_OBJECT
public:
    ~DeviceAuthorizationMessageWindow() override;

    // Shows the window (loading it on first use) and brings it to the front; not modal.
    void Show();
    void setHandlerComplete(std::function<void()> handler) { m_handlerComplete = std::move(handler); }
    const std::function<void()>& handlerComplete() const { return m_handlerComplete; }

    void CompleteBtEvent();
    void CloesButtonEvent();
    void UpdateLanguage();

    // The picture names of the two steps for a language code.
    static QString ImageSuffixForLanguage(qint64 useLanguage);

    QLabel* Step1Title() const { return m_step1Title; }
    QLabel* Step1Image() const { return m_step1Image; }
    QLabel* Step1SubTitle() const { return m_step1SubTitle; }
    QLabel* Step2Title() const { return m_step2Title; }
    QLabel* Step2Image() const { return m_step2Image; }
    QLabel* Step2SubTitle() const { return m_step2SubTitle; }
    QPushButton* CompleteButton() const { return m_completeButton; }

protected:
    std::unique_ptr<QWidget> loadWindow() override;
    void windowDidLoad() override;

private:
    friend class SharedInstance<DeviceAuthorizationMessageWindow>;
    DeviceAuthorizationMessageWindow();

    std::function<void()> m_handlerComplete;
    QLabel* m_step1Title = nullptr;
    QLabel* m_step1Image = nullptr;
    QLabel* m_step1SubTitle = nullptr;
    QLabel* m_step2Title = nullptr;
    QLabel* m_step2Image = nullptr;
    QLabel* m_step2SubTitle = nullptr;
    QPushButton* m_completeButton = nullptr;
};
