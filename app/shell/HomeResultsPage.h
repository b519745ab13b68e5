// HomeResultsPage: what the home window needs of its results page (page 3): the page's view, a
// scan of the analysed backup with the user's selection, its texts, and a stop of all it runs
// when the program quits. The page goes back home by calling the handler it was given. The home
// window owns the page; main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "DeviceInfo.h"
#include "ScanCategory.h"

class HomeResultsPage {
public:
    virtual ~HomeResultsPage() = default;

    // The page's view; the home window places it and takes it over.
    virtual QWidget* view() = 0;
    virtual void StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) = 0;
    virtual void UpdateLanguage() = 0;
    // Stops the page's own workers (the save) before the program quits.
    virtual void StopForQuit() {}
    // What the page calls when the user went back home.
    void SetBackHomeHandler(std::function<void()> handler) { m_backHome = std::move(handler); }

protected:
    void BackHome() const {
        if (m_backHome) m_backHome();
    }

private:
    std::function<void()> m_backHome;
};
