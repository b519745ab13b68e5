// WebWindowController: shows the maker's terms and privacy page. The page opens in the user's
// web browser over https, requested afresh at every showing; the program embeds no web view.
// One shared instance for the whole process; main thread only.
#pragma once

#include <QUrl>

#include "SharedInstance.h"

class WebWindowController : public SharedInstance<WebWindowController> {
public:
    static QUrl PageAddress();
    // Opens the page; false when no browser took it.
    bool showWindow();

private:
    friend class SharedInstance<WebWindowController>;
    WebWindowController() = default;
};
