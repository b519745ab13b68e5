#include "RecordCellDelegate.h"

#include <QPainter>

#include "Appearance.h"
#include "ChatListColours.h"
#include "NSImageNamed.h"
#include "RecordTableModel.h"
#include "TextContrast.h"
#include "WritingDirection.h"

namespace {
constexpr double kCheckX = 5;  // as the header's mark, so both line up
}

RecordCellDelegate::RecordCellDelegate(QObject* parent) : BDTableRowView(parent) { setColorDarkAqua(SelectionDark()); }

QColor RecordCellDelegate::TextColor(bool deleted, bool light) {
    if (deleted) return Qt::red;
    return light ? Qt::black : Qt::white;
}

QString RecordCellDelegate::CheckImageName(bool ticked, bool dark) {
    QString name = ticked ? QStringLiteral("check_ok") : QStringLiteral("check_no");
    if (dark) name += QStringLiteral("_black");
    return name;
}

void RecordCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    BDTableRowView::initStyleOption(option, index);
    option->features &= ~QStyleOptionViewItem::HasCheckIndicator;  // the mark is painted below
    // A cell is one line: the line breaks of a text (a note, a title) show as spaces.
    for (QChar brk : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        option->text.replace(brk, u' ');
    // The cell reads in the table's direction (the option's), so a text stands at the table's
    // reading side whatever its own writing; the text itself is isolated and keeps its own
    // order (a phone number or a date in a mirrored table, an Arabic name in an English one).
    option->text = WritingDirection::Isolate(option->text);
    // The text must stay readable on what the row shows (Base is the selection colour on a
    // selected row, see paint): a deleted record's red reads at 4.5:1 there, as the chats'
    // deleted texts do (the design's red reads at 3.4:1 on the tables' grey, 1.5:1 on the dark
    // selection); other texts keep their colour where it reads.
    const bool light = Appearance::IsLight(option->widget);
    const QColor base = option->palette.color(QPalette::Base);
    const bool deleted = index.data(RecordTableModel::DeletedRole).toBool();
    const QColor text =
        deleted ? ChatListColours::DeletedText(base) : TextContrast::Readable(TextColor(false, light), base);
    option->palette.setColor(QPalette::Text, text);
    option->palette.setColor(QPalette::HighlightedText, text);
}

void RecordCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A selected row shows its selection colour under the text: hand that on as the row's
    // background, for the text colour (the row background paints it anyway).
    QStyleOptionViewItem shown = option;
    shown.palette.setColor(QPalette::Base, RowBackground(option));
    BDTableRowView::paint(painter, shown, index);
    if (index.column() != RecordTableModel::kSelectColumn) return;
    const bool ticked = index.data(RecordTableModel::TickedRole).toBool();
    QPixmap mark = NSImageNamed(CheckImageName(ticked, Appearance::IsDark(option.widget)));
    if (mark.isNull()) mark = NSImageNamed(CheckImageName(ticked, false));
    if (mark.isNull()) return;
    const QSizeF size = mark.deviceIndependentSize();
    const bool mirrored = option.widget && option.widget->isRightToLeft();
    const double x = mirrored ? option.rect.right() + 1 - kCheckX - size.width() : option.rect.x() + kCheckX;
    painter->drawPixmap(QPointF(x, option.rect.y() + (option.rect.height() - size.height()) / 2), mark);
}
