/*
 * Runs the update check and shows its result in one small window. CheckUpdate puts the window into
 * its busy look and asks for the version document; the reply reaches Answer, which picks the
 * outcome, and Finish shows it. A running number ties a reply to the check that asked for it, so
 * only the newest check may change the window. UpdateLanguage lays the parts out for the reading
 * direction and then starts a new check, which is also how the first check begins. Frames count y
 * upwards from the bottom edge.
 */
#include "NSWindowControllerCheckUpdateApp.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>

#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "ServiceJson.h"
#include "ServiceNetwork.h"
#include "ServiceSettings.h"
#include "ServiceWindowParts.h"
#include "TextHelpers.h"
#include "UnflippedFrame.h"

namespace {
// Together these give the left-to-right layout: the text column starts at 30 + 64 + 10 = 104 and
// ends at 440 of the 480 wide window.
constexpr double kLogoX = 30;
constexpr double kLogoSize = 64;
constexpr double kTextWidth = 336;
// The title's box: bottom edge, height for two lines, and the lowest bottom edge it may reach when no
// release notes are shown below it (the notes' own bottom edge).
constexpr double kTitleY = 182;
constexpr double kTitleHeight = 40;
constexpr double kTitleLowestY = 62;
}  // namespace

// Both editions share the configured base address and differ in the path of their document.
QUrl NSWindowControllerCheckUpdateApp::DocumentUrl() {
    const bool international = NSLanguage::shareInstance().International() != 0;
    return ServiceNetwork::Address(ServiceSettings::Address(ServiceSettings::kUpdateAddress),
                                   international ? QStringLiteral("/ios/mac/newversionex.htm")
                                                 : QStringLiteral("/update6/iphone/newversionex.htm"));
}

// Compares from the left and stops at the first unequal part, so "1.10" is newer than "1.9" and
// "2.0" is newer than "1.9.9".
bool NSWindowControllerCheckUpdateApp::isVersion(const QString& remote, const QString& local) {
    const QStringList r = remote.split(u'.');
    const QStringList l = local.split(u'.');
    const auto value = [](const QString& part) { return LeadingIntegerValue(part.toStdString()); };
    for (qsizetype i = 0; i < std::min(r.size(), l.size()); ++i) {
        if (value(r[i]) > value(l[i])) return true;
        if (value(r[i]) < value(l[i])) return false;
    }
    // All shared parts are equal here. A remote version with no extra parts is the same or older:
    // "1.2" against "1.2.1" is no update.
    if (r.size() <= l.size()) return false;
    int64_t rest = 0;
    for (qsizetype i = l.size(); i < r.size(); ++i) rest += value(r[i]);
    return rest > 0;
}

// Creates the parts with left-to-right frames. UpdateLanguage must come last, because it uses
// every one of them and starts the first check.
void NSWindowControllerCheckUpdateApp::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    window->KeepOnlyCloseButton();
    window->setWindowTitle(QString());
    m_logoImage = new QLabel(window);
    m_logoImage->setPixmap(NSImageNamed(QStringLiteral("about_logo")));
    m_logoImage->setScaledContents(true);
    UnflippedFrame::SetFrame(m_logoImage, {kLogoX, 150, kLogoSize, kLogoSize});
    m_newVersionTitle = ServiceWindowParts::Label({kLogoX + kLogoSize + 10, kTitleY, kTextWidth, kTitleHeight}, 15, window);
    m_newVersionTitle->setWordWrap(true);
    m_updateInfo = new QTextEdit(window);
    m_updateInfo->setReadOnly(true);
    ServiceWindowParts::SetPixelSize(m_updateInfo, 13);
    UnflippedFrame::SetFrame(m_updateInfo, {kLogoX + kLogoSize + 10, 62, kTextWidth, 112});
    // The busy bar (y 196 to 206) lies inside the title's box (y 182 to 222), so the two take
    // turns: CheckUpdate hides the title, Finish hides the bar.
    m_loadingShow = new QProgressBar(window);
    m_loadingShow->setRange(0, 0);  // busy
    m_loadingShow->setTextVisible(false);
    UnflippedFrame::SetFrame(m_loadingShow, {kLogoX + kLogoSize + 10, 196, 160, 10});

    m_bottomView = ServiceWindowParts::BottomBar(window, kWidth);
    m_cloesButton = ServiceWindowParts::BarButton(m_bottomView);
    m_updateAppButton = ServiceWindowParts::BarButton(m_bottomView);
    connect(m_cloesButton, &QAbstractButton::clicked, this, [this] { close(); });
    connect(m_updateAppButton, &QAbstractButton::clicked, this, &NSWindowControllerCheckUpdateApp::UpdateButtonEvent);
    UpdateLanguage();
}

void NSWindowControllerCheckUpdateApp::Show() {
    // Has to be read before showWindow, which may load the window and so change the answer.
    const bool loaded = isWindowLoaded();
    showWindow();
    if (loaded) CheckUpdate();  // a first load already checked through UpdateLanguage
}

