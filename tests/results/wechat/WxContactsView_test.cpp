// The WeChat contacts view: accounts in the pop-up, the groups of the chosen account (friends,
// official accounts, group chats with one room per chat), the contacts of the chosen group and
// the detail pane; group and contact ticks and what they report; the show-deleted filter and the
// regrouping search; avatars through the remote loader (a local server); the layout for both
// writing directions; and the save read back field by field (everything in one file, a partial
// selection per account nickname, a nickname with "/" and ",", a stop between files). Names and
// values of 1 MiB reach the box, the groups, the table and the pane only as far as widgets show them.
#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QStyleOptionComboBox>
#include <QTest>

#include "CsvFile.h"
#include "HelperPictures.h"
#include "LocalHttpServer.h"
#include "NSLanguage.h"
#include "NSRecoryWXAddressBookView.h"
#include "NSUserDefaults.h"
#include "PlainText.h"
#include "QtTestMain.h"
#include "RemoteImageLoader.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"
#include "WxContactsExport.h"
#include "WxRowLayout.h"

namespace {
constexpr qint64 kArabic = 7;  // the language number of Arabic
using Contact = NSWxChatAddressBookModel;
using Group = NSWxChatAddressBookGroupModel;
using Account = NSWxChatAddressBookAccount;

std::shared_ptr<Contact> MakeContact(const std::string& account, const std::string& nick, bool deleted,
                                     const std::string& wxid = {}, const std::string& remark = {},
                                     const std::string& signature = {}, const std::string& url = {}) {
    auto c = std::make_shared<Contact>();
    c->Account = account;
    c->NickName = nick;
    c->bDelete = deleted;
    c->WxId = wxid;
    c->WxDefaultId = "wxid_" + wxid;
    c->RemarkName = remark;
    c->Signature = signature;
    c->URLImage = url;
    return c;
}

std::shared_ptr<Group> MakeGroup(int64_t type, const std::string& name, const std::string& icon,
                                 std::vector<std::shared_ptr<Contact>> contacts, bool deleted = false) {
    auto g = std::make_shared<Group>();
    g->WXType = type;
    g->AddressBookName = name;
    g->IcoImage = icon;
    g->AddressBookModelList = std::move(contacts);
    g->bDelete = deleted;
    return g;
}

// Account "Mia": friends Anna and "Bob/B,x" (deleted), the official account City News, and two
// chat rooms: Family (Carol, and Anna again as her own entry, deleted) and Work (Dave, whose
// remark name alone holds "anna"). Account "a/b,c": friend Eve. A third account without a
// nickname: friend Frank. 8 contact entries.
struct Sample {
    std::shared_ptr<Contact> anna, bob, news, carol, annaInFamily, dave, eve, frank;
    Delivered<Account> accounts;

    explicit Sample(const QString& avatarBase = {}) {
        const std::string base = avatarBase.toStdString();
        anna = MakeContact("Mia", "Anna", false, "anna_li", "", "Hi, there\nsecond line", base.empty() ? "" : base + "/anna.png");
        anna->Phone = "+8613800000001";
        anna->Address = "Shanghai";
        bob = MakeContact("Mia", "Bob/B,x", true, "bob");
        news = MakeContact("Mia", "City News", false, "citynews");
        carol = MakeContact("Mia", "Carol", false, "carol");
        annaInFamily = MakeContact("Mia", "Anna", true, "anna_li");
        dave = MakeContact("Mia", "Dave", false, "dave", "anna's boss");
        eve = MakeContact("a/b,c", "Eve", false, "eve");
        frank = MakeContact("", "Frank", false, "frank");

        auto mia = std::make_shared<Account>();
        mia->WxNicek = "Mia";
        auto chats = MakeGroup(2, "Group chats", "Group_ico", {});
        chats->NextModel = {MakeGroup(2, "Family", "Group_ico", {carol, annaInFamily}, true),
                            MakeGroup(2, "Work", "Group_ico", {dave})};
        mia->AddressBookList = {MakeGroup(0, "Friends", "friends_ico", {anna, bob}),
                                MakeGroup(1, "Official accounts", "public_ico", {news}), chats};
        auto deletedChats = MakeGroup(2, "Group chats", "Group_ico", {}, true);
        deletedChats->NextModel = {MakeGroup(2, "Family", "Group_ico", {annaInFamily}, true)};
        mia->DeleteAddressBookList = {MakeGroup(0, "Friends", "friends_ico", {bob}, true), deletedChats};

        auto second = std::make_shared<Account>();
        second->WxNicek = "a/b,c";
        second->AddressBookList = {MakeGroup(0, "Friends", "friends_ico", {eve})};
        auto third = std::make_shared<Account>();
        third->AddressBookList = {MakeGroup(0, "Friends", "friends_ico", {frank})};
        accounts = Deliver<Account>({mia, second, third});
    }
};

QStringList Names(const NSRecoryWXAddressBookView& view) {
    QStringList names;
    for (int r = 0; r < view.Proxy()->rowCount(); ++r)
        names << view.Proxy()->index(r, WxContactColumns::NickName).data().toString();
    return names;
}

QStringList GroupNames(const WxGroupTreeModel& model, const QModelIndex& parent = {}) {
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        QString name = i.data().toString();
        if (i.data(WxGroupTreeModel::DeletedRole).toBool()) name += "*";
        names << name;
        const QStringList children = GroupNames(model, i);
        if (!children.isEmpty()) names << "[" + children.join(" ") + "]";
    }
    return names;
}

