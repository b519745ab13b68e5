/*
 * Flattens the delivered accounts into one list of conversation rows and shows the slice that
 * belongs to the account on show. AddRecoryFile fills the model and, in step with it, m_accountOf,
 * which gives the account index of every model row. The proxy's filter, the name search and the
 * export all look rows up there, so the two lists must keep the same length and order. The filter
 * also depends on m_account, so whoever changes that calls Refilter afterwards. ShowMessages takes
 * a model row and fills the message list from that conversation.
 */
#include "NSRecoryWXChatRecordView.h"

#include <QHBoxLayout>
#include <QHeaderView>

#include "ChatImages.h"
#include "CsvFile.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSWXChatRecordContentCell.h"
#include "PlainText.h"
#include "RecoryDataType.h"
#include "RemoteImageLoader.h"
#include "WxChatExport.h"
#include "WxChatSearch.h"

namespace {
constexpr int kPaneWidth = 330;
constexpr int kHeadSize = 44;

NSRecoryTableView::Rules WxRules() {
    NSRecoryTableView::Rules rules;
    rules.headerClick = NSRecoryTableView::HeaderClickRule::ShownOnly;
    return rules;
}
}  // namespace

NSRecoryWXChatRecordView::NSRecoryWXChatRecordView(QObject* parent)
    : NSRecoryChatView(RecoryDataType::WXChat, WxRules(), kPaneWidth, parent) {
    m_conversations = new ConversationModel(this);
    SetModel(m_conversations);
    // With m_accountOf {0, 0, 1} and m_account 1 only row 2 passes. The range check matters while
    // the two lists differ in length: ClearRecords empties m_accountOf before the model gives up
    // its rows.
    Proxy()->SetRowFilter([this](int row) {
        return row >= 0 && size_t(row) < m_accountOf.size() && m_accountOf[size_t(row)] == m_account;
    });
    m_messages = new MessageModel([](const NSWxChatModel& m) { return NSWXChatRecordContentCell::RowHeight(m); }, this);
}

QWidget* NSRecoryWXChatRecordView::MakeAccountBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(20);
    m_HeadImage = new QLabel(bar);
    m_HeadImage->setFixedSize(kHeadSize, kHeadSize);
    m_HeadImage->setScaledContents(true);
    m_Account = new QComboBox(bar);
    m_Account->setMinimumWidth(160);
    row->addWidget(m_HeadImage);
    row->addWidget(m_Account, 1);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so filling the
    // pop-up from code does not come back here as a choice.
    connect(m_Account, &QComboBox::activated, this, &NSRecoryWXChatRecordView::SelectAccountEvent);
    return bar;
}

void NSRecoryWXChatRecordView::viewDidLoad() {
    NSRecoryChatView::viewDidLoad();
    SetMessageList(m_messages, new NSWXChatRecordContentCell);
}

