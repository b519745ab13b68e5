// NSDownloadPackageView: the window that offers the maker's desktop recovery product. It looks
// for the product in the applications folder (again every 3 s until found), downloads its disk
// image into "Recory-IOS" of the Downloads folder when it is missing (streamed into a file that
// appears whole only when the download succeeded), opens the image only when its SHA-256 matches
// the checksum of a setting or of the update document (otherwise it shows the image's folder and
// says why), and starts the installed product. The delegate hears when the window closed itself.
// Shared instance; main thread only.
#pragma once

#include <QCryptographicHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <memory>

#include "NSButton.h"
#include "SharedInstance.h"
#include "ShellWindowController.h"

class QNetworkReply;

class NSDownloadPackageViewDelegate {
public:
    virtual ~NSDownloadPackageViewDelegate() = default;
    virtual void NSDownloadPackageView_CloseEvent() {}
};

// The window's content: its background with a rounded card inset from the edges (white on light
// blue in the light appearance, dark grey on darker grey in the dark one).
class NSDownloadPackageViewColor : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class NSDownloadPackageView : public ShellWindowController, public SharedInstance<NSDownloadPackageView> {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;
    enum DownloadState : qint64 { NotInstalled = 0, Downloading = 1, Downloaded = 2, Installed = 3, Failed = 4 };

    ~NSDownloadPackageView() override;

    // Shows the window for the sender and starts looking for the product.
    void DownloadPackage(QObject* sender);
    // The delegate must be a QObject that implements NSDownloadPackageViewDelegate; none clears it.
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    void setLanguage(qint64 code);
    void RunButtonEvent();
    void Check();
    void closeWin();
    // The card and its texts in the appearance in use; follows every change of appearance.
    void UpdateViewDarkAqua();

    // Where installed applications lie ("/Applications"; tests use a folder of their own).
    static QString ApplicationsFolder();
    static void SetApplicationsFolder(const QString& folder);
    // "<Downloads>/Recory-IOS".
    static QString DownloadFolder();

    qint64 eDownloadState() const { return m_eDownloadState; }
    QString strRunAppName() const { return m_strRunAppName; }
    QString strRunAppAddress() const { return m_strRunAppAddress; }
    QString strDownloadAddress() const { return m_strDownloadAddress; }
    QString strOpenAddress() const { return m_strOpenAddress; }
    QLabel* iPhoenRecoveryTitle() const { return m_iPhoenRecoveryTitle; }
    QLabel* iPhoneRecoveryInstructions() const { return m_iPhoneRecoveryInstructions; }
    NSButton* RunButton() const { return m_runButton; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* ProgressBackground() const { return m_progressBackground; }
    bool isCheck() const { return m_isCheck; }
    QTimer* TimerCheck() const { return m_timerCheck; }
    // The downloaded image's SHA-256 (lower-case hex) and the checksum it was compared with.
    QString DownloadedSha256() const { return m_downloadedSha256; }
    QString ExpectedSha256() const { return m_expectedSha256; }

protected:
    void windowDidLoad() override;

private:
    friend class SharedInstance<NSDownloadPackageView>;
    NSDownloadPackageView();

    void SetEditionTexts();
    void SetState(qint64 state, const QString& titleKey);
    // Walks the applications folder; the timer's walk leaves isCheck alone and only sets "Run".
    void InstalledCheck(bool fromTimer);
    void StartDownload();
    void ReceiveData();
    void FinishDownload();
    void FailDownload();
    // Asks the update document for the checksum when no setting names one, then ends in state 2.
    void FetchChecksumThenFinish();
    void OpenDownloadedImage();

    qint64 m_eDownloadState = NotInstalled;
    QString m_strRunAppName;
    QString m_strRunAppAddress;
    QString m_strDownloadAddress;
    QString m_strOpenAddress;
    QLabel* m_iPhoenRecoveryTitle = nullptr;
    QLabel* m_iPhoneRecoveryInstructions = nullptr;
    NSButton* m_runButton = nullptr;
    bool m_isCheck = false;
    QTimer* m_timerCheck = nullptr;
    NSDownloadPackageViewColor* m_view = nullptr;
    QPointer<QObject> m_showSender;
    QPointer<QObject> m_delegate;
    qint64 m_totalLength = 0;
    qint64 m_currentLength = 0;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressBackground = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QCryptographicHash> m_hash;
    quint64 m_generation = 0;
    QString m_downloadedSha256;
    QString m_expectedSha256;
};