QModelIndex GroupIndex(const WxGroupTreeModel& model, int top, int child = -1) {
    const QModelIndex t = model.index(top, 0);
    return child < 0 ? t : model.index(child, 0, t);
}

QByteArray PngBytes(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ShownView : public NSRecoryWXAddressBookView {
public:
    ShownView() {
        view()->resize(1000, 600);
        RefreshUI();
    }
    using NSRecoryWXAddressBookView::RefreshUI;
};
}  // namespace

class WxContactsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void accountsGroupsAndCounts();
    void groupAndContactTicks();
    void filterAndSearch();
    void detailPaneAndAvatars();
    void namesWithoutANickname();
    void ticksSurviveLaterDeliveries();
    void avatarsForTheRowsOnScreen();
    void layoutBothDirections();
    void exportReadBack();
    void exportStopsBetweenFiles();
    void longNamesAreCutForTheWidgets();

private:
    QTemporaryDir m_defaults;
};

void WxContactsViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void WxContactsViewTest::accountsGroupsAndCounts() {
    ShownView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester proxyTester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester treeTester(view.Groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.StartUpdateUI();
    QVERIFY(!view.isUpDateUI());
    Sample s;
    view.AddRecoryFile(s.accounts);
    // Shown at once; the count is every contact entry (Anna twice: a friend and a room member).
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{12, 8}));
    QVERIFY(view.Table()->isVisibleTo(view.view()));
    QCOMPARE(view.AccountBox()->count(), 3);
    QCOMPARE(view.AccountBox()->itemText(0), QString("Mia"));
    QCOMPARE(view.AccountBox()->itemText(1), QString("a/b,c"));
    QCOMPARE(view.AccountBox()->itemText(2), Localized("未知昵称"));
    QCOMPARE(view.SelectBookAccount(), 0);

    // The groups of the first account, the deleted ones starred; the rooms under group chats.
    QCOMPARE(GroupNames(*view.Groups()), (QStringList{"Friends", "Official accounts", "Group chats", "[Family* Work]"}));
    QCOMPARE(Names(view), QStringList());  // no group chosen yet
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
    QCOMPARE(Names(view), (QStringList{"Anna", "Bob/B,x"}));
    QCOMPARE(view.SelectAddressBookModel(), s.anna.get());  // the group's first contact on show
    QCOMPARE(view.Proxy()->index(1, 1).data(RecordTableModel::DeletedRole).toBool(), true);
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 2, 0));
    QCOMPARE(Names(view), (QStringList{"Carol", "Anna"}));
    // The group chats row has no contacts of its own: nothing is shown, the pane hides.
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 2));
    QCOMPARE(Names(view), QStringList());
    QVERIFY(view.RightView()->InfoView()->isHidden());

    // Another account: its groups, nothing of the last one chosen; -1 from the pop-up is ignored.
    view.SelectAccountIndex(1);
    QCOMPARE(GroupNames(*view.Groups()), QStringList{"Friends"});
    QCOMPARE(view.SelectBookGroupModel(), nullptr);
    view.SelectAccountIndex(-1);
    QCOMPARE(view.SelectBookAccount(), 1);

    // A language change renames the top groups (they are named by their kind, not the scan's text).
    NSLanguage::shareInstance().setLanguage(NSLanguage::kSimplifiedChinese);
    view.UpdateLanguage();
    QCOMPARE(view.Groups()->index(0, 0).data().toString(), Localized("HaoYou"));
    QCOMPARE(view.AccountBox()->itemText(2), Localized("未知昵称"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    view.UpdateLanguage();

    // No account at all: "ScanNotData", count 0.
    view.StartUpdateUI();
    view.AddRecoryFile(Deliver<Account>({}));
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{12, 0}));
    QVERIFY(!view.Table()->isVisibleTo(view.view()));
    QCOMPARE(view.AccountBox()->count(), 0);
}

