// NSRecoryContactView: the contacts view (kind 7): a narrow table of contacts (tick, name) and
// beside it a pane with the picture, name, phone and e-mail of the contact last clicked or
// reached with the arrow keys (its picture decoded off the main thread, the stand-in shown until
// it arrives). Searched by name and phone; saved as a folder with one CSV file and the contacts'
// pictures. Texts from the backup are shown as plain text. Main thread only; the export runs on
// the save thread.
#pragma once

#include <QLabel>
#include <QPointer>

#include "ContactColumns.h"
#include "LatestPicture.h"
#include "NSRecoryTableView.h"
#include "RecordTableModelOf.h"

class NSRecoryContactView : public NSRecoryTableView {
    Q_OBJECT
public:
    using ContactModel = RecordTableModelOf<ContactColumns>;

    static constexpr int kTableWidth = 210;

    explicit NSRecoryContactView(QObject* parent = nullptr);

    void AddRecoryFile(const RecoryResults& results) override;
    ContactModel* Contacts() const { return m_contacts; }

    // The detail pane and its fields (for tests and tools).
    QWidget* InfoView() const { return m_InfoView; }
    QLabel* ContactImage() const { return m_ContactImage; }
    QLabel* ContactName() const { return m_ContactName; }
    QLabel* ContactPhone() const { return m_ContactPhone; }
    QLabel* ContactEmail() const { return m_ContactEmail; }
    QLabel* ShowInfoPhoneTitle() const { return m_ShowInfoPhoneTitle; }
    QLabel* ShowInfoEmailTitle() const { return m_ShowInfoEmailTitle; }
    // True while the shown contact's picture is on its way.
    bool isLoadingPicture() const { return m_loading.Pending(); }

protected:
    void viewDidLoad() override;
    void ClearRecords() override { m_contacts->SetRecords({}); }
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override;
    void ShowDetail(int row) override;
    void UpdateTexts() override;
    void RefreshUI() override;

private:
    void ShowContactInfo(const NSContactData* contact);
    void ShowPicture();

    QPointer<ContactModel> m_contacts;
    QPointer<QWidget> m_InfoView;
    QPointer<QLabel> m_ContactImage, m_ContactName, m_ContactPhone, m_ContactEmail;
    QPointer<QLabel> m_ShowInfoPhoneTitle, m_ShowInfoEmailTitle;
    QImage m_picture;  // the shown contact's picture at 106 high; null: the bundle's stand-in
    LatestPicture m_loading;  // the shown contact's picture on its way, decoded off this thread
};
