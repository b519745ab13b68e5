/*
 * Builds alerts through one helper and shows them either modally, blocking the caller, or as
 * sheets whose outcome arrives in a callback. The encrypted-backup sheet passes its tutorial
 * address through the same check as any other caller of OpenWebAddress.
 */
#include "SourceAlerts.h"

#include <QDesktopServices>
#include <QUrl>

#include "Alert.h"
#include "EngineLog.h"
#include "NSLanguage.h"

namespace SourceAlerts {
namespace {

// Buttons are added in the order of the keys, which decides the result each one returns.
std::unique_ptr<Alert> MakeAlert(const QString& text, std::initializer_list<QString> buttonKeys) {
    auto alert = std::make_unique<Alert>();
    for (const QString& key : buttonKeys) alert->addButtonWithTitle(Localized(key));
    alert->setMessageText(QString());
    alert->setInformativeText(text);
    alert->setAlertStyle(Alert::Style::Informational);
    return alert;
}

}  // namespace

void RunTextAlert(const QString& text, const QString& buttonKey) { MakeAlert(text, {buttonKey})->runModal(); }

void ShowTextSheet(QWidget* view, const QString& text, std::function<void()> done) {
    Alert::beginSheetModalForWindow(MakeAlert(text, {QStringLiteral("ok")}), view ? view->window() : nullptr,
                                    [done = std::move(done)](int) {
                                        // done is empty by default, and calling an empty
                                        // std::function throws.
                                        if (done) done();
                                    });
}

void ShowEncryptedSheet(QWidget* view) {
    Alert::beginSheetModalForWindow(
        MakeAlert(Localized("IsEncryptedTitle"), {QStringLiteral("Tutorial"), QStringLiteral("ok")}),
        view ? view->window() : nullptr, [](int result) {
            // Tutorial is the first key passed above, so its button gives this result; reordering
            // the keys would make ok open the page.
            if (result == kAlertFirstButtonReturn) OpenWebAddress(Localized("TutorialURL"));
        });
}

// The address comes from a language table, which is data: only a web address is opened, never
// a local file or another program's scheme.
bool OpenWebAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty()) {
        EngineLog("教程地址不是网址: " + text.toStdString());
        return false;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace SourceAlerts