void WxContactsViewTest::groupAndContactTicks() {
    ShownView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester treeTester(view.Groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Sample s;
    view.AddRecoryFile(s.accounts);
    auto& groups = *view.Groups();
    const auto ticked = [&](int top, int child = -1) { return GroupIndex(groups, top, child).data(WxGroupTreeModel::TickedRole).toBool(); };
    const auto tickedNames = [&] {
        QStringList names;
        for (int row : view.Contacts()->TickedRows()) names << CsvFile::Text(view.Contacts()->RecordAt(row)->NickName);
        return names;
    };

    // A room, then the group chats row: each member once, the room's members now at the end.
    view.TickGroup(GroupIndex(groups, 2, 1), true);  // Work
    QVERIFY(ticked(2, 1));
    QVERIFY(!ticked(2));
    view.TickGroup(GroupIndex(groups, 2), true);
    QCOMPARE(tickedNames(), (QStringList{"Carol", "Anna", "Dave"}));
    QVERIFY(ticked(2) && ticked(2, 0) && ticked(2, 1));
    QCOMPARE(d.allSelect.back(), false);

    // Unticking a member in the contact table turns its room's and the group chats' boxes off.
    view.SelectOutlineViewCell(GroupIndex(groups, 2, 0));
    view.TickRow(1, false);  // Anna in Family
    QVERIFY(!ticked(2, 0));
    QVERIFY(!ticked(2));
    QVERIFY(ticked(2, 1));
    // Anna is a friend too: that entry is its own, so she must be ticked there as well.
    view.TickRow(1, true);
    view.TickGroup(GroupIndex(groups, 0), true);
    view.TickGroup(GroupIndex(groups, 1), true);
    QCOMPARE(d.allSelect.back(), false);  // the other accounts' friends are not ticked
    view.SelectAccountIndex(1);
    view.TickGroup(GroupIndex(groups, 0), true);
    view.SelectAccountIndex(2);
    view.TickGroup(GroupIndex(groups, 0), true);
    QCOMPARE(view.Contacts()->TickedCount(), 8);
    QCOMPARE(d.allSelect.back(), true);
    QVERIFY(view.isSelectData());
    view.TickGroup(GroupIndex(groups, 0), false);
    QCOMPARE(d.allSelect.back(), false);

    // The container's select-all ticks every entry of every account, whatever is on show.
    view.SetShowDeleteFile(true);
    view.AllSelect();
    QCOMPARE(view.Contacts()->TickedCount(), 8);
    view.SelectAccountIndex(0);
    QVERIFY(ticked(0));  // the deleted-only friends group (Bob)
    view.ClearSelect();
    QVERIFY(!ticked(0));
    QVERIFY(!view.isSelectData());
}

void WxContactsViewTest::filterAndSearch() {
    ShownView view;
    QAbstractItemModelTester treeTester(view.Groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Sample s;
    view.AddRecoryFile(s.accounts);
    auto& groups = *view.Groups();

    // The deleted-only groups; the chosen group stays (its table now filtered).
    view.SelectOutlineViewCell(GroupIndex(groups, 0));
    view.SetShowDeleteFile(true);
    QCOMPARE(GroupNames(groups), (QStringList{"Friends*", "Group chats*", "[Family*]"}));
    QCOMPARE(Names(view), QStringList{"Bob/B,x"});
    QVERIFY(view.RightView()->InfoView()->isHidden());
    view.SetShowDeleteFile(false);

    // A search in capitals by nickname, id, phone or signature, regrouped; a remark name alone
    // (Dave's) does not match; rooms without a deleted match are not red.
    view.SearchKey("ANNA");
    QCOMPARE(view.GetSearchKey(), QString("anna"));
    QCOMPARE(view.Search()->text(), QString("ANNA"));
    QCOMPARE(GroupNames(groups), (QStringList{"Friends", "Group chats*", "[Family*]"}));
    QCOMPARE(view.SelectBookGroupModel(), nullptr);
    view.SelectOutlineViewCell(GroupIndex(groups, 0));
    QCOMPARE(Names(view), QStringList{"Anna"});
    view.SearchKey("second LINE");  // Anna's signature
    QCOMPARE(GroupNames(groups), QStringList{"Friends"});
    view.SearchKey("citynews");  // an id
    QCOMPARE(GroupNames(groups), QStringList{"Official accounts"});
    view.SearchKey("carol");
    QCOMPARE(GroupNames(groups), (QStringList{"Group chats", "[Family]"}));

    // The filter while searching rebuilds the search from the deleted-only groups.
    view.SearchKey("a");
    view.SetShowDeleteFile(true);
    QCOMPARE(GroupNames(groups), (QStringList{"Group chats*", "[Family*]"}));  // Bob has no "a"; Anna (deleted) has
    // An empty key shows the filtered groups again; the view's own field does the same.
    view.Search()->setText(QString());
    QCOMPARE(GroupNames(groups), (QStringList{"Friends*", "Group chats*", "[Family*]"}));
    QVERIFY(!view.isSearchKey());
    view.Search()->setText("eve");
    view.SelectAccountIndex(1);
    QCOMPARE(GroupNames(groups), QStringList{});  // Eve is not deleted
    view.SetShowDeleteFile(false);
    QCOMPARE(GroupNames(groups), QStringList{"Friends"});

    // The search goes with the data.
    view.ClearData();
    QCOMPARE(view.GetSearchKey(), QString());
    QCOMPARE(view.Search()->text(), QString());
    QCOMPARE(groups.rowCount(), 0);
    QCOMPARE(view.Contacts()->RecordCount(), 0);
}

void WxContactsViewTest::detailPaneAndAvatars() {
    LocalHttpServer server;
    const QByteArray png = PngBytes({64, 64});
    server.AnswerPath("/anna.png", {ScriptedAnswer::Kind::Reply, png, 200, "image/png"});
    RemoteImageLoader::SetEnabled(true);
    ShownView view;
    view.UpdateLanguage();
    Sample s(server.Address());
    view.AddRecoryFile(s.accounts);
    WxContactInfoPane& pane = *view.RightView();
    QVERIFY(pane.InfoView()->isHidden());

    // Choosing the friends shows Anna; her avatar is fetched off the main thread's path and lands.
    const int before = RemoteImageLoader::shared().RequestCount();
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
    QVERIFY(!pane.InfoView()->isHidden());
    QCOMPARE(pane.HeadName()->text(), QString("Anna"));
    QCOMPARE(pane.Value(WxContactInfoPane::WxId)->text(), QString("anna_li"));
    QCOMPARE(pane.Value(WxContactInfoPane::WxDefaultId)->text(), QString("wxid_anna_li"));
    QCOMPARE(pane.Value(WxContactInfoPane::Phone)->text(), QString("+8613800000001"));
    QCOMPARE(pane.Value(WxContactInfoPane::Address)->text(), QString("Shanghai"));
    QCOMPARE(pane.Value(WxContactInfoPane::Signature)->text(), QString("Hi, there second line"));
    QCOMPARE(pane.Title(WxContactInfoPane::WxId)->text(), Localized("BcardFormat") + "：");
    QCOMPARE(pane.Title(WxContactInfoPane::RemarkName)->text(), Localized("备注") + "：");
    QCOMPARE(pane.HeadName()->textFormat(), Qt::PlainText);
    // As long as the program lets the request and its helper's decode take, and a margin.
    constexpr int kArrival =
        TestWaits::Ms(std::chrono::milliseconds(RemoteImageLoader::kDefaultTimeoutMs) + HelperPictures::kStepLimits.wall);
    QTRY_VERIFY_WITH_TIMEOUT(!RemoteImageLoader::shared().Cached(server.Address() + "/anna.png").isNull(), kArrival);
    QTRY_COMPARE_WITH_TIMEOUT(pane.HeadImage()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::darkGreen), TestWaits::Ms());
    QCOMPARE(RemoteImageLoader::shared().RequestCount(), before + 1);  // one request for the row and the pane

    // Arrow keys and clicks in the contact table; a contact without an avatar address shows the
    // stand-in and asks for nothing; a contact once fetched is shown without a new request.
    view.SelectRowEvent(1);
    QCOMPARE(pane.HeadName()->text(), QString("Bob/B,x"));
    QVERIFY(!pane.HeadImage()->pixmap().isNull());
    QVERIFY(pane.HeadImage()->pixmap().toImage().pixelColor(10, 10) != QColor(Qt::darkGreen));
    view.SelectClickEvent(0);
    QCOMPARE(pane.HeadImage()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::darkGreen));
    QCOMPARE(RemoteImageLoader::shared().RequestCount(), before + 1);
    // A click beside the rows hides the pane.
    view.SelectClickEvent(-1);
    QVERIFY(pane.InfoView()->isHidden());
    QVERIFY(pane.NameView()->isHidden());

    // Remote pictures switched off: nothing is asked for.
    RemoteImageLoader::SetEnabled(false);
    RemoteImageLoader::shared().Reset();
    const int off = RemoteImageLoader::shared().RequestCount();
    Sample other(server.Address() + "/other");
    view.AddRecoryFile(other.accounts);
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
    QTest::qWait(50);
    QCOMPARE(RemoteImageLoader::shared().RequestCount(), off);
    RemoteImageLoader::SetEnabled(true);
}

