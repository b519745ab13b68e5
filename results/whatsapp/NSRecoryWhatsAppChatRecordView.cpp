/*
 * Fills two models: the conversation table from the delivered store, and the message list from the
 * chosen conversation, filtered by the search key. AddRecoryFile drops null conversations on the
 * way in, which is why the other methods read the records without testing them. The table's model
 * is handed over in the constructor, the message list with its cell in viewDidLoad.
 */
#include "NSRecoryWhatsAppChatRecordView.h"

#include <QHeaderView>

#include "ChatImages.h"
#include "NSWhatsAppChatRecordChatCell.h"
#include "RecoryDataType.h"
#include "SearchText.h"
#include "WhatsAppChatExport.h"

namespace {
constexpr int kPaneWidth = 400;
constexpr int kTimeColumnWidth = 140;
constexpr int kNumColumnWidth = 80;

NSRecoryTableView::Rules WhatsAppRules() {
    NSRecoryTableView::Rules rules;
    rules.headerClick = NSRecoryTableView::HeaderClickRule::ShownOnly;
    return rules;
}
}  // namespace

NSRecoryWhatsAppChatRecordView::NSRecoryWhatsAppChatRecordView(QObject* parent)
    : NSRecoryChatView(RecoryDataType::WhatsApp, WhatsAppRules(), kPaneWidth, parent) {
    m_conversations = new ConversationModel(this);
    SetModel(m_conversations);
    // Row heights come from the cell class that also draws the messages, so a change to its layout
    // has to keep RowHeight in step.
    m_messages = new MessageModel([](const NSWhatsAppChatModel& m) { return NSWhatsAppChatRecordChatCell::RowHeight(m); },
                                  this);
}

void NSRecoryWhatsAppChatRecordView::viewDidLoad() {
    NSRecoryChatView::viewDidLoad();
    SetMessageList(m_messages, new NSWhatsAppChatRecordChatCell);
}

void NSRecoryWhatsAppChatRecordView::SetColumnWidths() {
    NSRecoryChatView::SetColumnWidths();
    QHeaderView* header = Table()->horizontalHeader();
    header->setSectionResizeMode(WhatsAppConversationColumns::Friends, QHeaderView::Stretch);
    // With the last section stretching, the count column would take up spare width instead of
    // keeping its 80; the name column is the one meant to grow.
    header->setStretchLastSection(false);
    header->resizeSection(WhatsAppConversationColumns::Time, kTimeColumnWidth);
    header->resizeSection(WhatsAppConversationColumns::Num, kNumColumnWidth);
}

void NSRecoryWhatsAppChatRecordView::AddRecoryFile(const RecoryResults& results) {
    const Delivered<NSWhatsAppAccount> accounts = RecoryResultsAs<Delivered<NSWhatsAppAccount>>(results);
    // Stays empty when the delivery is missing, has no store or starts with a null one, and the
    // table is then emptied too.
    ConversationModel::Records records;
    // Only the first store is shown, counted, ticked and saved.
    if (accounts && !accounts->empty() && accounts->front())
        for (const auto& group : accounts->front()->ChatGroupList)
            if (group) records.push_back(group);
    ChatImages::Clear();
    m_messages->Clear();
    m_conversations->SetRecords(std::move(records));
    // Comes last, when the models already hold the new records and ReportedCount can sum them.
    ResultsStored();
}

void NSRecoryWhatsAppChatRecordView::ClearRecords() { m_conversations->SetRecords({}); }

void NSRecoryWhatsAppChatRecordView::ClearMessages() {
    m_messages->Clear();
    ChatImages::Clear();
}

// Adds up the list sizes of all records, whatever is ticked: conversations of 3 and 5 messages
// give 8.
quint64 NSRecoryWhatsAppChatRecordView::ReportedCount() const {
    quint64 messages = 0;
    for (const auto& c : m_conversations->AllRecords()) messages += c->ChatModelList.size();
    return messages;
}

std::unique_ptr<RecoryExport> NSRecoryWhatsAppChatRecordView::MakeExport(const std::vector<int>& rows) const {
    return std::make_unique<WhatsAppChatExport>(m_conversations->RecordsAt(rows));
}

void NSRecoryWhatsAppChatRecordView::ShowMessages(int row, const QByteArray& lowerKey) {
    // A row outside the table, such as -1 for no choice, empties the message list.
    if (row < 0 || row >= m_conversations->RecordCount()) {
        m_messages->SetRecords({});
        return;
    }
    MessageModel::Records shown;
    // An empty key lets every message through. Otherwise just sMsg is compared, so a place held in
    // sLocation or a name in sBCardNickname does not make a message match.
    for (const auto& m : m_conversations->RecordAt(row)->ChatModelList)
        if (m && (lowerKey.isEmpty() || SearchText::Contains(m->sMsg, lowerKey))) shown.push_back(m);
    m_messages->SetRecords(std::move(shown));
}
