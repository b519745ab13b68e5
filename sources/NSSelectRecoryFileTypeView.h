// NSSelectRecoryFileTypeView: the data-kind selection page: one check box per data kind in three
// panels, a select-all box, a start button and (inside the backup list) a back button. It keeps
// the selection array (17 texts "1"/"0" by data-kind id) in step with the boxes and hands a copy
// to its delegate on start, then shows a loading view. The page owns its controls; the delegate
// is weak. Main thread only.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <array>
#include <vector>

#include "DataKindTable.h"
#include "DelegateLifetime.h"
#include "NSSelectRecoryFileTypeViewDelegate.h"
#include "ViewController.h"

class NSButton;
class ProgressSpinner;

class NSSelectRecoryFileTypeView : public ViewController {
    Q_OBJECT
public:
    explicit NSSelectRecoryFileTypeView(QObject* parent = nullptr);
    ~NSSelectRecoryFileTypeView() override;

    void setDelegate(NSSelectRecoryFileTypeViewDelegate* delegate) { m_delegate.Set(delegate); }
    NSSelectRecoryFileTypeViewDelegate* delegate() const { return m_delegate.get(); }

    // Resets the page for a new phone or backup: every kind chosen, the selection showing. The
    // name is not used.
    void SetDeviceInfo(const QString& deviceName);
    void SetBackButtonVisible(bool visible);
    void UpdateLanguage();
    void RefreshUI();

    const SelectionArray& SelectFileTypeData() const { return m_selectFileTypeData; }

    // The kinds the results page can show (by data-kind id). A kind that is not offered has its
    // box disabled and is never chosen. Empty (the default): every kind is offered.
    static void SetOfferedKinds(std::vector<bool> offered);
    static bool IsOffered(int nDataType);

    // Actions.
    void StartRecoryButtonEvent();
    void BackButtonEvent();
    void TypeBoxEvent(int nDataType);
    void AllSelectEvent();
    void CheckAllSelect();

    // The controls, for the embedding pages and tests.
    QCheckBox* TypeBox(int nDataType) const { return m_boxes.at(size_t(nDataType)); }
    QCheckBox* AllSelect() const { return m_allSelect; }
    NSButton* StartRecoryButton() const { return m_startButton; }
    NSButton* BackButton() const { return m_backButton; }
    QWidget* SelectFileTypeView() const { return m_selectFileTypeView; }
    QWidget* LoadingView() const { return m_loadingView; }
    bool IsLoadingAnimating() const;

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;

private:
    struct Panel {
        QWidget* titleBar = nullptr;
        QLabel* titleText = nullptr;
        QWidget* content = nullptr;
    };
    void ShowSelection();
    void SetAllBoxes(Qt::CheckState state);
    void LayOutPanels(double W, double aboveY);
    void LayOutBoxes(const DataKindPanel& panel, QWidget* content);
    void ApplyAppearance();

    DelegateRef<NSSelectRecoryFileTypeViewDelegate> m_delegate;
    SelectionArray m_selectFileTypeData;

    // Children of the page's root view (owned by it).
    QWidget* m_selectFileTypeView = nullptr;
    NSButton* m_backButton = nullptr;
    QLabel* m_selectRecoryText = nullptr;
    std::array<Panel, 3> m_panels{};
    std::array<QCheckBox*, kDataKindRows> m_boxes{};
    QCheckBox* m_allSelect = nullptr;
    NSButton* m_startButton = nullptr;
    QWidget* m_loadingView = nullptr;
    ProgressSpinner* m_loadingAnimation = nullptr;
    QLabel* m_loadingText = nullptr;
};