// A contact without a nickname is listed and headed by its remark, else its alias, else its
// user name; the nickname line of the pane stays the nickname itself.
void WxContactsViewTest::namesWithoutANickname() {
    struct Case {
        std::string nick, remark, alias, user;
        QString shown;
    };
    const Case cases[] = {
        {"Nick", "Remark", "alias", "wxid_1", "Nick"},
        {"", "Remark", "alias", "wxid_2", "Remark"},
        {"", "", "alias", "wxid_3", "alias"},
        {"", "", "", "wxid_4", "wxid_4"},
    };
    std::vector<std::shared_ptr<Contact>> contacts;
    for (const Case& c : cases) {
        auto contact = MakeContact("Mia", c.nick, false, c.alias, c.remark);
        contact->WxDefaultId = c.user;
        contacts.push_back(contact);
    }
    auto mia = std::make_shared<Account>();
    mia->WxNicek = "Mia";
    mia->AddressBookList = {MakeGroup(0, "Friends", "friends_ico", contacts)};
    ShownView view;
    view.AddRecoryFile(Deliver<Account>({mia}));
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
    QCOMPARE(Names(view), (QStringList{"Nick", "Remark", "alias", "wxid_4"}));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        view.SelectClickEvent(row);
        QCOMPARE(view.RightView()->HeadName()->text(), cases[row].shown);
        QCOMPARE(view.RightView()->Value(WxContactInfoPane::NickName)->text(), QString::fromStdString(cases[row].nick));
    }
}

