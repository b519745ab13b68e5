// NSBackUpView: the backup and analysis progress page. It runs the backup of a connected phone
// and then the manifest analysis, or the analysis of a listed backup alone, shows a bar under a
// title and three lines of advice, and tells the home window the outcome; it refuses an
// encrypted backup before any analysis. It is the backup delegate of DeviceManage for the whole
// run. Progress may be written from any thread (an atomic value, redrawn on the main thread);
// everything else happens on the main thread.
#pragma once

#include <QLabel>
#include <array>
#include <atomic>
#include <memory>

#include "BackUpDelegate.h"
#include "DelegateLifetime.h"
#include "DeviceInfo.h"
#include "NSBackUpViewDelegate.h"
#include "ScanCategory.h"
#include "ViewController.h"

#include "NSViewColor.h"

class NSBackUpView : public ViewController, public BackUpDelegate {
    Q_OBJECT
public:
    explicit NSBackUpView(QObject* parent = nullptr);
    ~NSBackUpView() override;

    void setDelegate(NSBackUpViewDelegate* delegate) { m_delegate.Set(delegate); }
    NSBackUpViewDelegate* delegate() const { return m_delegate.get(); }

    // From the device page: backup, then analysis.
    void StartBackUp(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection);
    // From the backup list: analysis only; an encrypted backup is refused.
    void StartAnalyze(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection);

    // BackUpDelegate
    void BackUpProgress(int percent) override { setNProgress(percent); }
    void BackUpFinish(const std::string& error, const std::shared_ptr<DeviceInfo>& info) override;
    void Analyze(int percent) override { setNProgress(percent); }
    void AnalyzeFinish(const std::string& error) override;

    // Stores at once on the calling thread; the bar is redrawn on the main thread.
    void setNProgress(int percent);
    int nProgress() const { return m_progress.load(); }
    int ProgressType() const { return m_progressType; }
    const std::shared_ptr<DeviceInfo>& Info() const { return m_info; }
    const SelectionArray& SelectFileTypeData() const { return m_selectFileTypeData; }

    void UpdateLanguage();
    void RefreshUI();

    QLabel* ProgressTitle() const { return m_progressTitle; }
    QLabel* InfoTitle(int row) const { return m_infoTitles.at(size_t(row - 1)); }
    NSViewColor* ProgressBackgroundView() const { return m_track; }
    NSViewColor* ProgressView() const { return m_fill; }
    QWidget* InfoContentView() const { return m_infoContentView; }
    QLabel* iPhoneIcon() const { return m_iPhoneIcon; }
    NSViewColor* InfoView() const { return m_infoView; }
    QLabel* InfoIcon(int row) const { return m_infoIcons.at(size_t(row - 1)); }

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;

private:
    void BeginPhase(int progressType);
    void SetProgressTitle();
    void ApplyAppearance();
    void RedrawFill();
    void HandleBackUpFinish(const QString& error, const std::shared_ptr<DeviceInfo>& info);
    void HandleAnalyzeFinish(const QString& error);
    void FailWithAlert(const QString& text);
    void Fail();

    DelegateRef<NSBackUpViewDelegate> m_delegate;
    std::atomic<int> m_progress{0};
    int m_progressType = 0;  // 0 backing up, 1 reading the manifest
    std::shared_ptr<DeviceInfo> m_info;
    SelectionArray m_selectFileTypeData;

    NSViewColor* m_infoContentView = nullptr;
    QLabel* m_iPhoneIcon = nullptr;
    NSViewColor* m_infoView = nullptr;
    std::array<QLabel*, 3> m_infoIcons{};
    std::array<QLabel*, 3> m_infoTitles{};
    QLabel* m_progressTitle = nullptr;
    NSViewColor* m_track = nullptr;
    NSViewColor* m_fill = nullptr;
};
