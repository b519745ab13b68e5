// NSWindowControllerFeedback: the feedback window of the international edition: a message and an
// optional way to reach the user, sent through the user-action reporter's feedback report. The
// send button rests while a send runs (nothing waits for the server); a delivered report closes
// the window and thanks the user, a failed one keeps the texts and says so. The shared instance is
// replaced after a change of language. Main thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "NSButton.h"
#include "NSViewColor.h"
#include "SharedInstance.h"
#include "ShellWindowController.h"

class NSWindowControllerFeedback : public ShellWindowController, public SharedInstance<NSWindowControllerFeedback> {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;

    void Show();
    void UpdateLanguage();
    void SubmitButtonEvent();
    void CloesButtonEvent() { close(); }
    // A modal alert with the text and one button "CloesBt".
    void ShowMessageInfo(const QString& text);

    QLabel* TitleText() const { return m_titleText; }
    QLabel* ContentTitleText() const { return m_contentTitleText; }
    NSViewColor* ContentTitleTextView() const { return m_contentBox; }
    QPlainTextEdit* Content() const { return m_content; }
    QLabel* ContactTitleText() const { return m_contactTitleText; }
    NSViewColor* ContactTitleTextView() const { return m_contactBox; }
    QLineEdit* Contact() const { return m_contact; }
    NSViewColor* BottomView() const { return m_bottomView; }
    NSButton* SubmitButton() const { return m_submitButton; }
    NSButton* CloesButton() const { return m_cloesButton; }

protected:
    void windowDidLoad() override;

private:
    friend class SharedInstance<NSWindowControllerFeedback>;
    NSWindowControllerFeedback() : ShellWindowController("NSWindowControllerFeedback", {kWidth, kHeight}) {}

    QLabel* m_titleText = nullptr;
    QLabel* m_contentTitleText = nullptr;
    NSViewColor* m_contentBox = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QLabel* m_contactTitleText = nullptr;
    NSViewColor* m_contactBox = nullptr;
    QLineEdit* m_contact = nullptr;
    NSViewColor* m_bottomView = nullptr;
    NSButton* m_submitButton = nullptr;
    NSButton* m_cloesButton = nullptr;
};