// Accounts are delivered one at a time: the contacts ticked stay ticked when the next account
// arrives, and a whole list chosen (the container's box) takes in the new account's contacts.
void WxContactsViewTest::ticksSurviveLaterDeliveries() {
    Sample s;
    const auto& all = *s.accounts;
    // An account whose contacts have not arrived yet.
    const auto emptyLike = [](const std::shared_ptr<Account>& a) {
        auto copy = std::make_shared<Account>();
        copy->WxNicek = a->WxNicek;
        return copy;
    };
    ShownView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    view.StartUpdateUI();
    view.AddRecoryFile(Deliver<Account>({all[0], emptyLike(all[1]), emptyLike(all[2])}));
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
    view.TickRow(0, true);  // Anna
    view.AddRecoryFile(Deliver<Account>({all[0], all[1], emptyLike(all[2])}));
    QCOMPARE(view.Contacts()->TickedCount(), 1);
    QCOMPARE(view.Contacts()->RecordAt(view.Contacts()->TickedRows()[0]).get(), s.anna.get());
    QCOMPARE(d.allSelect.back(), false);

    view.AllSelect();  // the box of the kind, before the last account arrived
    QCOMPARE(view.Contacts()->TickedCount(), 7);
    view.AddRecoryFile(Deliver<Account>({all[0], all[1], all[2]}));
    QCOMPARE(view.Contacts()->TickedCount(), 8);
    QCOMPARE(d.allSelect.back(), true);
    QVERIFY(view.SaveSnapshot() != nullptr);

    // The box switched on while nothing had arrived yet: the first account comes in ticked.
    view.StartUpdateUI();
    view.AddRecoryFile(Deliver<Account>({emptyLike(all[0])}));
    view.AllSelect();
    view.AddRecoryFile(Deliver<Account>({all[0]}));
    QCOMPARE(view.Contacts()->TickedCount(), 6);
}

