/*
 * Runs a window that looks for the product's application and, when it is not installed, downloads
 * its disk image, compares the SHA-256 and opens it. m_eDownloadState decides what the one button
 * does, and m_isCheck makes it ignore clicks while a check or a download is under way. A download
 * passes through StartDownload, ReceiveData, FinishDownload and FetchChecksumThenFinish, with
 * FailDownload as the way out on errors. Meanwhile a timer keeps looking for the installed
 * application. m_generation ties late network replies to the download they belong to.
 */
#include "NSDownloadPackageView.h"

#include <QDesktopServices>
#include <QDir>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include "Appearance.h"
#include "ColorHex.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSWindowControllerCheckUpdateApp.h"
#include "ServiceJson.h"
#include "ServiceNetwork.h"
#include "ServiceSettings.h"
#include "ServiceWindowParts.h"
#include "UnflippedFrame.h"

namespace {
// Shared by the whole process; a change through SetApplicationsFolder takes effect at the next
// InstalledCheck.
QString g_applicationsFolder = QStringLiteral("/Applications");
// The button, the progress picture and the bar share this frame, so they can take each other's
// place.
const NSRect kButtonFrame{200, 100, 200, 40};

bool International() { return NSLanguage::shareInstance().International() != 0; }

// The window's colours in an appearance: around the card, the card, and its two texts.
struct DownloadLook {
    QColor surround, card, title, instructions;
};
DownloadLook LookOf(const QWidget* widget) {
    if (Appearance::IsDark(widget))
        return {QColor(0x26, 0x27, 0x28), QColor(0x3a, 0x3b, 0x3d), QColor(240, 240, 240), QColor(200, 200, 200)};
    return {ColorHex(QStringLiteral("e8f1fa")), QColor(Qt::white), QColor(Qt::black), QColor(90, 90, 90)};
}
QString ProductName() { return International() ? QStringLiteral("Corvan Data Recovery") : QStringLiteral("墨岚石数据恢复"); }
}  // namespace

void NSDownloadPackageViewColor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DownloadLook look = LookOf(this);
    p.fillRect(rect(), look.surround);
    // The card: inset 100 left and right, 75 at the bottom and 65 at the top.
    QPainterPath card;
    card.addRoundedRect(QRectF(100, 65, width() - 200, height() - 140), 20, 20);
    p.fillPath(card, look.card);
}

NSDownloadPackageView::NSDownloadPackageView()
    : ShellWindowController("NSDownloadPackageView", {kWidth, kHeight}), m_timerCheck(new QTimer(this)) {
    // Only set up here; DownloadPackage starts the timer.
    m_timerCheck->setInterval(3000);
    connect(m_timerCheck, &QTimer::timeout, this, &NSDownloadPackageView::Check);
}

NSDownloadPackageView::~NSDownloadPackageView() {
    if (m_reply) m_reply->abort();
}

QString NSDownloadPackageView::ApplicationsFolder() { return g_applicationsFolder; }
void NSDownloadPackageView::SetApplicationsFolder(const QString& folder) { g_applicationsFolder = folder; }

QString NSDownloadPackageView::DownloadFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/Recory-IOS");
}

