// SourceAlerts: the alerts of the device and backup pages, all informational with an empty
// message text and the localised text as informative text: the one-button alert (modal or as
// a sheet) and the encrypted-backup sheet with its tutorial link. Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace SourceAlerts {

// Application-modal; one button with the text of buttonKey. Returns when it is closed.
void RunTextAlert(const QString& text, const QString& buttonKey = QStringLiteral("ok"));
// The same as a sheet on the window of `view`; `done` runs when it is closed.
void ShowTextSheet(QWidget* view, const QString& text, std::function<void()> done = {});
// "IsEncryptedTitle" with the buttons "Tutorial" (opens the address of "TutorialURL") and "ok",
// as a sheet on the window of `view`.
void ShowEncryptedSheet(QWidget* view);
// Opens the text as a web address when it is one (http or https only); false otherwise.
bool OpenWebAddress(const QString& text);

}  // namespace SourceAlerts
