// NSRecoryWXChatRecordView: the WeChat chats view (kind 13): an account pop-up with the
// account's head image, a search field for conversation names and the conversation table (tick,
// name, date, message count) of the account on show, beside the messages of the chosen
// conversation as chat bubbles. Every account's conversations sit in one model (accounts in scan
// order, each account's conversations in its key order), so ticks of other accounts stay while
// one is shown; the header box works on the account on show; the count reported is the number
// of messages of all accounts. Main thread only; the save runs the frozen WxChatExport.
#pragma once

#include <QComboBox>
#include <QLabel>

#include "ChatMessageModel.h"
#include "NSRecoryChatView.h"
#include "NSWxChatAccount.h"
#include "RecordTableModelOf.h"
#include "WxConversationColumns.h"

class NSRecoryWXChatRecordView : public NSRecoryChatView {
    Q_OBJECT
public:
    using ConversationModel = RecordTableModelOf<WxConversationColumns>;
    using MessageModel = ChatMessageModel<NSWxChatModel>;

    explicit NSRecoryWXChatRecordView(QObject* parent = nullptr);

    void AddRecoryFile(const RecoryResults& results) override;
    // The account pop-up chose an account (its index in the delivered list).
    void SelectAccountEvent(int index);
    int SelectAccount() const { return m_account; }

    QComboBox* Account() const { return m_Account; }
    QLabel* HeadImage() const { return m_HeadImage; }
    ConversationModel* Conversations() const { return m_conversations; }
    MessageModel* Messages() const { return m_messages; }

protected:
    void viewDidLoad() override;
    void SetColumnWidths() override;
    QWidget* MakeAccountBar(QWidget* parent) override;
    void UpdataUiFinish() override;
    void ClearRecords() override;
    void ClearMessages() override;
    void NameSearchTyped() override;
    void UpdateTexts() override;
    quint64 ReportedCount() const override;
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override;
    void ShowMessages(int row, const QByteArray& lowerKey) override;

private:
    void FillAccounts();
    void ShowAccountImage();

    Delivered<NSWxChatAccount> m_accounts;
    std::vector<int> m_accountOf;  // by model row: index of its account
    int m_account = -1;            // the account on show
    QPointer<ConversationModel> m_conversations;
    QPointer<MessageModel> m_messages;
    QPointer<QComboBox> m_Account;
    QPointer<QLabel> m_HeadImage;
};