void NSDownloadPackageView::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    window->KeepOnlyCloseButton();
    window->SetCloseButtonAction([this] { closeWin(); });
    m_view = new NSDownloadPackageViewColor(window);
    m_view->setGeometry(0, 0, kWidth, kHeight);
    m_view->lower();
    m_iPhoenRecoveryTitle = ServiceWindowParts::Label({120, 280, 360, 30}, 18, m_view);
    m_iPhoenRecoveryTitle->setAlignment(Qt::AlignCenter);
    m_iPhoneRecoveryInstructions = ServiceWindowParts::Label({130, 160, 340, 110}, 13, m_view);
    m_iPhoneRecoveryInstructions->setAlignment(Qt::AlignCenter);
    m_iPhoneRecoveryInstructions->setWordWrap(true);
    // Needs both labels, so it runs after they are made; the connection then repeats it at each
    // change of appearance.
    UpdateViewDarkAqua();
    connect(&Appearance::shared(), &Appearance::changed, this, &NSDownloadPackageView::UpdateViewDarkAqua);
    m_runButton = NSButton::CreateColor(kButtonFrame, ColorHex(QStringLiteral("009afa")), 20, m_view);
    m_runButton->setImagePosition(NSButton::ImagePosition::NoImage);
    m_runButton->setCursor(Qt::PointingHandCursor);
    ServiceWindowParts::SetPixelSize(m_runButton, 15);
    connect(m_runButton, &QAbstractButton::clicked, this, &NSDownloadPackageView::RunButtonEvent);
    // Made before the bar so that it lies beneath it; the bar's own background is transparent and
    // lets it show through.
    m_progressBackground = new QLabel(m_view);
    m_progressBackground->setPixmap(NSImageNamed(QStringLiteral("download_bt")));
    m_progressBackground->setScaledContents(true);
    UnflippedFrame::SetFrame(m_progressBackground, kButtonFrame);
    m_progress = new QProgressBar(m_view);
    m_progress->setRange(0, 100);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setStyleSheet(QStringLiteral(
        "QProgressBar { background: transparent; border: none; color: white; font-size: 13px; }"
        "QProgressBar::chunk { background: rgba(255,255,255,90); border-radius: 20px; }"));
    UnflippedFrame::SetFrame(m_progress, kButtonFrame);
    m_progressBackground->hide();
    m_progress->hide();
    m_eDownloadState = NotInstalled;
    // Clicks are ignored until InstalledCheck(false) has found out what the button should do.
    m_isCheck = true;
    m_showSender = nullptr;
    SetEditionTexts();
    UpdateWindowsBt();
}

void NSDownloadPackageView::UpdateViewDarkAqua() {
    // The labels and the view do not exist before the window is loaded.
    if (!isWindowLoaded()) return;
    const DownloadLook look = LookOf(m_view);
    for (QLabel* text : {m_iPhoenRecoveryTitle, m_iPhoneRecoveryInstructions}) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, text == m_iPhoenRecoveryTitle ? look.title : look.instructions);
        text->setPalette(palette);  // on the card of the appearance in use
    }
    m_view->update();
}

// Application name and address depend on the edition, so this runs again at each opening and
// language change. Both are set even without a loaded window; only the labels have to wait for it.
void NSDownloadPackageView::SetEditionTexts() {
    m_strRunAppName = ProductName() + QStringLiteral(".app");
    m_strDownloadAddress = ServiceSettings::Address(ServiceSettings::kProductDownloadAddress) +
                           (International() ? QStringLiteral("/download/CorvanSetup.dmg")
                                            : QStringLiteral("/download/DodAvovuduVuzuv.dmg"));
    if (!isWindowLoaded()) return;
    m_iPhoenRecoveryTitle->setText(ProductName());
    m_iPhoneRecoveryInstructions->setText(Localized(QStringLiteral("iPhoneRecoveryInstructions")));
}

// The state changes in any case; the title is left alone when the key is empty or the window is
// not loaded.
void NSDownloadPackageView::SetState(qint64 state, const QString& titleKey) {
    m_eDownloadState = state;
    if (!titleKey.isEmpty() && isWindowLoaded()) {
        m_runButton->setTitle(Localized(titleKey));
        m_runButton->setTextColor(Qt::white);
    }
}

// The texts must be set before InstalledCheck, which searches for m_strRunAppName. The reset to
// NotInstalled is needed because the check itself only raises the state to Installed: without it,
// an application removed since the last opening would still count as installed.
void NSDownloadPackageView::DownloadPackage(QObject* sender) {
    m_showSender = sender;
    showWindow();
    SetEditionTexts();
    m_isCheck = true;
    SetState(NotInstalled, QStringLiteral("Check"));
    InstalledCheck(false);
    m_timerCheck->start();
}

void NSDownloadPackageView::setLanguage(qint64) {
    if (!isWindowLoaded()) return;
    SetEditionTexts();
    SetState(NotInstalled, QStringLiteral("Check"));
    InstalledCheck(false);
    UpdateWindowsBt();
}

