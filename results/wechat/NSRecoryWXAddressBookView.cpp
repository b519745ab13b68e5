#include "NSRecoryWXAddressBookView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "Appearance.h"
#include "CsvFile.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSWXAddressBookCell.h"
#include "NSWXAddressBookInfoCell.h"
#include "PlainText.h"
#include "RecoryDataType.h"
#include "RemoteImageLoader.h"
#include "SearchText.h"
#include "WxContactsExport.h"
#include "WxContactsSearch.h"

namespace {
constexpr int kAccountImageSize = 36;
constexpr int kAccountBoxWidth = 220;
constexpr int kAccountBoxHeight = 26;
constexpr int kSearchHeight = 26;
constexpr int kTopGap = 20;
constexpr int kLeadingGap = 44;
constexpr int kContactRowHeight = 26;
const QString kStandIn = QStringLiteral("AddressBookInfo_logo");

// The contact entries of an account's full lists, in the order the save of everything writes
// them: each group's own contacts, then those of each of its rooms.
void AppendEntries(const NSWxChatAddressBookAccount& account, RecordTableModelOf<WxContactColumns>::Records& out) {
    for (const auto& group : account.AddressBookList) {
        if (!group) continue;
        for (const auto& c : group->AddressBookModelList)
            if (c) out.push_back(c);
        for (const auto& room : group->NextModel)
            if (room)
                for (const auto& c : room->AddressBookModelList)
                    if (c) out.push_back(c);
    }
}
}  // namespace

NSRecoryWXAddressBookView::NSRecoryWXAddressBookView(QObject* parent)
    : NSRecoryTableView(RecoryDataType::WXAddressBook, {}, parent) {
    m_contacts = new ContactModel(this);
    SetModel(m_contacts);
    // The contact table shows the chosen group's contacts (the filter and search still apply).
    Proxy()->SetRowFilter([this](int row) { return row >= 0 && size_t(row) < m_inGroup.size() && m_inGroup[size_t(row)]; });
    m_groups = new WxGroupTreeModel([this](const NSWxChatAddressBookModel* c) { return isContactTicked(c); }, this);
    // The group boxes follow every change of the contacts' ticks.
    connect(m_contacts, &QAbstractItemModel::dataChanged, m_groups, &WxGroupTreeModel::TicksChanged);
}

bool NSRecoryWXAddressBookView::isContactTicked(const NSWxChatAddressBookModel* contact) const {
    const auto it = m_rowOf.constFind(contact);
    return it != m_rowOf.constEnd() && m_contacts->isRecordTicked(*it);
}

void NSRecoryWXAddressBookView::viewDidLoad() {
    NSRecoryTableView::viewDidLoad();
    QWidget* box = RecoryView();
    m_LeftView = new QWidget(box);
    m_AccountImage = new QLabel(m_LeftView);
    m_AccountImage->setScaledContents(true);
    m_AccountImage->resize(kAccountImageSize, kAccountImageSize);
    m_AccountBox = new QComboBox(m_LeftView);
    m_AccountBox->resize(kAccountBoxWidth, kAccountBoxHeight);
    connect(m_AccountBox, &QComboBox::activated, this, &NSRecoryWXAddressBookView::SelectAccountIndex);
    m_Search = new QLineEdit(m_LeftView);
    m_Search->setClearButtonEnabled(true);
    m_Search->resize(m_Search->width(), kSearchHeight);
    connect(m_Search, &QLineEdit::textChanged, this, &NSRecoryWXAddressBookView::SearchKey);

    m_AddressBookTableView = new OutlineViewEvent(m_LeftView);
    m_AddressBookTableView->setModel(m_groups);
    m_AddressBookTableView->setItemDelegate(new NSWXAddressBookCell(m_AddressBookTableView));
    m_AddressBookTableView->setHeaderHidden(true);
    m_AddressBookTableView->setFrameShape(QFrame::NoFrame);
    m_AddressBookTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_AddressBookTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_AddressBookTableView->setEventdelegate(this);
    m_AddressBookTableView->viewport()->installEventFilter(this);
    connect(m_AddressBookTableView, &QTreeView::clicked, this, &NSRecoryWXAddressBookView::SelectOutlineViewCell);
    ApplyTableColours(m_AddressBookTableView);

    // The contact table: tick and avatar with nickname, no header.
    Table()->setParent(m_LeftView);
    Table()->horizontalHeader()->hide();
    Table()->verticalHeader()->setDefaultSectionSize(kContactRowHeight);
    Table()->setItemDelegate(new NSWXAddressBookInfoCell(Table()));

    m_RightView = new WxContactInfoPane(box);
    // A picture that arrives repaints the rows that show it.
    connect(&RemoteImageLoader::shared(), &RemoteImageLoader::ImageArrived, Table()->viewport(),
            qOverload<>(&QWidget::update));
    // Rows that come into view (scrolled to, or a taller table) ask for their avatars.
    // (The table base already watches its viewport.)
    connect(Table()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FetchAvatars(); });
    m_AccountImage->setPixmap(NSImageNamed(kStandIn));
    UpdateTexts();
}

