// RecoryPagePlaceholder: the results page stand-in that the home window shows until the results
// browser is part of the program: it starts the scan through DeviceManage, shows the scan's
// state in one line, and offers the way back home (stopping the scan first). Owned by the home
// window; main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "HomeResultsPage.h"
#include "ViewController.h"

class RecoryPagePlaceholder : public ViewController, public HomeResultsPage {
    Q_OBJECT
public:
    explicit RecoryPagePlaceholder(QObject* parent = nullptr);

    QWidget* view() override { return ViewController::view(); }
    void StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) override;
    void UpdateLanguage() override;
    void BackHomeEvent();

    QPushButton* BackHomeButton() const { return m_back; }

protected:
    std::unique_ptr<QWidget> loadView() override;

private:
    void ShowState();

    QLabel* m_state = nullptr;
    QPushButton* m_back = nullptr;
    QTimer m_poll;
};
