/*
 * Builds the pane's labels once and positions them by hand, without Qt layouts. ShowWxAddressInfo
 * fills or hides them for a contact, UpdateTexts sets captions, column widths and colours, and
 * RefreshUI places everything. RefreshUI reads the widths that UpdateTexts sets, so it has to run
 * after it when the language changes. Captions, values and contact fields are matched by index
 * alone, in the order of the Line enum.
 */
#include "WxContactInfoPane.h"

#include "Appearance.h"
#include "NSLanguage.h"
#include "NSWxChatAddressBookModel.h"
#include "PlainText.h"
#include "PlainTextLabel.h"
#include "ViewLayer.h"

namespace {
constexpr int kHeadNameWidth = 150;
constexpr int kPairGap = 10;
constexpr int kLineHeight = 24;
constexpr int kMinTitleWidth = 60;
constexpr int kTitleGap = 2;
constexpr int kInfoWidth = 290;
// Seven lines of 24 give 168.
constexpr int kInfoHeight = kLineHeight * WxContactInfoPane::LineCount;
constexpr int kTextPixels = 13;
constexpr int kNamePixels = 16;
const QColor kBorderLight(200, 200, 200);
const QColor kBorderDark(100, 100, 100);

// The caption keys of the lines (the default id has a text of its own).
constexpr const char* kTitleKeys[WxContactInfoPane::LineCount] = {
    "NameCell", "备注", "BcardFormat", "WXAddressBookDefaultId", "WXAddressBookAddres", "WXAddressBookPhone",
    "WXAddressBookSignature"};


// Shared by the pane and its name band, so both have the same border in either appearance.
void Bordered(NSViewColor* view) {
    ViewLayer::Of(view);  // the border is drawn by the view's layer
    view->setMiaobianW(0.5f);
    view->setMiaobianColor(kBorderLight);
    view->setMiaobianColorDark(kBorderDark);
}
}  // namespace