bool NSRecoryWXAddressBookView::eventFilter(QObject* watched, QEvent* event) {
    const bool rowsShown = event->type() == QEvent::Resize || event->type() == QEvent::Show;
    if (rowsShown && Table() && watched == Table()->viewport()) FetchAvatars();
    // A press on a group's box switches its tick (and does not choose the group).
    if (m_AddressBookTableView && watched == m_AddressBookTableView->viewport() &&
        event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = m_AddressBookTableView->indexAt(at);
        if (index.isValid() &&
            NSWXAddressBookCell::BoxRect(m_AddressBookTableView->visualRect(index), RightToLeft()).contains(at)) {
            TickGroup(index, !index.data(WxGroupTreeModel::TickedRole).toBool());
            return true;
        }
    }
    return NSRecoryTableView::eventFilter(watched, event);
}

// ---- results ----

void NSRecoryWXAddressBookView::StartUpdateUI() {
    NSRecoryTableView::StartUpdateUI();
    StopRefreshTimer();  // results are shown as they arrive
}

void NSRecoryWXAddressBookView::AddRecoryFile(const RecoryResults& results) {
    view();
    m_accounts = RecoryResultsAs<Delivered<NSWxChatAddressBookAccount>>(results);
    ContactModel::Records records;
    if (m_accounts)
        for (const auto& account : *m_accounts)
            if (account) AppendEntries(*account, records);
    m_rowOf.clear();
    for (size_t i = 0; i < records.size(); ++i) m_rowOf.insert(records[i].get(), int(i));
    m_search.assign(m_accounts ? m_accounts->size() : 0, std::nullopt);
    m_group.reset();
    m_inGroup.assign(records.size(), 0);
    m_account = -1;
    RemoteImageLoader::shared().Reset();  // replies for the earlier results are dropped
    // Accounts arrive one at a time: what was ticked stays ticked (the contact records of an
    // account delivered before are kept), and a whole list chosen takes in the new account.
    const bool whole = isWholeListChosen();
    const bool hadTicks = whole || m_contacts->TickedCount() > 0;
    m_contacts->ReplaceRecords(std::move(records), whole);
    UpdataUiFinish();
    if (hadTicks) TellDelegate();
}

void NSRecoryWXAddressBookView::UpdataUiFinish() {
    {
        const QSignalBlocker quiet(m_Search);
        m_Search->clear();
    }
    std::fill(m_search.begin(), m_search.end(), std::nullopt);
    NSRecoryTableView::UpdataUiFinish();
    FillAccounts();
    // An account without contacts still shows its (empty) groups.
    if (m_accounts && !m_accounts->empty()) {
        ShowRecoryView();
        SelectAccountIndex(0);
    }
}

