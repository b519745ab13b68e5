#include "TitleContentPane.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextDocument>

#include "Appearance.h"
#include "NSLanguage.h"

namespace {
// Top-down inside the pane: the title caption, the title (as high as its text, up to three
// lines, then it scrolls), the text caption, the text filling the rest.
constexpr int kCaptionHeight = 20;
constexpr int kTitleY = kCaptionHeight + 2;
constexpr int kMaxTitleLines = 3;
constexpr int kSectionGap = 12;
constexpr int kCaptionPixels = 13;
constexpr int kTextPixels = 13;

QLabel* MakeCaption(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(kCaptionPixels);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A read-only text of the backup: plain text, wrapped, selectable, on the pane's background.
QPlainTextEdit* MakeText(QWidget* parent) {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->viewport()->setAutoFillBackground(false);
    text->document()->setDocumentMargin(0);
    QFont f = text->font();
    f.setPixelSize(kTextPixels);
    text->setFont(f);
    // The text wraps at the box's width (long words too), so it never scrolls sideways. A
    // sideways range the box keeps from a wider layout (before its vertical scroll bar showed)
    // would only shift every line; right to left it pushed the lines' starts under the bar.
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* sideways = text->horizontalScrollBar();
    QObject::connect(sideways, &QScrollBar::rangeChanged, sideways, [sideways](int, int max) {
        if (max != 0) sideways->setRange(0, 0);
    });
    return text;
}
}  // namespace

TitleContentPane::TitleContentPane(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    m_ShowInfoTitle = MakeCaption(this);
    m_ShowInfoTitle->setGeometry(0, 0, kWidth, kCaptionHeight);
    m_Title = MakeText(this);
    m_ShowInfoContent = MakeCaption(this);
    m_Content = MakeText(this);
    FitTitle();
    hide();
}

void TitleContentPane::ShowInfo(const QString& title, const QString& content) {
    m_Title->setPlainText(title);
    m_Content->setPlainText(content);
    FitTitle();
    show();
}

void TitleContentPane::FitTitle() {
    const QFontMetrics metrics(m_Title->font());
    const int lines = qBound(1, metrics.boundingRect(QRect(0, 0, kWidth - 8, 1 << 20), Qt::TextWordWrap,
                                                     m_Title->toPlainText()).height() / metrics.lineSpacing(),
                             kMaxTitleLines);
    const int titleHeight = lines * metrics.lineSpacing() + 2;
    m_Title->setGeometry(0, kTitleY, kWidth, titleHeight);
    const int captionY = kTitleY + titleHeight + kSectionGap;
    m_ShowInfoContent->setGeometry(0, captionY, kWidth, kCaptionHeight);
    const int contentY = captionY + kCaptionHeight + 2;
    m_Content->setGeometry(0, contentY, kWidth, kHeight - contentY);
}

void TitleContentPane::UpdateTexts(const QString& titleKey, const QString& contentKey) {
    m_ShowInfoTitle->setText(Localized(titleKey));
    m_ShowInfoContent->setText(Localized(contentKey));
    const QColor text = Appearance::IsLight(this) ? Qt::black : Qt::white;
    for (QWidget* w : {static_cast<QWidget*>(m_ShowInfoTitle), static_cast<QWidget*>(m_ShowInfoContent),
                       static_cast<QWidget*>(m_Title), static_cast<QWidget*>(m_Content)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(p);
    }
}

void TitleContentPane::PlaceBeside(QWidget* table, const QRect& box, bool rightToLeft, int rightToLeftEndGap) {
    const int paneY = (box.height() - kHeight) / 2;
    if (rightToLeft) {
        move(kGap, paneY);
        const int tableX = kGap + kWidth + kGap;
        table->setGeometry(tableX, 0, std::max(0, box.width() - tableX - rightToLeftEndGap), box.height());
    } else {
        move(box.width() - kWidth - kGap, paneY);
        table->setGeometry(0, 0, std::max(0, x() - kGap), box.height());
    }
    // Absolute: a text of the other writing direction stays on the reading side of the page.
    const Qt::Alignment side = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    m_ShowInfoTitle->setAlignment(side | Qt::AlignVCenter);
    m_ShowInfoContent->setAlignment(side | Qt::AlignVCenter);
    for (QPlainTextEdit* text : {m_Title.data(), m_Content.data()}) {
        QTextOption option = text->document()->defaultTextOption();
        option.setAlignment(side);
        text->document()->setDefaultTextOption(option);
        text->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);  // its scroll bar at the far side
    }
}
