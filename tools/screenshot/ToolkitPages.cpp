// Screenshot pages of the toolkit's controls, laid out the way pages do it: unflipped frames,
// mirrored by hand for right-to-left languages.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "BDTableRowView.h"
#include "ColorHex.h"
#include "FixedColorView.h"
#include "NSButtonColor.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSTableBackground.h"
#include "NSTextFieldExpansion.h"
#include "NSViewColor.h"
#include "NSViewEffect.h"
#include "RMSecondaryScroller.h"
#include "ScreenshotRegistry.h"
#include "TableHeadrView.h"
#include "TableViewEvent.h"
#include "UnflippedFrame.h"
#include "VerticalTextField.h"
#include "ViewLayer.h"
#include "ZZProgressView.h"

namespace {

// Only a Direction() of 1 counts as right-to-left. It is asked anew on each call, so a page
// follows the language that main() sets before Save() builds it.
bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }

// Places a child at an unflipped frame, mirrored for right-to-left languages.
void Place(QWidget* child, QWidget* parent, NSRect frame) {
    // The mirrored x depends on the parent's width at this moment, so the parent needs its size
    // before its children are placed. Page() sees to that, and Save() applies a --size only after
    // the page has been built.
    if (RightToLeft()) frame.x = UnflippedFrame::MirroredX(parent->width(), frame.x, frame.width);
    UnflippedFrame::SetFrame(child, frame);
}

// The page has no parent and belongs to the returned pointer. Widgets created with page.get() as
// their parent are deleted with it, which is why the pages below keep plain pointers to them.
std::unique_ptr<QWidget> Page(QSize size) {
    auto page = std::make_unique<NSWhiteAquaDark>();
    page->resize(size);
    return page;
}