// A direct call settles the button for either result and lets clicks through again. A timer call
// acts only on a find, so it leaves the title of a running or failed download alone.
void NSDownloadPackageView::InstalledCheck(bool fromTimer) {
    const QDir folder(ApplicationsFolder());
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name.startsWith(u'.')) continue;
        if (name == m_strRunAppName) {
            m_eDownloadState = Installed;
            m_strRunAppAddress = folder.filePath(name);
        }
    }
    if (fromTimer) {
        if (m_eDownloadState == Installed) SetState(Installed, QStringLiteral("Run"));
        return;
    }
    m_isCheck = false;
    if (m_eDownloadState == NotInstalled) SetState(NotInstalled, QStringLiteral("UpLoading"));
    else if (m_eDownloadState == Installed) SetState(Installed, QStringLiteral("Run"));
}

void NSDownloadPackageView::Check() {
    // The tick after the one that found the application stops the timer. Until then it goes on
    // through the download and the opening of the image, which is how the window notices that the
    // user has installed the application.
    if (m_eDownloadState == Installed) {
        m_timerCheck->stop();
        return;
    }
    InstalledCheck(true);
}

void NSDownloadPackageView::RunButtonEvent() {
    if (m_isCheck) return;
    switch (m_eDownloadState) {
        case NotInstalled:
        case Failed: StartDownload(); break;
        case Downloaded: OpenDownloadedImage(); break;
        case Installed:
            // When the application cannot be opened, the window falls back to NotInstalled and the
            // next click downloads it.
            if (QDesktopServices::openUrl(QUrl::fromLocalFile(m_strRunAppAddress))) closeWin();
            else SetState(NotInstalled, QStringLiteral("UpLoading"));
            break;
        default: break;
    }
}

void NSDownloadPackageView::StartDownload() {
    m_isCheck = true;
    SetState(Downloading, QStringLiteral("Downlaoding"));
    m_runButton->hide();
    m_progressBackground->show();
    m_progress->show();
    // An earlier download of unknown length may have left the range at 0 to 0, the busy display.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_currentLength = 0;
    m_totalLength = 0;
    // Both sums are cleared so that those of an earlier download cannot vouch for this one.
    m_downloadedSha256.clear();
    m_expectedSha256.clear();
    const QUrl url(m_strDownloadAddress, QUrl::StrictMode);
    const QString folder = DownloadFolder();
    // The local file is named after the product, not after the address: "Corvan Data Recovery.app"
    // becomes "Corvan Data Recovery.dmg".
    m_strOpenAddress = folder + u'/' + QString(m_strRunAppName).remove(QStringLiteral(".app")) + QStringLiteral(".dmg");
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a broken
    // download leaves no partial image under the final name.
    m_file = std::make_unique<QSaveFile>(m_strOpenAddress);
    // The order matters: a refused address touches no disk, and the folder must exist before the
    // file is opened in it.
    if (!ServiceNetwork::IsAllowed(url) || !QDir().mkpath(folder) || !m_file->open(QIODevice::WriteOnly)) {
        m_strOpenAddress = folder;
        return FailDownload();
    }
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    // Each download gets its own number, which the handlers below keep. If this one is 1, a retry
    // is 2, and signals still arriving from the first reply no longer match and are ignored.
    const quint64 generation = ++m_generation;
    m_reply = ServiceNetwork::Manager().get(ServiceNetwork::Request(url, ServiceNetwork::kDownloadStallTimeoutMs));
    connect(m_reply, &QNetworkReply::readyRead, this, [this, generation] {
        if (generation == m_generation) ReceiveData();
    });
    // The handler keeps its own pointer to the reply, because m_reply may by then be null or
    // belong to a newer download; the reply is deleted even when its result is ignored.
    connect(m_reply, &QNetworkReply::finished, this, [this, generation, reply = m_reply] {
        reply->deleteLater();
        if (generation == m_generation) FinishDownload();
    });
}