WxContactInfoPane::WxContactInfoPane(QWidget* parent) : NSViewColor(parent) {
    Bordered(this);
    // The parent widget deletes these children; the QPointer members do not own them and become
    // null when they go.
    m_NameView = new NSViewColor(this);
    Bordered(m_NameView);
    m_HeadImage = new QLabel(m_NameView);
    // A picture of any size is stretched to fill the square label.
    m_HeadImage->setScaledContents(true);
    m_HeadImage->resize(kHeadSize, kHeadSize);
    m_HeadName = PlainTextLabel(m_NameView, kNamePixels, true);
    m_HeadName->resize(kHeadNameWidth, kHeadSize);
    m_InfoView = new QWidget(this);
    m_InfoView->resize(kInfoWidth, kInfoHeight);
    for (int i = 0; i < LineCount; ++i) {
        m_titles[size_t(i)] = PlainTextLabel(m_InfoView, kTextPixels);
        m_titles[size_t(i)]->setGeometry(0, i * kLineHeight, kMinTitleWidth, kLineHeight);
        m_values[size_t(i)] = PlainTextLabel(m_InfoView, kTextPixels);
        m_values[size_t(i)]->setGeometry(0, i * kLineHeight, kInfoWidth - kMinTitleWidth - kTitleGap, kLineHeight);
        m_values[size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Starts with the band and the lines hidden until a contact is given.
    ShowWxAddressInfo(nullptr);
}

// Leaves the avatar as it is; that is set through SetHeadImage alone.
void WxContactInfoPane::ShowWxAddressInfo(const NSWxChatAddressBookModel* contact) {
    m_HeadName->clear();
    for (const auto& v : m_values) v->clear();
    m_NameView->setVisible(contact != nullptr);
    m_InfoView->setVisible(contact != nullptr);
    if (!contact) return;
    // The band shows the name chosen by ShownName, while the first line below shows the stored
    // nickname, so the two can differ.
    const QString name = PlainText::ShownUtf8(contact->ShownName());
    m_HeadName->setText(name);
    m_HeadName->setLayoutDirection(name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Must follow the order of the Line enum and of kTitleKeys, or values appear beside the wrong
    // captions.
    const std::string* fields[LineCount] = {&contact->NickName, &contact->RemarkName, &contact->WxId,
                                            &contact->WxDefaultId, &contact->Address, &contact->Phone,
                                            &contact->Signature};
    for (int i = 0; i < LineCount; ++i) {
        QLabel* v = m_values[size_t(i)];
        const QString text = PlainText::ShownUtf8(*fields[i]);
        // Line breaks become spaces because a line is only 24 high; the tip is made from the
        // unchanged text.
        v->setText(QString(text).replace(u'\n', u' '));
        // Each value in its own direction ("Shanghai/Huangpu/" keeps its slash at the end in a
        // right-to-left pane); the alignment stays on the pane's reading side.
        v->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // A long value is cut at the pane's edge; the tip shows all it holds.
        v->setToolTip(PlainText::ToolTip(text));
    }
}

void WxContactInfoPane::SetHeadImage(const QPixmap& picture) { m_HeadImage->setPixmap(picture); }

void WxContactInfoPane::UpdateTexts() {
    // The captions are as wide as the widest of them in this language; the values take the rest.
    int titleWidth = kMinTitleWidth;
    for (int i = 0; i < LineCount; ++i) {
        QLabel* t = m_titles[size_t(i)];
        t->setText(Localized(kTitleKeys[i]) + QStringLiteral("："));
        titleWidth = std::max(titleWidth, t->fontMetrics().horizontalAdvance(t->text()) + 4);
    }
    // Captions get at most half the width: a widest caption of 180 is cut to 145, which leaves the
    // values 290 - 145 - 2 = 143.
    titleWidth = std::min(titleWidth, kInfoWidth / 2);
    for (int i = 0; i < LineCount; ++i) {
        m_titles[size_t(i)]->resize(titleWidth, kLineHeight);
        m_values[size_t(i)]->resize(kInfoWidth - titleWidth - kTitleGap, kLineHeight);
    }
    const QColor text = Appearance::IsLight(this) ? Qt::black : Qt::white;
    // The search goes through all levels, so it reaches the labels inside the band and the info
    // view as well as direct children.
    for (QLabel* l : findChildren<QLabel*>()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, text);
        l->setPalette(p);
    }
    update();
    m_NameView->update();
}

void WxContactInfoPane::RefreshUI(bool rightToLeft) {
    const int w = width();
    m_NameView->setGeometry(0, 0, w, kNameViewHeight);
    // The avatar and the name: one centred pair, the avatar first in the reading direction.
    const int pairX = int(float(w - (kHeadSize + kHeadNameWidth)) / 2);
    const int headY = (kNameViewHeight - kHeadSize) / 2;
    QWidget* first = rightToLeft ? static_cast<QWidget*>(m_HeadName) : static_cast<QWidget*>(m_HeadImage);
    QWidget* second = rightToLeft ? static_cast<QWidget*>(m_HeadImage) : static_cast<QWidget*>(m_HeadName);
    first->move(pairX, headY);
    // Placed from the first part's own width: in a pane 300 wide the pair starts at 50, and the
    // second part stands at 110 left to right and at 210 right to left.
    second->move(pairX + first->width() + kPairGap, headY);
    // AlignAbsolute keeps Qt from swapping left and right in a label whose layout direction is
    // right to left, which ShowWxAddressInfo sets from the name's own text.
    m_HeadName->setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute);
    // The lines, centred in the room below the band.
    const int below = height() - kNameViewHeight;
    // In a pane 400 high, 320 remain below the band and the lines start at 80 + 76 = 156. In one
    // too low for them the offset is held at 0, so they start at the band's edge and run out at
    // the bottom instead of covering the band.
    m_InfoView->move((w - kInfoWidth) / 2, kNameViewHeight + std::max(0, (below - kInfoHeight) / 2));
    for (int i = 0; i < LineCount; ++i) {
        QLabel* t = m_titles[size_t(i)];
        QLabel* v = m_values[size_t(i)];
        // The part on the left is moved first, because the other takes its place from that part's
        // position and width.
        if (!rightToLeft) {
            t->move(0, t->y());
            v->move(t->x() + t->width() + kTitleGap, v->y());
        } else {
            v->move(0, v->y());
            t->move(v->x() + v->width() + kTitleGap, t->y());
        }
        // Captions are aligned towards their values and values towards their captions, so the two
        // meet at the gap in both directions.
        t->setAlignment((rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::AlignAbsolute);
        v->setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute);
    }
}