// Avatars are asked for the contact rows on screen only; rows scrolled into view ask then.
void WxContactsViewTest::avatarsForTheRowsOnScreen() {
    LocalHttpServer server;
    server.SetFallback(LocalHttpServer::Body("", 404));
    RemoteImageLoader::SetEnabled(true);
    RemoteImageLoader::shared().Reset();
    std::vector<std::shared_ptr<Contact>> contacts;
    for (int i = 0; i < 300; ++i)
        contacts.push_back(MakeContact("Mia", std::string("Member ").append(std::to_string(i)), false, std::string("m").append(std::to_string(i)), "", "",
                                       server.Address().toStdString() + "/m" + std::to_string(i) + ".png"));
    auto mia = std::make_shared<Account>();
    mia->WxNicek = "Mia";
    mia->AddressBookList = {MakeGroup(0, "Friends", "friends_ico", contacts)};
    ShownView view;
    view.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.view()));
    view.AddRecoryFile(Deliver<Account>({mia}));
    const int before = RemoteImageLoader::shared().RequestCount();
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
    const int onScreen = view.Table()->viewport()->height() / view.Table()->verticalHeader()->defaultSectionSize() + 1;
    const int asked = RemoteImageLoader::shared().RequestCount() - before;
    QVERIFY2(asked > 0 && asked <= onScreen, qPrintable(QString::number(asked)));
    view.Table()->scrollToBottom();
    const int afterScroll = RemoteImageLoader::shared().RequestCount() - before;
    QVERIFY(afterScroll > asked && afterScroll <= 2 * onScreen);
    QVERIFY(view.Table()->indexAt(QPoint(10, view.Table()->viewport()->height() - 2)).row() == 299);
    view.view()->hide();
}

