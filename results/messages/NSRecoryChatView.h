// NSRecoryChatView: the shared shape of the WhatsApp and WeChat chat views: a conversation pane
// (an optional account bar, a search field for conversation names, the conversation table) and a
// message pane showing the chosen conversation as chat bubbles. The unit of ticking and saving is
// the conversation; the count reported is the number of messages. The container's search field
// searches the messages of the conversation on show (and stays in force for the next one); the
// view's own field filters conversations by name. Results are shown at once (no refresh timer).
// Main thread only; exports run on the save thread from the snapshot.
#pragma once

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include "NSRecoryTableView.h"

class NSRecoryChatView : public NSRecoryTableView {
    Q_OBJECT
public:
    NSRecoryChatView(qint64 kind, Rules rules, int paneWidth, QObject* parent = nullptr);

    void StartUpdateUI() override;
    void ClearData() override;
    // The message search (the container's field).
    void SearchKey(const QString& key) override;
    QString GetSearchKey() const override { return m_messageKey; }
    // The conversation-name search (the view's own field).
    void SearchFriendsEvent(const QString& key);

    QLineEdit* Search() const { return m_Search; }
    QListView* ChatTableView() const { return m_ChatTableView; }
    QWidget* LeftView() const { return m_LeftView; }
    // The conversation row whose messages are on show, -1 when none.
    int ShownConversation() const { return DetailRow(); }
    const QByteArray& MessageLowerKey() const { return m_messageLowerKey; }

protected:
    void viewDidLoad() override;
    void UpdataUiFinish() override;
    void ShowDetail(int row) override;
    void UpdateTexts() override;
    void RefreshUI() override;

    // Results arrived (already stored in the model): report and show at once.
    void ResultsStored();
    // Fills the message list with the messages of conversation `row` that match the lower-cased
    // key (all of them when it is empty); -1 empties it.
    virtual void ShowMessages(int row, const QByteArray& lowerKey) = 0;
    // The message list's model and cell, set once from the view's viewDidLoad.
    void SetMessageList(QAbstractItemModel* model, QStyledItemDelegate* cell);
    // A bar above the search field (the WeChat accounts); null for none. Called once.
    virtual QWidget* MakeAccountBar(QWidget* parent) { return nullptr; }
    // Drops the message list's records and kept heights.
    virtual void ClearMessages() = 0;
    // A name search was typed (before it applies).
    virtual void NameSearchTyped() {}

private:
    void ApplyChatColours();

    int m_paneWidth;
    QPointer<QWidget> m_LeftView;
    QPointer<QWidget> m_accountBar;
    QPointer<QLineEdit> m_Search;
    QPointer<QListView> m_ChatTableView;
    QString m_messageKey;
    QByteArray m_messageLowerKey;
};