void NSRecoryWXAddressBookView::FillAccounts() {
    const QSignalBlocker quiet(m_AccountBox);
    m_AccountBox->clear();
    if (m_accounts)
        for (const auto& account : *m_accounts) {
            const QString nick = account ? PlainText::ShownUtf8(account->WxNicek) : QString();
            m_AccountBox->addItem(nick.isEmpty() ? Localized(QStringLiteral("未知昵称")) : nick);
        }
    m_AccountBox->setCurrentIndex(m_account);
}

void NSRecoryWXAddressBookView::SelectAccountIndex(int index) {
    view();
    if (!m_accounts || index < 0 || size_t(index) >= m_accounts->size()) return;
    m_account = index;
    if (m_AccountBox->currentIndex() != index) {
        const QSignalBlocker quiet(m_AccountBox);
        m_AccountBox->setCurrentIndex(index);
    }
    // Another account's groups: nothing of the last account stays chosen.
    m_group.reset();
    ShowGroups();
    SelectOutlineViewCell({});
    ShowAccountImage();
}

void NSRecoryWXAddressBookView::ShowAccountImage() {
    m_AccountImage->setPixmap(NSImageNamed(kStandIn));
    if (m_account < 0) return;
    const QString url = CsvFile::Text((*m_accounts)[size_t(m_account)]->HeadUrl);
    const QImage cached = RemoteImageLoader::shared().Cached(url);
    if (!cached.isNull()) {
        m_AccountImage->setPixmap(QPixmap::fromImage(cached));
        return;
    }
    const int account = m_account;
    // A late picture of an account no longer on show is dropped.
    RemoteImageLoader::shared().Fetch(url, m_AccountImage, [this, account](const QImage& image) {
        if (account == m_account && m_AccountImage) m_AccountImage->setPixmap(QPixmap::fromImage(image));
    });
}

const NSRecoryWXAddressBookView::GroupList& NSRecoryWXAddressBookView::ShownGroups(int account) const {
    static const GroupList kNone;
    if (!m_accounts || account < 0 || size_t(account) >= m_accounts->size() || !(*m_accounts)[size_t(account)])
        return kNone;
    if (size_t(account) < m_search.size() && m_search[size_t(account)]) return *m_search[size_t(account)];
    const auto& a = *(*m_accounts)[size_t(account)];
    return GetShowDeleteFile() ? a.DeleteAddressBookList : a.AddressBookList;
}

void NSRecoryWXAddressBookView::ShowGroups() {
    m_groups->SetGroups(ShownGroups(m_account));
    m_AddressBookTableView->expandAll();
    if (m_group) m_AddressBookTableView->setCurrentIndex(m_groups->IndexOf(m_group.get()));
}

// ---- choosing ----

