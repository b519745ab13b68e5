// NSRecoryPage: the results page as the home window's page 3: the results container
// (NSRecoryView) over the scan of DeviceManage. It passes the container's way back home to the
// home window and, when the program quits, stops a running save. Owns the container and the
// engine link it uses; main thread only.
#pragma once

#include <memory>

#include "HomeResultsPage.h"
#include "NSRecoryView.h"
#include "NSRecoryViewDelegate.h"
#include "RecoryScanEngine.h"

class DeviceManage;

class NSRecoryPage : public HomeResultsPage, public NSRecoryViewDelegate {
public:
    explicit NSRecoryPage(DeviceManage& manager);
    ~NSRecoryPage() override;

    QWidget* view() override { return m_page->view(); }
    void StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) override {
        m_page->StartScan(std::move(info), selection);
    }
    void UpdateLanguage() override { m_page->UpdateLanguage(); }
    void StopForQuit() override { m_page->StopRecoveryButton(); }

    // NSRecoryViewDelegate
    void BackHomeEvent() override { BackHome(); }

    NSRecoryView& RecoryView() { return *m_page; }

private:
    std::unique_ptr<RecoryScanEngineOf<DeviceManage>> m_engine;  // outlives the page
    std::unique_ptr<NSRecoryView> m_page;
};