// File and hash are fed the same pieces, so the sum covers exactly the bytes written.
void NSDownloadPackageView::ReceiveData() {
    if (!m_reply || !m_file) return;
    const QByteArray piece = m_reply->readAll();
    // A short write, as on a full disk, counts as a failed download.
    if (m_file->write(piece) != piece.size()) {
        m_reply->abort();  // ends in FinishDownload with an error
        return;
    }
    m_hash->addData(piece);
    m_currentLength += piece.size();
    m_totalLength = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Multiplying first keeps the integer division useful: 750 of 1000 bytes give 75. The cap
    // covers a server that sends more than it announced.
    if (m_totalLength > 0) m_progress->setValue(int(std::min<qint64>(100, m_currentLength * 100 / m_totalLength)));
    else m_progress->setRange(0, 0);  // no known length: the bar only shows that bytes arrive
}

void NSDownloadPackageView::FinishDownload() {
    // Takes in the bytes that came after the last readyRead; they must be in the file before the
    // commit.
    ReceiveData();
    const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // The commit stands last so that it runs only for a transfer without error and with a 2xx
    // status; an error page never replaces the image.
    const bool ok = m_reply && m_reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
                    m_file && m_file->commit();
    m_reply = nullptr;
    if (!ok) {
        m_strOpenAddress = DownloadFolder();
        return FailDownload();
    }
    // The sum has to be read before the hash object is released below.
    m_downloadedSha256 = QString::fromLatin1(m_hash->result().toHex());
    m_file.reset();
    m_hash.reset();
    FetchChecksumThenFinish();
}

// A checksum from the settings takes precedence; otherwise the update document is asked for
// "product_sha256". With an empty result the state still becomes Downloaded, but
// OpenDownloadedImage then does not open the image.
void NSDownloadPackageView::FetchChecksumThenFinish() {
    const auto finish = [this](const QString& expected) {
        // Brought to the form of m_downloadedSha256, which toHex gives in lower case, because the
        // two are compared exactly.
        m_expectedSha256 = expected.trimmed().toLower();
        m_isCheck = false;
        m_progress->hide();
        m_progressBackground->hide();
        m_runButton->show();
        SetState(Downloaded, QStringLiteral("OpenInstall"));
    };
    const QString setting = ServiceSettings::Value(ServiceSettings::kProductSha256);
    if (!setting.isEmpty()) return finish(setting);
    const quint64 generation = m_generation;
    QPointer<NSDownloadPackageView> self(this);
    ServiceNetwork::Get(NSWindowControllerCheckUpdateApp::DocumentUrl(), ServiceNetwork::kFormTimeoutMs,
                        [self, generation, finish](const ServiceNetwork::Reply& reply) {
                            // The answer may come after this object is gone, so self is tested
                            // before anything is read through it or finish uses its captured this.
                            // An answer for an earlier download is dropped.
                            if (!self || generation != self->m_generation) return;
                            finish(ServiceJson::Text(ServiceJson::Member(ServiceJson::Parse(reply.body), "product_sha256")));
                        });
}

// Reached when a download cannot start as well as when it ends badly. The partly written file is
// discarded and the button comes back; in the state Failed its next click starts over.
void NSDownloadPackageView::FailDownload() {
    if (m_file) m_file->cancelWriting();
    m_file.reset();
    m_hash.reset();
    m_isCheck = false;
    m_progress->hide();
    m_progressBackground->hide();
    m_runButton->show();
    SetState(Failed, QStringLiteral("Downloadfailed"));
}

void NSDownloadPackageView::OpenDownloadedImage() {
    // An unknown checksum counts as a mismatch: two empty strings would otherwise compare equal.
    if (!m_expectedSha256.isEmpty() && m_expectedSha256 == m_downloadedSha256) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_strOpenAddress));
        return;
    }
    // Not verified: the image is not opened; its folder is shown and the user told why.
    QDesktopServices::openUrl(QUrl::fromLocalFile(DownloadFolder()));
    ServiceWindowParts::ShowMessage(Window(), Localized(QStringLiteral("OK")), QString(),
                                    Localized(QStringLiteral("DownloadNotVerified")));
}

void NSDownloadPackageView::closeWin() {
    m_showSender = nullptr;
    close();
    // The cast gives null when there is no delegate or it does not implement this interface; the
    // notice is then skipped.
    if (auto* delegate = dynamic_cast<NSDownloadPackageViewDelegate*>(m_delegate.data())) delegate->NSDownloadPackageView_CloseEvent();
}
