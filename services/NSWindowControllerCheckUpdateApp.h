// NSWindowControllerCheckUpdateApp: the update check window. Each check asks the edition's update
// address for its version document and compares its "version" with the program's: a newer one
// shows its release text and an update button that opens its "download" address in the browser;
// otherwise the program is up to date; no reply, or a reply that is no version document, says that
// the check could not be made. Replies of an older check are dropped. The shared instance is
// replaced after a change of language. Main thread only.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

#include "NSButton.h"
#include "NSViewColor.h"
#include "SharedInstance.h"
#include "ShellWindowController.h"

class NSWindowControllerCheckUpdateApp : public ShellWindowController,
                                         public SharedInstance<NSWindowControllerCheckUpdateApp> {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 250;
    enum class State { Checking, UpToDate, UpdateAvailable, CheckFailed };

    void Show();
    void UpdateLanguage();
    void CheckUpdate();
    void UpdateButtonEvent();
    // Whether the remote dotted version is newer than the local one (parts compare as integers;
    // surplus remote parts count only when their sum is above 0).
    static bool isVersion(const QString& remote, const QString& local);
    // The version document's address of the edition; invalid when the service is off.
    static QUrl DocumentUrl();
    // A check's reply: received or not, and its body.
    void Answer(bool received, const QByteArray& body);

    State state() const { return m_state; }
    QString strUrlDownload() const { return m_strUrlDownload; }
    QLabel* LogoImage() const { return m_logoImage; }
    QTextEdit* NewVersionTitleScrollView() const { return m_updateInfo; }
    QLabel* NewVersionTitle() const { return m_newVersionTitle; }
    QTextEdit* UpdateInfo() const { return m_updateInfo; }
    NSViewColor* BottomView() const { return m_bottomView; }
    NSButton* UpdateAppButton() const { return m_updateAppButton; }
    NSButton* CloesButton() const { return m_cloesButton; }
    QProgressBar* LoadingShow() const { return m_loadingShow; }

protected:
    void windowDidLoad() override;

private:
    friend class SharedInstance<NSWindowControllerCheckUpdateApp>;
    NSWindowControllerCheckUpdateApp() : ShellWindowController("NSWindowControllerCheckUpdateApp", {kWidth, kHeight}) {}
    void Finish(State state, const QString& titleKey);
    void FitTitle();

    State m_state = State::Checking;
    quint64 m_generation = 0;
    QString m_strUrlDownload;
    QLabel* m_logoImage = nullptr;
    QLabel* m_newVersionTitle = nullptr;
    QTextEdit* m_updateInfo = nullptr;
    NSViewColor* m_bottomView = nullptr;
    NSButton* m_updateAppButton = nullptr;
    NSButton* m_cloesButton = nullptr;
    QProgressBar* m_loadingShow = nullptr;
};
