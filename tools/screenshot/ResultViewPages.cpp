// Screenshot pages of the message, call history and contacts result views, filled with a small
// made-up scan (or the named backup's records), and of the calendar, reminders, notes, bookmarks
// and WeChat contacts views, filled by a scan of the sample backup (or of the named one): some
// records deleted (red), some ticked, one conversation, contact, event, reminder or note opened;
// the tooltip of the opened WeChat contact's name.
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "FixedColorView.h"
#include "NSRecoryBookmarksView.h"
#include "NSRecoryCalendarView.h"
#include "NSRecoryCallLogView.h"
#include "NSRecoryContactView.h"
#include "NSRecoryMemoView.h"
#include "NSRecoryRemindersView.h"
#include "NSRecorySMSView.h"
#include "NSRecoryWXAddressBookView.h"
#include "RecoryDataType.h"
#include "SampleScan.h"
#include "ScreenshotRegistry.h"
#include "WxContactInfoPane.h"

namespace {
constexpr QSize kSize(900, 560);
constexpr int64_t kT0 = 1700000000;

template <class View>
std::unique_ptr<QWidget> Host(View*& made) {
    auto page = std::make_unique<NSWhiteAquaDark>();
    page->resize(kSize);
    made = new View(page.get());
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(made->view());
    made->StartUpdateUI();
    return page;
}

// The named backup's delivery of the kind, else the made-up one.
template <class Made>
RecoryResults ScannedOr(qint64 kind, Made made) {
    return SampleScan::OfGivenBackup() ? SampleScan::Shared().Of(kind) : RecoryResults(made());
}

// The scan's refresh comes a second after the delivery; a page shows it at once.
void ShowNow(NSRecoryCategoryView* view, const RecoryResults& results) {
    view->AddRecoryFile(results);
    view->RefreshNow();
    view->UpdateLanguage();
}

std::shared_ptr<NSSMSData> Message(int64_t alignment, bool deleted, int64_t t, const char* text) {
    auto m = std::make_shared<NSSMSData>();
    m->Alignment = alignment;
    m->nType = alignment == 1 ? 1 : 0;
    m->bDelete = deleted;
    m->lDataTime = t;
    m->Content = text;
    return m;
}

DeliveredSms Conversations() {
    auto map = std::make_shared<SmsDictionary>();
    auto add = [&](const char* key, const char* name, bool deleted, std::vector<std::shared_ptr<NSSMSData>> list) {
        auto c = std::make_shared<NSSMSHeadData>();
        c->Phone = key;
        c->Name = name;
        c->bDelete = deleted;
        c->SMSDataList = std::move(list);
        (*map)[key] = c;
    };
    add("+8613812345678", "李安娜", false,
        {Message(0, false, kT0, "Hi! Are we still meeting at the station tomorrow?"),
         Message(1, false, kT0 + 60, "Yes, 9:30 at the north exit."),
         Message(0, true, kT0 + 120, "I deleted this one by mistake, can you resend the address?"),
         Message(1, true, kT0 + 180, "明天上午九点半，北口见。"),
         Message(0, false, kT0 + 240,
                 "Perfect. I will bring the printed tickets and the umbrella, the forecast says it will rain all "
                 "morning, so dress warm."),
         Message(1, false, kT0 + 300, "👍")});
    add("+14155550100", "Bob Stone", true, {Message(0, true, kT0 + 400, "Your parcel is on its way.")});
    add("10086", "", false, {Message(0, false, kT0 + 500, "您的话费余额为 23.50 元。")});
    add("anna@example.com", "Anna Lee", false, {Message(1, false, kT0 + 600, "Photos from the trip attached.")});
    return map;
}

Delivered<NSCallLogData> Calls() {
    std::vector<std::shared_ptr<NSCallLogData>> list;
    const struct {
        bool deleted;
        int type;
        int64_t duration;
        const char* name;
        const char* phone;
    } rows[] = {{false, 0, 59, "李安娜", "+8613812345678"},   {true, 1, 3600, "Bob Stone", "+14155550100"},
                {false, 1, 754, "", "10086"},                 {true, 0, 0, "Carol White", "+442071234567"},
                {false, 0, 36000, "王小明", "13900001111"},     {false, 1, 95, "Anna Lee", "+8613812345678"}};
    int64_t t = kT0;
    for (const auto& r : rows) {
        auto c = std::make_shared<NSCallLogData>();
        c->bDelete = r.deleted;
        c->nType = r.type;
        c->lDataTime = t += 3700;
        c->lDuration = r.duration;
        c->Name = r.name;
        c->Phone = r.phone;
        list.push_back(c);
    }
    return Deliver(std::move(list));
}

// A picture file for the opened contact, in a folder that lives as long as the tool.
std::string Picture() {
    static const QString path = QDir::temp().filePath("recory-screenshot-contact.png");
    QImage image(180, 240, QImage::Format_RGB32);
    image.fill(QColor(120, 170, 210));
    QPainter p(&image);
    p.setBrush(QColor(250, 220, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(90, 95), 45, 52);
    p.setBrush(QColor(60, 90, 140));
    p.drawEllipse(QPointF(90, 260), 90, 90);
    p.end();
    image.save(path, "PNG");
    return path.toStdString();
}

Delivered<NSContactData> Contacts() {
    std::vector<std::shared_ptr<NSContactData>> list;
    const struct {
        bool deleted;
        const char* name;
        const char* phone;
        const char* email;
        bool picture;
    } rows[] = {{false, "李安娜", "+8613812345678", "anna@example.com", true},
                {true, "Bob Stone", "+14155550100", "", false},
                {false, "", "10086", "", false},
                {true, "Carol White", "+442071234567", "carol@example.org", false},
                {false, "王小明", "13900001111", "", false}};
    for (const auto& r : rows) {
        auto c = std::make_shared<NSContactData>();
        c->bDelete = r.deleted;
        c->Name = r.name;
        c->Phone = r.phone;
        c->Email = r.email;
        if (r.picture) c->ImagePath = Picture();
        list.push_back(c);
    }
    return Deliver(std::move(list));
}

const ScreenshotPage kSms("results.sms", kSize, [] {
    NSRecorySMSView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, ScannedOr(RecoryDataType::SMS, Conversations));
    view->TickRow(0, true);
    view->TickRow(2, true);
    view->SelectClickEvent(1);
    view->Table()->selectRow(1);
    return page;
});

const ScreenshotPage kCallLog("results.calllog", kSize, [] {
    NSRecoryCallLogView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, ScannedOr(RecoryDataType::CallLog, Calls));
    view->TickRow(1, true);
    view->TickRow(4, true);
    view->Table()->selectRow(2);
    return page;
});

