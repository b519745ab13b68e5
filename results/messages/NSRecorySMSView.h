// NSRecorySMSView: the messages view (kind 5): the conversations in a table (tick, address,
// name) beside a pane that shows the messages of the conversation last clicked or reached with
// the arrow keys as chat bubbles. The unit of ticking and saving is the conversation (always
// saved whole, one CSV file each); the count reported is the number of messages. A search
// shows a conversation whole when its address or name matches, else only its matching
// messages. Main thread only; the export runs on the save thread.
#pragma once

#include <QListView>
#include <QPointer>
#include <QSplitter>

#include "NSRecoryTableView.h"
#include "RecordTableModelOf.h"
#include "SmsConversationColumns.h"

class NSRecorySMSView : public NSRecoryTableView {
    Q_OBJECT
public:
    using ConversationModel = RecordTableModelOf<SmsConversationColumns>;
    using MessageModel = RecordTableModelOf<SmsMessageColumns>;

    explicit NSRecorySMSView(QObject* parent = nullptr);

    void AddRecoryFile(const RecoryResults& results) override;

    ConversationModel* Conversations() const { return m_conversations; }
    // What the message pane shows (after the search's message filter).
    RecordFilterProxy* ShownMessages() const { return m_messageProxy; }
    QListView* SMSContentList() const { return m_SMSContentList; }
    QSplitter* SplitView() const { return m_SplitView; }

protected:
    void viewDidLoad() override;
    void ClearRecords() override;
    quint64 ReportedCount() const override;
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override;
    void ShowDetail(int row) override;
    void UpdateTexts() override;
    void RefreshUI() override;
    void SetColumnWidths() override;

private:
    QPointer<ConversationModel> m_conversations;
    QPointer<MessageModel> m_messages;
    QPointer<RecordFilterProxy> m_messageProxy;
    QPointer<QSplitter> m_SplitView;
    QPointer<QListView> m_SMSContentList;
    bool m_messagesFirst = false;  // the pane order the splitter has now
    bool m_laidOut = false;        // the panes were given their widths once
};