void NSRecoryWXChatRecordView::SetColumnWidths() {
    NSRecoryChatView::SetColumnWidths();
    QHeaderView* header = Table()->horizontalHeader();
    // The name column takes whatever width the other columns leave. Stretching of the last section
    // is switched off below, otherwise the count column would not keep its 70 pixels.
    header->setSectionResizeMode(WxConversationColumns::Friends, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    header->resizeSection(WxConversationColumns::Date, 90);
    header->resizeSection(WxConversationColumns::AllNum, 70);
}

void NSRecoryWXChatRecordView::AddRecoryFile(const RecoryResults& results) {
    m_accounts = RecoryResultsAs<Delivered<NSWxChatAccount>>(results);
    ConversationModel::Records records;
    m_accountOf.clear();
    if (m_accounts) {
        for (size_t a = 0; a < m_accounts->size(); ++a) {
            const auto& account = (*m_accounts)[a];
            // A null account adds no rows but still uses up its index. Accounts {A, null, C} with
            // 2 and 1 conversations give m_accountOf {0, 0, 2}, which matches the pop-up, where
            // the null account has an entry too.
            if (!account) continue;
            // The dictionary's key order is the table's, the lookups' and the export's order.
            for (const auto& [key, group] : account->WXChatFriendList) {
                // A null conversation is left out of both lists, which keeps them parallel and
                // lets ReportedCount dereference every record without a test.
                if (!group) continue;
                records.push_back(group);
                m_accountOf.push_back(int(a));
            }
        }
    }
    m_account = m_accounts && !m_accounts->empty() ? 0 : -1;
    ChatImages::Clear();
    RemoteImageLoader::shared().Reset();
    m_messages->Clear();
    // Accounts arrive one at a time: what was ticked stays ticked (an account delivered before
    // keeps its conversation records), and a whole list chosen takes in the new account.
    const bool whole = isWholeListChosen();
    // Both values are read before ReplaceRecords changes the records and their ticks. They decide
    // at the end whether the delegate has to hear of a choice that may have grown.
    const bool hadTicks = whole || m_conversations->TickedCount() > 0;
    m_conversations->ReplaceRecords(std::move(records), whole);
    // The filter reads m_accountOf and m_account, whose changes the model does not signal, so the
    // proxy has to be told to filter again.
    Proxy()->Refilter();
    ResultsStored();
    if (hadTicks) TellDelegate();
}

void NSRecoryWXChatRecordView::UpdataUiFinish() {
    NSRecoryChatView::UpdataUiFinish();
    FillAccounts();
    // The view shows its accounts even when none holds a conversation.
    if (m_accounts && !m_accounts->empty()) ShowRecoryView();
}

void NSRecoryWXChatRecordView::FillAccounts() {
    // Clearing and adding items moves the current index (the first item added becomes current).
    // The signals stay blocked until m_account is put back, so listeners see none of these steps.
    const QSignalBlocker quiet(m_Account);
    m_Account->clear();
    if (m_accounts)
        for (const auto& account : *m_accounts) {
            const QString nick = account ? PlainText::ShownUtf8(account->sWxNicek) : QString();
            m_Account->addItem(nick.isEmpty() ? Localized(QStringLiteral("未知昵称")) : nick);
        }
    m_Account->setCurrentIndex(m_account);
    ShowAccountImage();
}

void NSRecoryWXChatRecordView::SelectAccountEvent(int index) {
    view();
    if (index < 0) return;
    // An index past the end becomes -1, which no row's account equals, so the table is then empty.
    m_account = m_accounts && size_t(index) < m_accounts->size() ? index : -1;
    if (m_Account->currentIndex() != m_account) {
        const QSignalBlocker quiet(m_Account);
        m_Account->setCurrentIndex(m_account);
    }
    // m_account has to be set before this call because the filter reads it. The chosen
    // conversation is then dropped, since it belonged to the account shown before.
    Proxy()->Refilter();
    SelectClickEvent(-1);
    ShowAccountImage();
    ReevaluateHeader();
}

void NSRecoryWXChatRecordView::ShowAccountImage() {
    m_HeadImage->setPixmap(NSImageNamed(QStringLiteral("AddressBookInfo_logo")));
    if (m_account < 0 || !m_accounts) return;
    const QString url = CsvFile::Text((*m_accounts)[size_t(m_account)]->HeadImageUrl);
    const int account = m_account;
    // A late picture of an account no longer on show is dropped.
    RemoteImageLoader::shared().Fetch(url, m_HeadImage, [this, account](const QImage& image) {
        if (account == m_account && m_HeadImage) m_HeadImage->setPixmap(QPixmap::fromImage(image));
    });
}

void NSRecoryWXChatRecordView::ClearRecords() {
    m_accounts.reset();
    m_accountOf.clear();
    m_account = -1;
    m_conversations->SetRecords({});
    // The pop-up exists only once MakeAccountBar has run, hence the test here and in UpdateTexts.
    if (m_Account) m_Account->clear();
}

void NSRecoryWXChatRecordView::ClearMessages() {
    m_messages->Clear();
    ChatImages::Clear();
}

void NSRecoryWXChatRecordView::NameSearchTyped() {
    // A new name search starts from no tick in the account on show.
    for (int row = 0; row < m_conversations->RecordCount(); ++row)
        if (m_accountOf[size_t(row)] == m_account) m_conversations->Untick(row);
    ReevaluateHeader();
}

void NSRecoryWXChatRecordView::UpdateTexts() {
    NSRecoryChatView::UpdateTexts();
    if (m_Account && m_accounts) FillAccounts();
}

quint64 NSRecoryWXChatRecordView::ReportedCount() const {
    quint64 messages = 0;
    // Ticks and the account on show play no part: conversations with 3, 0 and 12 messages report
    // 15.
    for (const auto& c : m_conversations->AllRecords()) messages += c->WxSMSList.size();
    return messages;
}

std::unique_ptr<RecoryExport> NSRecoryWXChatRecordView::MakeExport(const std::vector<int>& rows) const {
    std::vector<WxChatExport::Conversation> chosen;
    chosen.reserve(rows.size());
    for (int row : rows) {
        // The rows are model rows, not positions in the filtered table. The account index goes
        // along with the nickname, so two accounts with the same nickname can still be told apart.
        const int a = m_accountOf[size_t(row)];
        chosen.push_back({a, CsvFile::Text((*m_accounts)[size_t(a)]->sWxNicek), m_conversations->RecordAt(row)});
    }
    return std::make_unique<WxChatExport>(std::move(chosen));
}

void NSRecoryWXChatRecordView::ShowMessages(int row, const QByteArray& lowerKey) {
    if (row < 0 || row >= m_conversations->RecordCount()) {
        m_messages->SetRecords({});
        return;
    }
    MessageModel::Records shown;
    // An empty key lets every message through. Null messages are dropped, so a row of the message
    // list need not be the same position in WxSMSList.
    for (const auto& m : m_conversations->RecordAt(row)->WxSMSList)
        if (m && (lowerKey.isEmpty() || WxChatSearch::Matches(*m, lowerKey))) shown.push_back(m);
    m_messages->SetRecords(std::move(shown));
}
