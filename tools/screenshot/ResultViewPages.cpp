// Screenshot pages of the message, call history, contacts, calendar, reminders, notes and
// bookmarks result views, filled with a small made-up scan: some records deleted (red), some
// ticked, one conversation, contact, event, reminder or note opened.
#include <QDir>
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
#include "ScreenshotRegistry.h"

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

// The scan's refresh comes a second after the delivery; a page shows it at once.
template <class View>
void ShowNow(View* view, const RecoryResults& results) {
    struct Now : View {
        static void Finish(View* v) { (v->*(&Now::UpdataUiFinish))(); }
    };
    view->AddRecoryFile(results);
    Now::Finish(view);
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

template <class T>
Delivered<T> List(std::initializer_list<T> records) {
    std::vector<std::shared_ptr<T>> list;
    for (const T& r : records) list.push_back(std::make_shared<T>(r));
    return Deliver(std::move(list));
}

Delivered<NSCalendarData> Events() {
    return List<NSCalendarData>({
        {false, "Team meeting", "Room 4, 2nd floor", "Agenda:\n- budget for Q3\n- holiday plan", kT0, kT0 + 5400},
        {true, "Dentist", "", "Bring the insurance card.", kT0 + 86400, kT0 + 88200},
        {false, "Trip to Paris", "Gare de Lyon", "Train at 7:12, seats 41 and 42.", kT0 + 172800, kT0 + 432000},
        {true, "与李安娜午餐", "北京 国贸", "", kT0 + 200000, kT0 + 203600},
        {false, "Mum's birthday", "", "Order the cake!", kT0 + 604800, kT0 + 691200},
    });
}

Delivered<NSMemoData> Reminders() {
    return List<NSMemoData>({
        {false, "Buy milk and eggs", "Home", "2 litres, organic if they have it.", "Corner shop", false, 0, kT0},
        {true, "Call Anna about the offer", "Work", "She is free after 3 pm.", "Office", true, 0, kT0 + 3600},
        {false, "Pay rent", "Home", "", "", true, 0, kT0 + 7200},
        {true, "给植物浇水", "家", "", "", false, 0, kT0 + 10800},
        {false, "Renew passport", "Errands", "Photos, old passport, form.", "Town hall", false, 0, kT0 + 14400},
    });
}

NSRemindersData Note(bool deleted, const char* text, int64_t t) { return {deleted, text, text, t}; }

constexpr const char* kShopping =
    "Shopping list for the weekend trip\nmilk, eggs, bread\ncoffee beans (the dark roast)\napples, pears\n"
    "sun cream\nbatteries for the torch\nrain jackets\nmaps of the valley\nsnacks for the train\n"
    "a present for Grandma\nstamps\nnew walking socks\nfirst-aid kit\ncamera charger\nbook for the evening";

Delivered<NSRemindersData> Notes() {
    return List<NSRemindersData>({
        Note(false, kShopping, kT0),
        Note(false, "Meeting notes 14 Nov\nBudget approved. Next review in January.", kT0 + 61),
        Note(true, kShopping, kT0 + 3000),
        Note(true, "Wi-Fi at the cottage: cottage-5G / \"sunny-day-42\"", kT0 + 9000),
        Note(false, "读书笔记：第三章讲的是记忆与遗忘。", kT0 + 20000),
    });
}

Delivered<NSBookmarksData> Bookmarks() {
    return List<NSBookmarksData>({
        {false, "News / World", "https://news.example.com/world"},
        {false, "Train timetable", "https://rail.example.org/timetable?from=paris"},
        {true, "News / World", "https://old.example.net/world"},
        {false, "天气预报", "https://weather.example.cn/beijing"},
        {true, "Recipes: the best pancakes", "https://food.example/recipes/pancakes"},
    });
}

const ScreenshotPage kSms("results.sms", kSize, [] {
    NSRecorySMSView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Conversations());
    view->TickRow(0, true);
    view->TickRow(2, true);
    view->SelectClickEvent(1);
    view->Table()->selectRow(1);
    return page;
});

const ScreenshotPage kCallLog("results.calllog", kSize, [] {
    NSRecoryCallLogView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Calls());
    view->TickRow(1, true);
    view->TickRow(4, true);
    view->Table()->selectRow(2);
    return page;
});

const ScreenshotPage kContacts("results.contacts", kSize, [] {
    NSRecoryContactView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Contacts());
    view->TickRow(0, true);
    view->SelectClickEvent(0);
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kCalendar("results.calendar", kSize, [] {
    NSRecoryCalendarView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Events());
    view->TickRow(0, true);
    view->TickRow(3, true);
    view->SelectClickEvent(0);
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kReminders("results.reminders", kSize, [] {
    NSRecoryMemoView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Reminders());
    view->TickRow(1, true);
    view->SelectClickEvent(1);
    view->Table()->selectRow(1);
    return page;
});

const ScreenshotPage kNotes("results.notes", kSize, [] {
    NSRecoryRemindersView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Notes());
    view->TickRow(0, true);  // and its deleted copy
    view->SelectClickEvent(0);
    view->Table()->selectRow(0);
    return page;
});

const ScreenshotPage kBookmarks("results.bookmarks", kSize, [] {
    NSRecoryBookmarksView* view = nullptr;
    auto page = Host(view);
    ShowNow(view, Bookmarks());
    view->TickRow(0, true);  // both of the title
    view->Table()->selectRow(1);
    return page;
});

}  // namespace