// Sets captions and x positions. The result title is not translated in place; the new check at the
// end writes it again in the current language.
void NSWindowControllerCheckUpdateApp::UpdateLanguage() {
    if (!isWindowLoaded()) return;
    using namespace ServiceWindowParts;
    const double wC = TitleButton(m_cloesButton, Localized(QStringLiteral("CloesBt")), 10, 70);
    const double wU = TitleButton(m_updateAppButton, Localized(QStringLiteral("UpdateAppBt")), 10, 0);
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    PlaceBarButtons(kWidth, rtl, m_cloesButton, wC, m_updateAppButton, wU);
    const NSRect logo = UnflippedFrame::Frame(m_logoImage);
    // Mirrored, the logo goes to 480 - (64 + 30) = 386.
    const double logoX = rtl ? kWidth - (logo.width + kLogoX) : kLogoX;
    UnflippedFrame::SetOrigin(m_logoImage, logoX, logo.y);
    // Each part sits 10 beside the logo. Mirrored, the title starts at 386 - (336 + 10) = 40 and
    // the narrower busy bar at 386 - (160 + 10) = 216. The sums start from constants and sizes, so
    // repeated calls do not drift.
    for (QWidget* view : std::initializer_list<QWidget*>{m_newVersionTitle, m_updateInfo, m_loadingShow}) {
        const NSRect f = UnflippedFrame::Frame(view);
        UnflippedFrame::SetOrigin(view, rtl ? logoX - (f.width + 10) : logoX + logo.width + 10, f.y);
    }
    // AlignAbsolute keeps Qt from swapping left and right by itself in a right-to-left layout.
    m_newVersionTitle->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_updateInfo->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    CheckUpdate();
    UpdateWindowsBt();
}

void NSWindowControllerCheckUpdateApp::CheckUpdate() {
    m_state = State::Checking;
    m_loadingShow->show();
    m_newVersionTitle->hide();
    m_updateAppButton->hide();
    m_updateInfo->hide();
    // Finish shows the notes also when the program is up to date, so text from an earlier check
    // must be gone by then.
    m_updateInfo->setPlainText(QString());
    // If a language change starts check 2 while check 1 is still out, the reply to 1 finds 2 in
    // the member and is dropped. The QPointer covers a window destroyed in the meantime.
    const quint64 generation = ++m_generation;
    QPointer<NSWindowControllerCheckUpdateApp> self(this);
    ServiceNetwork::Get(DocumentUrl(), ServiceNetwork::kFormTimeoutMs, [self, generation](const ServiceNetwork::Reply& reply) {
        if (self && generation == self->m_generation) self->Answer(reply.received, reply.body);
    });
}

// Ends in exactly one Finish. A missing reply, unparsable text and a version that is no string
// count as a failed check, not as up to date.
void NSWindowControllerCheckUpdateApp::Answer(bool received, const QByteArray& body) {
    const auto document = received ? ServiceJson::Parse(body) : std::nullopt;
    const auto version = ServiceJson::Member(document, "version");
    if (!version || !version->isString()) return Finish(State::CheckFailed, QStringLiteral("CheckUpdateFailed"));
    if (!isVersion(QString::fromStdString(version->asString()), QCoreApplication::applicationVersion()))
        return Finish(State::UpToDate, QStringLiteral("NotUpdate"));
    // Notes and address are stored before Finish shows the notes and the button that uses the
    // address.
    m_updateInfo->setPlainText(ServiceJson::Text(ServiceJson::Member(document, "info")));
    m_strUrlDownload = ServiceJson::Text(ServiceJson::Member(document, "download"));
    Finish(State::UpdateAvailable, QStringLiteral("HasUpdate"));
}

// The order matters: FitTitle measures the new title text and looks at whether the notes are
// shown, so both are settled before it.
void NSWindowControllerCheckUpdateApp::Finish(State state, const QString& titleKey) {
    m_state = state;
    m_loadingShow->hide();
    m_newVersionTitle->setText(Localized(titleKey));
    m_newVersionTitle->show();
    m_updateInfo->setVisible(state != State::CheckFailed);
    FitTitle();
    m_updateAppButton->setVisible(state == State::UpdateAvailable);
}

void NSWindowControllerCheckUpdateApp::FitTitle() {
    // A message longer than two lines (most languages' network failure) grows downwards, keeping its
    // top edge, into the room the hidden release notes leave; beside the notes it keeps two lines.
    const double top = kTitleY + kTitleHeight;
    // isVisibleTo asks whether the notes would show with the window, which also works while the
    // window itself is not on screen.
    const double lowest = m_updateInfo->isVisibleTo(Window()) ? kTitleY : kTitleLowestY;
    const double needed = m_newVersionTitle->heightForWidth(int(kTextWidth));
    // With the notes shown the range is 40 to 40. Without them it is 40 to 160: a text needing 60
    // gets a box from y 162 to the unchanged top at 222. The upper bound never falls below the
    // lower one, as std::clamp requires.
    const double height = std::clamp(needed, kTitleHeight, top - lowest);
    const NSRect f = UnflippedFrame::Frame(m_newVersionTitle);
    UnflippedFrame::SetFrame(m_newVersionTitle, {f.x, top - height, f.width, height});
}

void NSWindowControllerCheckUpdateApp::UpdateButtonEvent() {
    // StrictMode makes a malformed address invalid instead of repairing it; the click then does
    // nothing. QUrl gives the scheme in lower case, so "HTTPS" passes the comparison too.
    const QUrl url(m_strUrlDownload, QUrl::StrictMode);
    // Only a web address goes to the browser.
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(url);
}
