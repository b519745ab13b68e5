/*
 * Hands a fixed https address to the desktop's URL handler and reports whether that succeeded.
 */
#include "WebWindowController.h"

#include <QDesktopServices>

QUrl WebWindowController::PageAddress() { return QUrl(QStringLiteral("https://www.corvan.cn/pdf/tos.html")); }

bool WebWindowController::showWindow() { return QDesktopServices::openUrl(PageAddress()); }
