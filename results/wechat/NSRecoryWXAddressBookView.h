// NSRecoryWXAddressBookView: the WeChat contacts view (kind 12). For the account chosen in the
// pop-up (with its avatar) it shows an outline of contact groups (friends, official accounts,
// group chats with one room per chat), the contacts of the chosen group with their avatars, and
// a detail pane of the contact last clicked or reached with the arrow keys. Every contact entry
// of every account's full lists is one row of the record model (accounts in scan order, then
// groups, own contacts before the rooms'), so ticks, the count (entries), the container's
// select-all and the save follow the table view base; a group's box ticks all its contacts.
// The show-deleted filter shows each account's deleted-only groups; the search regroups the
// matches. Results are shown as they arrive (no refresh timer). Avatars come from the shared
// RemoteImageLoader, asked only for the contact rows on screen (again when the table scrolls or
// grows), never from painting.
// Main thread only; the save runs the frozen WxContactsExport.
#pragma once

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <optional>

#include "NSRecoryTableView.h"
#include "NSWxChatAddressBookAccount.h"
#include "OutlineViewEvent.h"
#include "RecordTableModelOf.h"
#include "WxContactColumns.h"
#include "WxContactInfoPane.h"
#include "WxGroupTreeModel.h"

class NSRecoryWXAddressBookView : public NSRecoryTableView, public OutlineViewEventDelegate {
    Q_OBJECT
public:
    using ContactModel = RecordTableModelOf<WxContactColumns>;
    using Group = NSWxChatAddressBookGroupModel;
    using GroupList = NSWxChatAddressBookAccount::GroupList;

    static constexpr int kRightWidth = WxContactInfoPane::kWidth;

    explicit NSRecoryWXAddressBookView(QObject* parent = nullptr);

    void StartUpdateUI() override;
    void AddRecoryFile(const RecoryResults& results) override;
    void SetShowDeleteFile(bool showDeleteOnly) override;
    void SearchKey(const QString& key) override;

    // ---- what the controls send ----
    // The pop-up chose account `index`; -1 (nothing chosen) is ignored.
    void SelectAccountIndex(int index);
    // A group (or room) of the outline was chosen; an invalid index chooses none.
    void SelectOutlineViewCell(const QModelIndex& index);
    void OutlineViewSelectRowEvent(OutlineViewEvent* outline) override;
    // The group's box was switched: every contact of the group (and of its rooms) with it.
    void TickGroup(const QModelIndex& index, bool on);

    // ---- for tests and tools ----
    ContactModel* Contacts() const { return m_contacts; }
    WxGroupTreeModel* Groups() const { return m_groups; }
    int SelectBookAccount() const { return m_account; }
    const Group* SelectBookGroupModel() const { return m_group.get(); }
    // The contact on show in the detail pane; null when none.
    const NSWxChatAddressBookModel* SelectAddressBookModel() const;
    QComboBox* AccountBox() const { return m_AccountBox; }
    QLabel* AccountImage() const { return m_AccountImage; }
    QLineEdit* Search() const { return m_Search; }
    OutlineViewEvent* AddressBookTableView() const { return m_AddressBookTableView; }
    WxContactInfoPane* RightView() const { return m_RightView; }
    QWidget* LeftView() const { return m_LeftView; }
    // The groups the outline shows for an account (search result, deleted-only or full).
    const GroupList& ShownGroups(int account) const;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void UpdataUiFinish() override;
    void ClearRecords() override;
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override;
    void ShowDetail(int row) override;
    void UpdateTexts() override;
    void RefreshUI() override;

private:
    void FillAccounts();
    void ShowAccountImage();
    void ShowGroups();
    void FetchAvatars();
    bool isContactTicked(const NSWxChatAddressBookModel* contact) const;

    Delivered<NSWxChatAddressBookAccount> m_accounts;
    std::vector<std::optional<GroupList>> m_search;  // by account: the search's groups
    int m_account = -1;
    std::shared_ptr<const Group> m_group;
    QHash<const NSWxChatAddressBookModel*, int> m_rowOf;  // contact entry -> model row
    std::vector<char> m_inGroup;                          // by model row: in the chosen group
    QPointer<ContactModel> m_contacts;
    QPointer<WxGroupTreeModel> m_groups;
    QPointer<QWidget> m_LeftView;
    QPointer<QLabel> m_AccountImage;
    QPointer<QComboBox> m_AccountBox;
    QPointer<QLineEdit> m_Search;
    QPointer<OutlineViewEvent> m_AddressBookTableView;
    QPointer<WxContactInfoPane> m_RightView;
};
