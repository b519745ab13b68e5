/*
 * Two searches run side by side here: the name key goes to the table's proxy and filters
 * conversations, while the message key is stored and handed to ShowMessages whenever a
 * conversation is shown. Methods that need the widgets call view() first; others check that the
 * widgets exist. Subclasses supply the message model, the cell and the filling of the list, and
 * ShowDetail is the path by which a changed row or message key reaches them.
 */
#include "NSRecoryChatView.h"

#include <QScrollBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Appearance.h"
#include "ChatImages.h"
#include "ChatListColours.h"
#include "NSLanguage.h"
#include "SearchText.h"

namespace {
constexpr int kConversationRowHeight = 40;
constexpr int kLayoutBatch = 200;  // message rows laid out per step, so a long list shows at once
}  // namespace

NSRecoryChatView::NSRecoryChatView(qint64 kind, Rules rules, int paneWidth, QObject* parent)
    : NSRecoryTableView(kind, rules, parent), m_paneWidth(paneWidth) {}

void NSRecoryChatView::viewDidLoad() {
    NSRecoryTableView::viewDidLoad();
    m_LeftView = new QWidget(RecoryView());
    auto* column = new QVBoxLayout(m_LeftView);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    m_accountBar = MakeAccountBar(m_LeftView);
    // The optional bar is added before the search field, which places it on top; a null bar takes
    // no room.
    if (m_accountBar) column->addWidget(m_accountBar);
    m_Search = new QLineEdit(m_LeftView);
    m_Search->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(4, 0, 4, 0);
    searchRow->addWidget(m_Search);
    column->addLayout(searchRow);
    Table()->setParent(m_LeftView);
    // The stretch of 1 gives the table the height left over by the bar and the search field.
    column->addWidget(Table(), 1);
    Table()->verticalHeader()->setDefaultSectionSize(kConversationRowHeight);
    connect(m_Search, &QLineEdit::textChanged, this, &NSRecoryChatView::SearchFriendsEvent);

    m_ChatTableView = new QListView(RecoryView());
    m_ChatTableView->setSelectionMode(QAbstractItemView::NoSelection);
    // Message rows can be very tall, so scrolling by whole items would jump past much of their
    // content.
    m_ChatTableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_ChatTableView->setFrameShape(QFrame::NoFrame);
    m_ChatTableView->setResizeMode(QListView::Adjust);
    m_ChatTableView->setLayoutMode(QListView::Batched);
    m_ChatTableView->setBatchSize(kLayoutBatch);
    m_ChatTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ApplyChatColours();
    UpdateTexts();
}

void NSRecoryChatView::SetMessageList(QAbstractItemModel* model, QStyledItemDelegate* cell) {
    view();
    m_ChatTableView->setModel(model);
    // A view doesn't take ownership of its delegate, so the cell is made a child of the list and
    // is deleted with it. The model's ownership is left as it was.
    cell->setParent(m_ChatTableView);
    m_ChatTableView->setItemDelegate(cell);
    ChatImages::UpdateOnArrival(m_ChatTableView->viewport());  // pictures are decoded off this thread
}

void NSRecoryChatView::StartUpdateUI() {
    NSRecoryTableView::StartUpdateUI();
    StopRefreshTimer();  // results are shown as they arrive
}

void NSRecoryChatView::ResultsStored() {
    view();
    UpdataUiFinish();
}

void NSRecoryChatView::UpdataUiFinish() {
    // Clearing the field would emit textChanged and run SearchFriendsEvent, so its signals are
    // blocked until this method returns.
    const QSignalBlocker quiet(m_Search);
    m_Search->clear();
    NSRecoryTableView::UpdataUiFinish();
}

void NSRecoryChatView::ClearData() {
    NSRecoryTableView::ClearData();
    // The search keys go with the data they searched.
    m_messageKey.clear();
    m_messageLowerKey.clear();
    {
        const QSignalBlocker quiet(m_Search);
        m_Search->clear();
    }
    // The blocked field didn't report its clearing, so the proxy's key is emptied directly.
    Proxy()->SetLowerKey({});
    ClearMessages();
}

void NSRecoryChatView::SearchKey(const QString& key) {
    view();
    m_messageKey = key;
    // Both forms are kept: GetSearchKey returns the text as typed, while matching uses the lowered
    // one. The conversation on show is then filled again with the new key.
    m_messageLowerKey = SearchText::LowerKey(key);
    ShowDetail(DetailRow());
}

void NSRecoryChatView::SearchFriendsEvent(const QString& key) {
    view();
    const QByteArray lower = SearchText::LowerKey(key);
    // Lowered keys are compared, so changing "ann" to "ANN" does not filter again or announce a
    // typed search.
    if (lower == Proxy()->LowerKey()) return;
    NameSearchTyped();
    Proxy()->SetLowerKey(lower);
    // The texts differ when the search comes from a caller and not from typing; the field is then
    // brought into line without signalling back here.
    if (m_Search->text() != key) {
        const QSignalBlocker quiet(m_Search);
        m_Search->setText(key);
    }
}

void NSRecoryChatView::ShowDetail(int row) {
    // A row may be chosen before the message pane is built; there is nothing to fill then.
    if (!m_ChatTableView) return;
    ShowMessages(row, m_messageLowerKey);
    m_ChatTableView->scrollToTop();
}

void NSRecoryChatView::UpdateTexts() {
    if (m_Search) m_Search->setPlaceholderText(Localized(QStringLiteral("WXAddressBookSearchTitle")));
    // Colours are applied again along with the texts, so a call after an appearance change picks
    // up the new background.
    if (m_ChatTableView) ApplyChatColours();
    // The account bar mirrors in a right-to-left language (picture at the outer edge).
    if (m_accountBar) m_accountBar->setLayoutDirection(RightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void NSRecoryChatView::ApplyChatColours() {
    QPalette p = m_ChatTableView->palette();
    const QColor back = ChatListColours::Background(!Appearance::IsLight(m_ChatTableView));
    // Both palette roles get the same colour, so areas painted with either one match.
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Window, back);
    m_ChatTableView->setPalette(p);
    m_ChatTableView->viewport()->update();
}

void NSRecoryChatView::RefreshUI() {
    if (!m_LeftView) return;
    const QRect box = ResultsBox();
    // The pane never exceeds the box. With a pane of 250 in a box of 1000, the messages get 750,
    // from x = 250, or from 0 with the pane at 750 when right-to-left. In a box of 200 the pane
    // takes it all and the messages get 0.
    const int pane = std::min(m_paneWidth, box.width());
    const bool rtl = RightToLeft();
    m_LeftView->setGeometry(rtl ? box.width() - pane : 0, 0, pane, box.height());
    m_ChatTableView->setGeometry(rtl ? 0 : pane, 0, std::max(0, box.width() - pane), box.height());
}
