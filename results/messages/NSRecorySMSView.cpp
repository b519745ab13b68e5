/*
 * Puts the delivered conversations into one model and the messages of the clicked conversation
 * into a second, each behind its own filter proxy. The base class drives it: its viewDidLoad
 * builds the table, its refresh and search hide the detail with ShowDetail(-1), and a click
 * arrives as ShowDetail with a model row, which refills the message model. RefreshUI places both
 * panes in a splitter. The models and the message proxy exist from the constructor on, while the
 * splitter and the message list are null until viewDidLoad has made them.
 */
#include "NSRecorySMSView.h"

#include <QHeaderView>
#include <algorithm>

#include "NSSMSListCell.h"
#include "RecoryDataType.h"
#include "SearchText.h"
#include "SmsExport.h"

namespace {
constexpr int kConversationPaneWidth = 280;
constexpr int kPhoneColumnWidth = 140;

NSRecoryTableView::Rules SmsRules() {
    NSRecoryTableView::Rules rules;
    rules.emptyShownIsAllSelected = true;
    return rules;
}
}  // namespace

NSRecorySMSView::NSRecorySMSView(QObject* parent) : NSRecoryTableView(RecoryDataType::SMS, SmsRules(), parent) {
    m_conversations = new ConversationModel(this);
    // The base methods use the model without a null check, so it is set here, before any of them
    // can run.
    SetModel(m_conversations);
    m_messages = new MessageModel(this);
    m_messageProxy = new RecordFilterProxy(this);
    m_messageProxy->setSourceModel(m_messages);
}

void NSRecorySMSView::viewDidLoad() {
    // The base call comes first because it creates Table(), which the splitter takes over below.
    NSRecoryTableView::viewDidLoad();
    m_SplitView = new QSplitter(Qt::Horizontal, RecoryView());
    m_SplitView->setChildrenCollapsible(false);
    m_SplitView->setHandleWidth(1);
    m_SMSContentList = new QListView(m_SplitView);
    m_SMSContentList->setModel(m_messageProxy);
    m_SMSContentList->setModelColumn(SmsMessageColumns::Content);
    m_SMSContentList->setItemDelegate(new NSSMSListCell(m_SMSContentList));
    m_SMSContentList->setSelectionMode(QAbstractItemView::NoSelection);
    m_SMSContentList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_SMSContentList->setFrameShape(QFrame::NoFrame);
    m_SMSContentList->setResizeMode(QListView::Adjust);
    ApplyTableColours(m_SMSContentList);
    m_SplitView->addWidget(Table());
    // The list is already a child of the splitter; adding it again after the table moves it to
    // index 1.
    m_SplitView->addWidget(m_SMSContentList);
    m_SplitView->setStretchFactor(0, 0);
    m_SplitView->setStretchFactor(1, 1);
}

void NSRecorySMSView::SetColumnWidths() {
    NSRecoryTableView::SetColumnWidths();
    // This class sets no preferred widths, so the base's FitColumns returns at once and this width
    // stays.
    Table()->horizontalHeader()->resizeSection(SmsConversationColumns::Phone, kPhoneColumnWidth);
}

void NSRecorySMSView::AddRecoryFile(const RecoryResults& results) {
    const DeliveredSms conversations = RecoryResultsAs<DeliveredSms>(results);
    ConversationModel::Records records;
    if (conversations) {
        // The dictionary's key order is the table's, the lookups' and the export's order.
        records.reserve(conversations->size());
        for (const auto& [key, head] : *conversations)
            if (head) records.push_back(head);
    }
    // Runs with an empty list too when nothing usable was delivered, so the old conversations do
    // not stay. Null heads were left out above; ReportedCount and ShowDetail rely on that.
    m_conversations->SetRecords(std::move(records));
    RecordsStored();
}

void NSRecorySMSView::ClearRecords() { m_conversations->SetRecords({}); }

quint64 NSRecorySMSView::ReportedCount() const {
    // Two conversations of 3 and 4 messages give 7 here, while the base counts 2 for select-all.
    quint64 messages = 0;
    for (const auto& c : m_conversations->AllRecords()) messages += c->SMSDataList.size();
    return messages;
}

std::unique_ptr<RecoryExport> NSRecorySMSView::MakeExport(const std::vector<int>& rows) const {
    return std::make_unique<SmsExport>(m_conversations->RecordsAt(rows));
}

void NSRecorySMSView::ShowDetail(int row) {
    if (row < 0) {
        m_messages->SetRecords({});
        return;
    }
    const auto& conversation = m_conversations->RecordAt(row);
    // During a search, a conversation found through its messages shows only those messages.
    const QByteArray& key = Proxy()->LowerKey();
    const bool whole = key.isEmpty() || SmsConversationColumns::MatchesWhole(*conversation, key);
    // Set for each conversation, so the filter of the one shown before does not carry over. If the
    // key is found only in two of ten messages, those two are shown.
    m_messageProxy->SetLowerKey(whole ? QByteArray() : key);
    MessageModel::Records messages(conversation->SMSDataList.begin(), conversation->SMSDataList.end());
    m_messages->SetRecords(std::move(messages));
}

void NSRecorySMSView::UpdateTexts() {
    if (m_SMSContentList) ApplyTableColours(m_SMSContentList);
}

void NSRecorySMSView::RefreshUI() {
    if (!m_SplitView) return;
    const QRect box = ResultsBox();
    m_SplitView->setGeometry(box);
    // Right to left: the message pane lies at the left; the conversation pane keeps its width.
    const bool messagesFirst = RightToLeft();
    // With the order unchanged only the geometry is set, which keeps the widths the user dragged
    // the panes to.
    if (messagesFirst == m_messagesFirst && m_laidOut) return;
    const int tableWidth = m_laidOut ? Table()->width() : kConversationPaneWidth;
    m_SplitView->insertWidget(0, messagesFirst ? static_cast<QWidget*>(m_SMSContentList) : Table());
    m_SplitView->setStretchFactor(messagesFirst ? 0 : 1, 1);
    m_SplitView->setStretchFactor(messagesFirst ? 1 : 0, 0);
    // First layout in a box 1000 wide with a handle of 1: 1000 - 280 - 1 leaves 719 for the
    // messages. A box narrower than the table gives 0, not a negative size.
    const int rest = std::max(0, box.width() - tableWidth - m_SplitView->handleWidth());
    m_SplitView->setSizes(messagesFirst ? QList<int>{rest, tableWidth} : QList<int>{tableWidth, rest});
    m_messagesFirst = messagesFirst;
    m_laidOut = true;
}