const ScreenshotPage kContacts("results.contacts", kSize, [] {
    NSRecoryContactView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, ScannedOr(RecoryDataType::Contact, Contacts));
    view->TickRow(0, true);
    view->SelectClickEvent(0);
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kCalendar("results.calendar", kSize, [] {
    NSRecoryCalendarView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, SampleScan::Shared().Of(RecoryDataType::Calendar));
    view->TickRow(0, true);
    view->TickRow(3, true);
    view->SelectClickEvent(0);
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kReminders("results.reminders", kSize, [] {
    NSRecoryMemoView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, SampleScan::Shared().Of(RecoryDataType::Reminders));
    view->TickRow(1, true);
    view->SelectClickEvent(4);  // "Buy milk", completed, in its list at its place
    view->Table()->selectRow(4);
    return page;
});

const ScreenshotPage kNotes("results.notes", kSize, [] {
    NSRecoryRemindersView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, SampleScan::Shared().Of(RecoryDataType::Memo));
    view->TickRow(2, true);
    view->SelectClickEvent(0);  // the long deleted recipe
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kBookmarks("results.bookmarks", kSize, [] {
    NSRecoryBookmarksView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, SampleScan::Shared().Of(RecoryDataType::Bookmarks));
    view->TickRow(0, true);
    view->TickRow(3, true);
    view->Table()->selectRow(1);
    return page;
});

// The second account of the sample: its friends (three deleted) with Sun Mei opened, and the
// members of its group chat ticked.
// The row of the contact whose pane shows the most values; -1 without contacts.
int FullestContact(NSRecoryWXAddressBookView* view) {
    int fullest = -1, most = -1;
    for (int row = 0; row < view->Proxy()->rowCount(); ++row) {
        view->SelectClickEvent(row);
        int values = 0;
        for (int line = 0; line < WxContactInfoPane::LineCount; ++line)
            values += !view->RightView()->Value(WxContactInfoPane::Line(line))->text().isEmpty();
        if (values > most) fullest = row, most = values;
    }
    return fullest;
}

// The WeChat contacts of the sample's second account with "Sun Mei" opened, or of the named
// backup's first account with its fullest contact opened.
NSRecoryWXAddressBookView* ShowWxContacts(std::unique_ptr<QWidget>& page) {
    NSRecoryWXAddressBookView* view = nullptr;
    page = Host(view);
    ShowNow(view, SampleScan::Shared().Of(RecoryDataType::WXAddressBook));
    const bool given = SampleScan::OfGivenBackup();
    view->SelectAccountIndex(given ? 0 : 1);
    const WxGroupTreeModel& groups = *view->Groups();
    if (!given) view->TickGroup(groups.index(0, 0, groups.index(2, 0)), true);
    view->SelectOutlineViewCell(groups.index(0, 0));
    view->AddressBookTableView()->setCurrentIndex(groups.index(0, 0));
    int opened = given ? FullestContact(view) : -1;
    for (int row = 0; row < view->Proxy()->rowCount() && !given; ++row)
        if (view->Proxy()->index(row, WxContactColumns::NickName).data().toString() == QStringLiteral("Sun Mei")) opened = row;
    if (opened >= 0) {
        view->SelectClickEvent(opened);
        view->Table()->selectionModel()->setCurrentIndex(view->Proxy()->index(opened, WxContactColumns::NickName),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return view;
}

const ScreenshotPage kWxContacts("results.wxcontacts", kSize, [] {
    std::unique_ptr<QWidget> page;
    ShowWxContacts(page);
    return page;
});

// The tooltip of the opened contact's name, as a person hovering over it sees it.
const ScreenshotPage kWxContactTooltip("results.wxcontacts-tooltip", {400, 120}, [] {
    std::unique_ptr<QWidget> page;
    NSRecoryWXAddressBookView* view = ShowWxContacts(page);
    page->show();
    QCoreApplication::processEvents();
    QLabel* name = view->RightView()->Value(WxContactInfoPane::NickName);
    QHelpEvent hover(QEvent::ToolTip, name->rect().center(), name->mapToGlobal(name->rect().center()));
    QApplication::sendEvent(name, &hover);
    QCoreApplication::processEvents();
    for (QWidget* tip : QApplication::topLevelWidgets())
        if (tip->objectName() == QLatin1String("qtooltip_label") && tip->isVisible()) return PictureOf(tip);
    return std::unique_ptr<QWidget>();
});

}  // namespace
