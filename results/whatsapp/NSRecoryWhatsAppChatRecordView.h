// NSRecoryWhatsAppChatRecordView: the WhatsApp chats view (kind 15): the conversations of the
// first WhatsApp store in a table (tick, name, date, message count) beside the messages of the
// chosen conversation as chat bubbles. Only the first store's account is shown, counted, ticked
// and saved; the count reported is its number of messages; the container offers no show-deleted
// filter for this kind. Main thread only; the save runs the frozen WhatsAppChatExport.
#pragma once

#include "ChatMessageModel.h"
#include "NSRecoryChatView.h"
#include "NSWhatsAppChatModel.h"
#include "RecordTableModelOf.h"
#include "WhatsAppConversationColumns.h"

class NSRecoryWhatsAppChatRecordView : public NSRecoryChatView {
    Q_OBJECT
public:
    using ConversationModel = RecordTableModelOf<WhatsAppConversationColumns>;
    using MessageModel = ChatMessageModel<NSWhatsAppChatModel>;

    explicit NSRecoryWhatsAppChatRecordView(QObject* parent = nullptr);

    void AddRecoryFile(const RecoryResults& results) override;

    ConversationModel* Conversations() const { return m_conversations; }
    MessageModel* Messages() const { return m_messages; }

protected:
    void viewDidLoad() override;
    void SetColumnWidths() override;
    void ClearRecords() override;
    void ClearMessages() override;
    quint64 ReportedCount() const override;
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override;
    void ShowMessages(int row, const QByteArray& lowerKey) override;

private:
    QPointer<ConversationModel> m_conversations;
    QPointer<MessageModel> m_messages;
};
