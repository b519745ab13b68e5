// NSGuideWindowController: the first-run guide. It offers recovery from an iPhone (this program)
// or from a computer (the maker's desktop product, through its offer window). The phone choice
// records that the guide is done, runs the completion (which opens the home window) and then
// closes the guide; the computer choice shows the download window and, once that closed, runs the
// completion and closes the guide without recording anything, so the guide comes again at the
// next launch. The application delegate keeps the controller while the guide is shown.
// Main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <functional>

#include "NSDownloadPackageView.h"
#include "ShellWindowController.h"

class NSGuideWindowController : public ShellWindowController, public NSDownloadPackageViewDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 440;

    explicit NSGuideWindowController(QObject* parent = nullptr)
        : ShellWindowController("NSGuideWindowController", {kWidth, kHeight}, parent) {}

    void setHandlerComplete(std::function<void()> handler) { m_handlerComplete = std::move(handler); }
    const std::function<void()>& handlerComplete() const { return m_handlerComplete; }

    void UpdateLanguage();
    void GuideIOS_Bt_Event();
    void GuidePC_Bt_Event();
    // The product window closed itself.
    void NSDownloadPackageView_CloseEvent() override;

    QLabel* GuideTitle() const { return m_guideTitle; }
    QLabel* GuidePCTitle() const { return m_guidePCTitle; }
    QLabel* GuidePCText() const { return m_guidePCText; }
    QLabel* GuidePCImage() const { return m_guidePCImage; }
    QLabel* GuideIOSTitle() const { return m_guideIOSTitle; }
    QLabel* GuideIOSText() const { return m_guideIOSText; }
    QLabel* GuideIOSImage() const { return m_guideIOSImage; }
    QPushButton* GuidePCButton() const { return m_pcButton; }
    QPushButton* GuideIOSButton() const { return m_iosButton; }

protected:
    void windowDidLoad() override;

private:
    // Runs the completion, then closes the guide once the current work on the main thread is done.
    void Finish();

    std::function<void()> m_handlerComplete;
    QLabel* m_guideTitle = nullptr;
    QLabel* m_guidePCTitle = nullptr;
    QLabel* m_guidePCText = nullptr;
    QLabel* m_guidePCImage = nullptr;
    QLabel* m_guideIOSTitle = nullptr;
    QLabel* m_guideIOSText = nullptr;
    QLabel* m_guideIOSImage = nullptr;
    QPushButton* m_pcButton = nullptr;
    QPushButton* m_iosButton = nullptr;
};