void WxContactsViewTest::layoutBothDirections() {
    // A row 300 wide: box at 5, icon right after it, the name 5 further, 10 short of the edge;
    // right to left the mirror.
    const QRect cell(0, 0, 300, 30);
    const auto ltr = WxRowLayout::Layout(cell, 25, {25, 25}, false);
    QCOMPARE(ltr.box.x(), 5);
    QCOMPARE(ltr.icon.x(), 30);
    QCOMPARE(ltr.name.x(), 60);
    QCOMPARE(ltr.name.right() + 1, 290);
    const auto rtl = WxRowLayout::Layout(cell, 25, {25, 25}, true);
    QCOMPARE(rtl.box.right() + 1, 295);
    QCOMPARE(rtl.icon.right() + 1, rtl.box.x() - 5);
    QCOMPARE(rtl.name.x(), 0);
    QCOMPARE(rtl.name.right() + 1, rtl.icon.x() - 5);
    QVERIFY(rtl.nameAlignment & Qt::AlignRight);

    // A view 1000 wide: the pane 300 at the trailing side, the lists 350 each.
    for (const bool rightToLeft : {false, true}) {
        NSLanguage::shareInstance().setLanguage(rightToLeft ? kArabic : NSLanguage::kEnglish);
        ShownView view;
        Sample s;
        view.AddRecoryFile(s.accounts);
        view.UpdateLanguage();
        QCOMPARE(view.RightView()->geometry(), QRect(rightToLeft ? 0 : 700, 0, 300, 600));
        QCOMPARE(view.LeftView()->geometry(), QRect(rightToLeft ? 300 : 0, 0, 700, 600));
        QCOMPARE(view.AddressBookTableView()->geometry().x(), rightToLeft ? 350 : 0);
        QCOMPARE(view.Table()->geometry().x(), rightToLeft ? 0 : 350);
        QCOMPARE(view.AddressBookTableView()->width(), 350);
        QCOMPARE(view.AccountImage()->x(), rightToLeft ? 700 - 44 - view.AccountImage()->width() : 44);
        QVERIFY(rightToLeft ? view.AccountBox()->geometry().right() < view.AccountImage()->x()
                            : view.AccountBox()->x() > view.AccountImage()->geometry().right());
        // The pop-up reads like the chats view's: its name from the reading side, the arrow at the
        // far end.
        const QComboBox* accounts = view.AccountBox();
        QStyleOptionComboBox option;
        option.initFrom(accounts);
        const auto shown = [&](QStyle::SubControl part) {
            return accounts->style()->subControlRect(QStyle::CC_ComboBox, &option, part, accounts);
        };
        const int middle = accounts->width() / 2;
        QCOMPARE(shown(QStyle::SC_ComboBoxArrow).center().x() < middle, rightToLeft);
        QCOMPARE(shown(QStyle::SC_ComboBoxEditField).center().x() > shown(QStyle::SC_ComboBoxArrow).center().x(),
                 rightToLeft);
        // Captions before values in the reading direction.
        const QLabel* title = view.RightView()->Title(WxContactInfoPane::Phone);
        const QLabel* value = view.RightView()->Value(WxContactInfoPane::Phone);
        QCOMPARE(title->x() < value->x(), !rightToLeft);
        // The chosen group's first contact is marked in the (mirrored) table too.
        view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0));
        QVERIFY(view.Table()->selectionModel()->isRowSelected(0));
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void WxContactsViewTest::exportReadBack() {
    ShownView view;
    Sample s;
    view.AddRecoryFile(s.accounts);
    const QString header = Localized("WXAddressBookDataStruct");
    QCOMPARE(header.count(u','), 8);

    // Everything ticked (in any order): one file, every entry in the full lists' order.
    view.AllSelect();
    {
        QTemporaryDir out;
        RecordingUpdateDelegate d;
        QCOMPARE(RunExport(*view.SaveSnapshot(), out.path(), &d), 0);
        QCOMPARE(FilesIn(out.path()), QStringList{Localized("WXAddressBook") + ".csv"});
        const auto rows = ReadCsv(out.filePath(Localized("WXAddressBook") + ".csv"));
        QCOMPARE(int(rows.size()), 9);
        QCOMPARE(rows[0].join(','), header);
        QStringList order;
        for (size_t i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows[i].size(), 9);
            order << rows[i][0];
        }
        QCOMPARE(order, (QStringList{"Anna", "Bob/B，x", "City News", "Carol", "Anna", "Dave", "Eve", "Frank"}));
        // Field by field: nickname, remark, default id, id, address, phone, signature (cleaned),
        // deleted, avatar address.
        QCOMPARE(rows[1], (QStringList{"Anna", "", "wxid_anna_li", "anna_li", "Shanghai", "+8613800000001",
                                       "Hi， theresecond line", Localized("NotDelete"), ""}));
        QCOMPARE(rows[2][0], QString("Bob/B，x"));
        QCOMPARE(rows[2][7], Localized("Delete"));
        QCOMPARE(rows[6][1], QString("anna's boss"));
        QCOMPARE(d.progress.back(), (std::pair<int, int>{8, 8}));
    }

    // A partial selection: one file per account nickname, in ticking order; the nickname with
    // "/" stays inside the folder; a contact without an account nickname goes under "Unknown".
    view.ClearSelect();
    view.SelectAccountIndex(1);
    view.TickGroup(GroupIndex(*view.Groups(), 0), true);  // Eve
    view.SelectAccountIndex(2);
    view.TickGroup(GroupIndex(*view.Groups(), 0), true);  // Frank
    view.SelectAccountIndex(0);
    view.TickGroup(GroupIndex(*view.Groups(), 2, 1), true);  // Dave
    view.TickGroup(GroupIndex(*view.Groups(), 0), true);     // Anna, Bob
    QTemporaryDir out;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    const QString book = Localized("WXAddressBook");
    const QString eveFile = book + "(a_b,c).csv";
    const QString frankFile = book + "(" + Localized("Unknown") + ").csv";
    const QString miaFile = book + "(Mia).csv";
    QStringList expected{eveFile, frankFile, miaFile};
    expected.sort();
    QCOMPARE(FilesIn(out.path()), expected);
    QCOMPARE(ReadCsv(out.filePath(eveFile)).size(), size_t(2));
    QCOMPARE(ReadCsv(out.filePath(eveFile))[1][0], QString("Eve"));
    QCOMPARE(ReadCsv(out.filePath(frankFile))[1][0], QString("Frank"));
    const auto mia = ReadCsv(out.filePath(miaFile));
    QCOMPARE(int(mia.size()), 4);
    QCOMPARE(mia[1][0], QString("Dave"));
    QCOMPARE(mia[2][0], QString("Anna"));
    QCOMPARE(mia[3], (QStringList{"Bob/B，x", "", "wxid_bob", "bob", "", "", "", Localized("Delete"), ""}));

    // Saving again into the same folder never overwrites: numbered new files.
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    QCOMPARE(FilesIn(out.path()).size(), 6);
    QVERIFY(QFile::exists(out.filePath(book + "(Mia) (2).csv")));

    // Nothing ticked: nothing to save.
    view.ClearSelect();
    QVERIFY(view.SaveSnapshot() == nullptr);
}