// CreateLabel() gets the frame as given, and Place() then sets it again, mirrored if need be. The
// text's alignment is switched as well, because moving the frame alone would leave the text at the
// wrong edge of it.
QLabel* Caption(QWidget* parent, const QString& text, NSRect frame) {
    QLabel* label = NSTextFieldExpansion::CreateLabel(frame, parent);
    label->setText(text);
    QFont f = label->font();
    // A size in pixels keeps the caption's height the same whatever the screen's DPI, so it goes
    // on fitting the fixed 16-pixel frames.
    f.setPixelSize(11);
    label->setFont(f);
    label->setAlignment((RightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    Place(label, parent, frame);
    return label;
}

// This object is built during static initialisation, before main() has made the QApplication.
// Widgets may therefore be created only inside the lambda, which runs when the page is saved.
const ScreenshotPage kColours("toolkit.colours", {560, 300}, [] {
    auto page = Page({560, 300});
    struct Entry {
        const char* name;
        QWidget* view;
    };
    const Entry entries[] = {
        {"NSWhiteAquaDark", new NSWhiteAquaDark(page.get())},
        {"NSBlueAquaDark", new NSBlueAquaDark(page.get())},
        {"NSGrayAquaDark", new NSGrayAquaDark(page.get())},
        {"NSViewColorGraybox", new NSViewColorGraybox(page.get())},
        {"NSViewColorWhitebox", new NSViewColorWhitebox(page.get())},
        {"NSViewFileTypeColorDarkTitle", new NSViewFileTypeColorDarkTitle(page.get())},
        {"NSViewFileTypeColorDarkContent", new NSViewFileTypeColorDarkContent(page.get())},
        {"NSLightGreyDark", new NSLightGreyDark(page.get())},
        {"NSViewBlueColor", new NSViewBlueColor(page.get())},
        {"NSViewBlue2Color", new NSViewBlue2Color(page.get())},
        {"ThumbnailItemView", new ThumbnailItemView(page.get())},
        {"GrayView", new GrayView(page.get())},
    };
    // The 12 has to match the number of entries, laid out as three rows of four. Since y counts up
    // from the bottom, later rows get smaller values: i = 5 is column 1, row 1, so x = 10 + 137 =
    // 147 and y = 200 - 95 = 105. The last row ends up at y = 10, so a fourth would need a taller
    // page.
    for (int i = 0; i < 12; ++i) {
        const double x = 10 + (i % 4) * 137;
        const double y = 300 - 100 - (i / 4) * 95;
        // The swatch starts 18 above the caption's y: 16 for the caption's height and 2 as a gap.
        Place(entries[i].view, page.get(), {x, y + 18, 127, 72});
        Caption(page.get(), entries[i].name, {x, y, 127, 16});
    }
    return page;
});

const ScreenshotPage kButtons("toolkit.buttons", {420, 170}, [] {
    auto page = Page({420, 170});
    auto* panel = new NSButtonColor(page.get());
    panel->setBackgroundColor(ColorHex("009afa"));
    panel->setCornerRadius(6);
    panel->setTitle(Localized("确定"));
    panel->setTextColor(Qt::white);
    Place(panel, page.get(), {20, 110, 120, 36});

    // The origin in this frame does not matter, since Place() sets the final position below.
    NSButton* flat = NSButton::CreateColor({0, 0, 120, 36}, ColorHex("ededed"), 6, page.get());
    flat->setTitle(Localized("取消"));
    flat->setTextColor(ColorHex("333333"));
    Place(flat, page.get(), {160, 110, 120, 36});

    NSButton* image = NSButton::CreateImage({0, 0, 20, 20}, NSImageNamed("check_ok"), page.get());
    Place(image, page.get(), {300, 118, 20, 20});

    auto* link = new NSButton(page.get());
    link->setTitle(Localized("你确定要退出程序吗？"));
    // The link's frame leaves 20 free on both sides of the 420-wide page, so mirroring puts it
    // back where it was. Only the alignment moves the text to the other edge.
    link->setAlignment(RightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    link->setTextColorAlignment(QColor(0, 151, 255));
    Place(link, page.get(), {20, 60, 380, 30});

    auto* bordered = new NSViewColor(page.get());
    bordered->setBackgroundColor(ColorHex("ffffff"));
    // Light and dark values are both given because the same page is saved in either appearance.
    bordered->setBackgroundColorDark(ColorHex("343536"));
    bordered->setCornerRadius(4);
    bordered->setMiaobianW(1);
    bordered->setMiaobianColor(ColorHex("c5c5c5"));
    bordered->setMiaobianColorDark(ColorHex("606061"));
    ViewLayer::Of(bordered);
    Place(bordered, page.get(), {20, 15, 380, 32});
    return page;
});

const ScreenshotPage kTable("toolkit.table", {420, 200}, [] {
    auto page = Page({420, 200});
    auto* model = new QStandardItemModel(5, 2, page.get());
    model->setHorizontalHeaderLabels({"      " + Localized("确定"), Localized("取消")});
    for (int r = 0; r < 5; ++r) {
        model->setItem(r, 0, new QStandardItem(QString("IMG_%1.JPG").arg(2019 + r)));
        model->setItem(r, 1, new QStandardItem(Localized("正在开始扫描")));
    }
    auto* table = new TableViewEvent(page.get());
    auto* header = new TableHeadrView(table);
    // The header goes in before anything is set through horizontalHeader(). Replacing it later
    // would throw away the old header together with its stretch setting.
    table->setHorizontalHeader(header);
    table->setModel(model);
    table->setItemDelegate(new BDTableRowView(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Column widths and the row selection below need the model in place, since without it the
    // table has no columns or rows. Column 0 takes 180 and the stretched last column fills the
    // rest.
    table->setColumnWidth(0, 180);
    header->setIsSelect(true);
    table->selectRow(2);
    Place(table, page.get(), {10, 10, 400, 180});
    return page;
});

const ScreenshotPage kProgress("toolkit.progress", {420, 90}, [] {
    auto page = Page({420, 90});
    // This bar gets no setProgress() call, so the picture shows its initial state above the one
    // set to 40.
    auto* start = new ZZProgressView(page.get());
    Place(start, page.get(), {10, 50, 400, 30});
    auto* running = new ZZProgressView(page.get());
    Place(running, page.get(), {10, 10, 400, 30});
    running->setProgress(40, Localized("扫描进度：0％"));
    return page;
});

const ScreenshotPage kTextFields("toolkit.textfields", {420, 130}, [] {
    auto page = Page({420, 130});
    Caption(page.get(), Localized("你确定要退出程序吗？"), {10, 95, 400, 24});
    auto* centred = new VerticalTextField(page.get());
    centred->setText(Localized("正在开始扫描"));
    centred->setAlignment(RightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    Place(centred, page.get(), {10, 45, 400, 44});
    auto* frame = new NSViewColorGraybox(page.get());
    // The box is created after the text field and has the same frame, so it would be stacked on
    // top of it. Lowering it puts it behind the text.
    frame->lower();
    Place(frame, page.get(), {10, 45, 400, 44});
    auto* edit = new QLineEdit(Localized("取消"), page.get());
    edit->setAlignment(RightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    Place(edit, page.get(), {10, 10, 400, 26});
    return page;
});

const ScreenshotPage kScroller("toolkit.scroller", {260, 200}, [] {
    auto page = Page({260, 200});
    auto* area = new QScrollArea(page.get());
    // The label starts without a parent because setWidget() hands it to the scroll area, which
    // then deletes it.
    auto* content = new QLabel;
    QString lines;
    for (int i = 1; i <= 30; ++i) lines += QString("%1 %2\n").arg(i).arg(Localized("正在开始扫描"));
    content->setText(lines);
    // The area is not set to resize its widget, so the label gets its size from its size hint
    // here. The text therefore has to be set first.
    area->setWidget(content);
    Place(area, page.get(), {10, 10, 240, 180});
    // This frame is used without Place(): it leaves 10 on either side of the 260-wide page, so its
    // mirror image is the same.
    auto* scroller = new RMSecondaryScroller({10, 10, 240, 180}, page.get());
    scroller->setObservedScrollView(area);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 3);
    NSViewEffect::Yuanjiao(ViewLayer::Of(area), 6);
    return page;
});

}  // namespace