void NSRecoryWXAddressBookView::SelectOutlineViewCell(const QModelIndex& index) {
    view();
    m_group = m_groups->SharedAt(index);
    std::fill(m_inGroup.begin(), m_inGroup.end(), 0);
    if (m_group)
        for (const auto& c : m_group->AddressBookModelList) {
            const auto it = m_rowOf.constFind(c.get());
            if (it != m_rowOf.constEnd()) m_inGroup[size_t(*it)] = 1;
        }
    Proxy()->Refilter();
    FetchAvatars();
    // The group's first contact is shown; a group without contacts of its own shows none.
    SelectClickEvent(Proxy()->rowCount() > 0 ? 0 : -1);
    // Marked through the selection model: a mirrored table's selectRow picks no row.
    if (Proxy()->rowCount() > 0)
        Table()->selectionModel()->setCurrentIndex(Proxy()->index(0, WxContactColumns::NickName),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void NSRecoryWXAddressBookView::OutlineViewSelectRowEvent(OutlineViewEvent* outline) {
    SelectOutlineViewCell(outline->currentIndex());
}

void NSRecoryWXAddressBookView::FetchAvatars() {
    QWidget* rows = Table()->viewport();
    const int count = Proxy()->rowCount();
    const int first = Table()->rowAt(0);
    if (count == 0 || first < 0 || rows->height() <= 0) return;
    const int bottom = Table()->rowAt(rows->height() - 1);
    const int last = bottom < 0 ? count - 1 : bottom;
    for (int row = first; row <= last; ++row) {
        const QString url = Proxy()->index(row, WxContactColumns::NickName).data(WxContactColumns::AvatarUrlRole).toString();
        if (url.isEmpty() || !RemoteImageLoader::shared().Cached(url).isNull()) continue;
        RemoteImageLoader::shared().Fetch(url, rows, [rows](const QImage&) { rows->update(); });
    }
}

const NSWxChatAddressBookModel* NSRecoryWXAddressBookView::SelectAddressBookModel() const {
    return DetailRow() >= 0 ? m_contacts->RecordAt(DetailRow()).get() : nullptr;
}

void NSRecoryWXAddressBookView::ShowDetail(int row) {
    if (!m_RightView) return;
    const NSWxChatAddressBookModel* contact = row >= 0 ? m_contacts->RecordAt(row).get() : nullptr;
    m_RightView->ShowWxAddressInfo(contact);
    if (!contact) return;
    const QString url = CsvFile::Text(contact->URLImage);
    m_RightView->SetHeadImage(NSWXAddressBookInfoCell::Avatar(url));
    if (url.isEmpty() || !RemoteImageLoader::shared().Cached(url).isNull()) return;
    // The picture lands only while the same contact is on show.
    RemoteImageLoader::shared().Fetch(url, m_RightView, [this, row](const QImage& image) {
        if (DetailRow() == row && m_RightView) m_RightView->SetHeadImage(QPixmap::fromImage(image));
    });
}

// ---- ticks ----

void NSRecoryWXAddressBookView::TickGroup(const QModelIndex& index, bool on) {
    const WxGroupTreeModel::Group* group = m_groups->GroupAt(index);
    if (!group) return;
    std::vector<int> rows;
    for (const NSWxChatAddressBookModel* c : WxGroupTreeModel::ContactsOf(*group)) {
        const auto it = m_rowOf.constFind(c);
        if (it != m_rowOf.constEnd()) rows.push_back(*it);
    }
    // Switched on: the group's contacts move to the end of the ticking order, each once.
    std::vector<int> ticked = m_contacts->TickedRows();
    std::erase_if(ticked, [&](int r) { return std::find(rows.begin(), rows.end(), r) != rows.end(); });
    if (on) ticked.insert(ticked.end(), rows.begin(), rows.end());
    m_contacts->SetTicked(ticked);
    ReportAllSelect(quint64(m_contacts->TickedCount()) == AllSelectNum());
}

// ---- filter and search ----

void NSRecoryWXAddressBookView::SetShowDeleteFile(bool showDeleteOnly) {
    view();
    if (showDeleteOnly == GetShowDeleteFile()) return;
    NSRecoryTableView::SetShowDeleteFile(showDeleteOnly);
    if (isSearchKey()) {
        SearchKey(GetSearchKey());  // the search is rebuilt from the newly chosen groups
        return;
    }
    ShowGroups();  // the chosen group stays, its table now filtered
    FetchAvatars();
}

void NSRecoryWXAddressBookView::SearchKey(const QString& key) {
    view();
    NSRecoryTableView::SearchKey(key);
    if (m_Search->text().toLower() != GetSearchKey()) {
        const QSignalBlocker quiet(m_Search);
        m_Search->setText(key);
    }
    const QByteArray lower = SearchText::LowerKey(key);
    for (size_t a = 0; a < m_search.size(); ++a) {
        m_search[a].reset();
        if (lower.isEmpty() || !(*m_accounts)[a]) continue;
        const auto& account = *(*m_accounts)[a];
        m_search[a] = WxContactsSearch::Search(GetShowDeleteFile() ? account.DeleteAddressBookList : account.AddressBookList, lower);
    }
    m_group.reset();
    ShowGroups();
    std::fill(m_inGroup.begin(), m_inGroup.end(), 0);
    Proxy()->Refilter();
    SelectClickEvent(-1);
}

// ---- save, clearing, texts, layout ----

std::unique_ptr<RecoryExport> NSRecoryWXAddressBookView::MakeExport(const std::vector<int>& rows) const {
    const bool everything = int(rows.size()) == m_contacts->RecordCount();
    const auto records = m_contacts->RecordsAt(rows);
    return std::make_unique<WxContactsExport>(WxContactsExport::Contacts(records.begin(), records.end()), everything);
}

void NSRecoryWXAddressBookView::ClearRecords() {
    NSRecoryTableView::SearchKey({});  // the search keys go with the data they searched
    {
        const QSignalBlocker quiet(m_Search);
        m_Search->clear();
    }
    m_accounts.reset();
    m_search.clear();
    m_rowOf.clear();
    m_inGroup.clear();
    m_group.reset();
    m_account = -1;
    m_contacts->SetRecords({});
    m_groups->SetGroups({});
    m_AccountBox->clear();
    m_AccountImage->setPixmap(NSImageNamed(kStandIn));
    m_RightView->ShowWxAddressInfo(nullptr);
}

void NSRecoryWXAddressBookView::UpdateTexts() {
    if (!m_RightView) return;
    m_RightView->UpdateTexts();
    m_Search->setPlaceholderText(Localized(QStringLiteral("WXAddressBookSearchTitle")));
    FillAccounts();
    ApplyTableColours(m_AddressBookTableView);
    // The branch area of a chosen row takes the rows' own selection colour.
    QPalette p = m_AddressBookTableView->palette();
    const auto* cell = static_cast<const BDTableRowView*>(m_AddressBookTableView->itemDelegate());
    if (const auto colour = cell->SelectionColor(Appearance::IsLight(m_AddressBookTableView))) {
        p.setColor(QPalette::Highlight, *colour);
        m_AddressBookTableView->setPalette(p);
    }
    m_AddressBookTableView->viewport()->update();  // group names are read in the language in use
}

void NSRecoryWXAddressBookView::RefreshUI() {
    if (!m_RightView) return;
    const QRect box = ResultsBox();
    const bool rtl = RightToLeft();
    const int rightW = std::min(kRightWidth, box.width());
    m_RightView->setGeometry(rtl ? 0 : box.width() - rightW, 0, rightW, box.height());
    m_RightView->RefreshUI(rtl);
    const int leftW = box.width() - rightW;
    m_LeftView->setGeometry(rtl ? rightW : 0, 0, leftW, box.height());
    // The account's avatar and pop-up at the top, from the leading edge; the search below them.
    const int imageX = rtl ? leftW - (kAccountImageSize + kLeadingGap) : kLeadingGap;
    m_AccountImage->move(imageX, kTopGap);
    const int boxX = rtl ? imageX - (kAccountBoxWidth + kTopGap) : imageX + kAccountImageSize + kTopGap;
    m_AccountBox->move(boxX, kTopGap + (kAccountImageSize - kAccountBoxHeight) / 2);
    const int searchY = kTopGap + kAccountImageSize + kTopGap;
    m_Search->setGeometry(0, searchY, leftW, kSearchHeight);
    // Groups and contacts side by side below, the groups first in the reading direction.
    const int listY = searchY + kSearchHeight;
    const int half = leftW / 2;
    m_AddressBookTableView->setGeometry(rtl ? half : 0, listY, half, std::max(0, box.height() - listY));
    Table()->setGeometry(rtl ? 0 : half, listY, leftW - half, std::max(0, box.height() - listY));
    const Qt::LayoutDirection direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
    m_AddressBookTableView->setLayoutDirection(direction);  // the table is mirrored by the base
    m_Search->setLayoutDirection(direction);
    m_AccountBox->setLayoutDirection(direction);  // its text on the reading side, the arrow at the far end
}