void WxContactsViewTest::exportStopsBetweenFiles() {
    Sample s;
    WxContactsExport::Contacts picked{s.eve, s.anna, s.frank};
    WxContactsExport exported(picked, false);
    QTemporaryDir out;
    RecordingUpdateDelegate d;
    d.stopAfter = 1;  // stopped once the first contact was reported
    RunExport(exported, out.path(), &d);
    // The first account's file holds its row; no further file is opened.
    QCOMPARE(FilesIn(out.path()), QStringList{Localized("WXAddressBook") + "(a_b,c).csv"});
    QCOMPARE(ReadCsv(out.filePath(FilesIn(out.path()).front())).size(), size_t(2));
    QCOMPARE(d.progress.size(), size_t(1));
}

// An account, a chat room and a contact whose names and values are 1 MiB of words: the accounts'
// box, the room's row, the contact's row and every label and tooltip of the pane hold at most
// what widgets are given, and the view paints.
void WxContactsViewTest::longNamesAreCutForTheWidgets() {
    const std::string words = QByteArray("word ").repeated((1 << 20) / 5).toStdString();
    auto contact = MakeContact(words, words, false, words, words, words);
    contact->Phone = contact->Address = words;
    auto account = std::make_shared<Account>();
    account->WxNicek = words;
    auto chats = MakeGroup(2, "Group chats", "Group_ico", {});
    chats->NextModel = {MakeGroup(2, words, "Group_ico", {contact})};
    account->AddressBookList = {chats};
    ShownView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Deliver<Account>({account}));
    view.SelectOutlineViewCell(GroupIndex(*view.Groups(), 0, 0));
    QCOMPARE(view.SelectAddressBookModel(), contact.get());
    const QString shown = PlainText::ShownUtf8(words);
    QCOMPARE(view.AccountBox()->itemText(0), shown);
    QCOMPARE(GroupIndex(*view.Groups(), 0, 0).data().toString(), shown);
    QCOMPARE(view.Proxy()->index(0, WxContactColumns::NickName).data().toString(), shown);
    for (const QLabel* label : view.RightView()->findChildren<QLabel*>()) {
        QVERIFY2(label->text().size() <= PlainText::kShownLength, qPrintable(label->text().left(40)));
        QVERIFY2(label->toolTip().size() <= PlainText::kShownLength, qPrintable(label->text().left(40)));
    }
    QCOMPARE(view.RightView()->HeadName()->text(), shown);
    QVERIFY(!view.view()->grab().isNull());
}

RECORY_QTEST_MAIN(WxContactsViewTest)
#include "WxContactsView_test.moc"
