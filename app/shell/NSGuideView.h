// NSGuideView: the first-run guide as a page that a window can embed: the same two choices as
// the guide window (the maker's desktop product, or this program), reported to a delegate instead
// of a completion; the phone choice also records that the guide is done. Either choice then closes
// the window that holds the page. The page loaded last is reachable through shareInstance().
// Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "NSButton.h"
#include "ViewController.h"

class NSGuideViewDelegate {
public:
    virtual ~NSGuideViewDelegate() = default;
    virtual void SelectPCRecovery() {}
    virtual void SelectMobileRecovery() {}
};

class NSGuideView : public ViewController {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    using ViewController::ViewController;
    ~NSGuideView() override;

    // The page loaded last, or none.
    static NSGuideView* shareInstance();
    // The delegate must be a QObject implementing NSGuideViewDelegate; none clears it.
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    void UpdateLanguage();
    void GuidePC_Bt_Event();
    void GuideIOS_Bt_Event();
    void CloseGuide();

    QLabel* GuideTitle() const { return m_guideTitle; }
    QLabel* GuidePCTitle() const { return m_guidePCTitle; }
    QLabel* GuidePCText() const { return m_guidePCText; }
    QLabel* GuideIOSTitle() const { return m_guideIOSTitle; }
    QLabel* GuideIOSText() const { return m_guideIOSText; }
    NSButton* GuidePCButton() const { return m_pcButton; }
    NSButton* GuideIOSButton() const { return m_iosButton; }

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;

private:
    NSGuideViewDelegate* Delegate() const { return dynamic_cast<NSGuideViewDelegate*>(m_delegate.data()); }

    QPointer<QObject> m_delegate;
    QLabel* m_guideTitle = nullptr;
    QLabel* m_guidePCTitle = nullptr;
    QLabel* m_guidePCText = nullptr;
    QLabel* m_guideIOSTitle = nullptr;
    QLabel* m_guideIOSText = nullptr;
    NSButton* m_pcButton = nullptr;
    NSButton* m_iosButton = nullptr;
};
