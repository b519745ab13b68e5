/*
 * Builds one grid and one day model for each look, with the position of a look serving as tab
 * number throughout. Records, ticks and searches live in the models; the grids send clicks back as
 * signals, which arrive here with their tab number. For a refresh, StartUpdateUI drops the ticks
 * and shows the loading text, AddRecoryFile feeds the models batch by batch, and UpdataUiFinish
 * counts the files. That count is the total against which later ticks are compared, both to report
 * "all selected" and to choose what a save takes. The tabs exist only after viewDidLoad, so
 * methods that touch the widgets from outside call view() first.
 */
#include "NSRecoryMediaView.h"

#include <QEvent>
#include <QVBoxLayout>

#include "Appearance.h"
#include "MediaExport.h"
#include "MediaPreviews.h"
#include "NSLanguage.h"
#include "RecoryDataType.h"
#include "SearchText.h"

namespace {
constexpr int kSegmentHeight = 24;
constexpr int kSegmentWidth = 110;
constexpr qint64 kPlayGuardMs = 2000;
}  // namespace

NSRecoryMediaView::NSRecoryMediaView(qint64 kind, std::vector<MediaCellDelegate::Look> looks, QObject* parent)
    : NSRecoryCategoryView(kind, parent), m_looks(std::move(looks)) {
    // Made here and not in viewDidLoad, which hands this one loader to every grid.
    m_thumbnails = new ThumbnailLoader(this);
}

// The result is a key that SaveSnapshot passes through Localized, not yet the folder's name, so
// its spelling must stay as it is in the language texts. A kind without a case of its own gets the
// default key.
QString NSRecoryMediaView::FolderKey(qint64 kind) {
    switch (kind) {
    case RecoryDataType::Photo: return QStringLiteral("Photo");
    case RecoryDataType::Video: return QStringLiteral("Video");
    case RecoryDataType::Music: return QStringLiteral("Music");
    case RecoryDataType::SMSAttachment: return QStringLiteral("SMSAppttachment");
    case RecoryDataType::MemoAttachment: return QStringLiteral("MemoAppttachment");
    case RecoryDataType::WXAttachment: return QStringLiteral("WXAppttachment");
    case RecoryDataType::WhatsAppAttachment: return QStringLiteral("DataTypeWaSmsAttach");
    default: return QStringLiteral("Appttachment");
    }
}

// With a single look neither the segment bar nor the no-data labels are made, which is why other
// methods test m_segmentBar and noData for null.
void NSRecoryMediaView::viewDidLoad() {
    QWidget* box = RecoryView();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_looks.size() > 1) {
        // The segmented control: one checkable button per tab, side by side, centred.
        m_segmentBar = new QWidget(box);
        // The 16 extra pixels leave 8 above and 8 below the buttons; LayoutTabs places them at y =
        // 8 to match.
        m_segmentBar->setFixedHeight(kSegmentHeight + 16);
        m_segmentGroup = new QButtonGroup(this);
        m_segmentGroup->setExclusive(true);
        for (size_t i = 0; i < m_looks.size(); ++i) {
            auto* button = new QPushButton(m_segmentBar);
            button->setCheckable(true);
            button->setFocusPolicy(Qt::NoFocus);
            // The button's id is its tab number, so idClicked can call SelectTabViewEvent
            // directly.
            m_segmentGroup->addButton(button, int(i));
            m_segments.push_back(button);
        }
        // idClicked comes from clicks and not from setChecked, so the setChecked in
        // SelectTabViewEvent does not lead back here.
        connect(m_segmentGroup, &QButtonGroup::idClicked, this, &NSRecoryMediaView::SelectTabViewEvent);
        // The buttons have no layout and are placed by hand, so a resize of the bar has to reach
        // LayoutTabs through eventFilter.
        m_segmentBar->installEventFilter(this);
        layout->addWidget(m_segmentBar);
    }
    m_stack = new QStackedWidget(box);
    layout->addWidget(m_stack);
    for (size_t i = 0; i < m_looks.size(); ++i) {
        Tab tab;
        auto* page = new QWidget(m_stack);
        // The page shows either its grid or its no-data label. UpdataUiFinish and SearchKey reach
        // this layout through the grid's parent and cast it to QStackedLayout, so a page must keep
        // this type of layout and the grid must stay its direct child.
        auto* pageLayout = new QStackedLayout(page);
        tab.model = new MediaDayModel(this);
        tab.grid = new MediaGridView(m_looks[i], m_thumbnails, page);
        tab.grid->setModel(tab.model);
        pageLayout->addWidget(tab.grid);
        if (m_looks.size() > 1) {
            tab.noData = new QLabel(page);
            tab.noData->setAlignment(Qt::AlignCenter);
            tab.noData->setStyleSheet(QStringLiteral("color: rgb(140, 140, 140);"));
            pageLayout->addWidget(tab.noData);
            pageLayout->setCurrentWidget(tab.grid);
        }
        // The grids' signals do not tell their tab, so each lambda keeps the number by value; it
        // stays right because tabs are only appended, here, in the order of m_looks.
        const int index = int(i);
        connect(tab.grid, &MediaGridView::TickClicked, this,
                [this, index](const NSFileData* file, bool on) { TickFile(index, file, on); });
        connect(tab.grid, &MediaGridView::HeaderClicked, this,
                [this, index](const QString& day, bool on) { TickDay(index, day, on); });
        connect(tab.grid, &MediaGridView::ItemActivated, this,
                [this, index](const NSFileData* file) { OpenItem(index, file); });
        m_stack->addWidget(page);
        m_tabs.push_back(tab);
    }
    m_thumbnails->SetScale(box->devicePixelRatioF());
    // Must follow the loop: SelectTabViewEvent checks the number against m_tabs.
    SelectTabViewEvent(0);
    // Gives the segments their texts, colours and places, none of which is set above.
    UpdateLanguage();
}

bool NSRecoryMediaView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_segmentBar && event->type() == QEvent::Resize) LayoutTabs();
    return NSRecoryCategoryView::eventFilter(watched, event);
}

// Centres the row of segments and mirrors it for right-to-left languages. In a bar 640 wide two
// segments take 220, so x is 210: tab 0 stands at 210 and tab 1 at 320, or the other way round
// when mirrored. The tab numbers themselves do not change.
void NSRecoryMediaView::LayoutTabs() {
    if (!m_segmentBar) return;
    const int total = kSegmentWidth * int(m_segments.size());
    int x = (m_segmentBar->width() - total) / 2;
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    for (int i = 0; i < m_segments.size(); ++i) {
        const int at = rtl ? int(m_segments.size()) - 1 - i : i;
        m_segments[i]->setGeometry(x + at * kSegmentWidth, 8, kSegmentWidth, kSegmentHeight);
    }
}

void NSRecoryMediaView::SelectTabViewEvent(int tab) {
    // A number out of range picks tab 1 when there are several tabs, else tab 0; with two tabs
    // both -1 and 5 end at 1.
    if (tab < 0 || tab >= int(m_tabs.size())) tab = int(m_tabs.size()) > 1 ? 1 : 0;
    m_selectedTab = tab;
    if (m_stack) m_stack->setCurrentIndex(tab);
    // With one tab m_segments is empty, and the test skips the button.
    if (tab < m_segments.size()) m_segments[tab]->setChecked(true);
}

// ---- the refresh ----

void NSRecoryMediaView::StartUpdateUI() {
    view();
    // The total stays 0 until UpdataUiFinish has counted the files. Emptying the models is left to
    // ClearData.
    setAllSelectNum(0);
    for (Tab& tab : m_tabs) tab.model->ClearSelect();
    ShowLoadingInfo(QStringLiteral("ScanLoading"));
    m_searchKey.clear();
    StartRefreshTimer();
}

void NSRecoryMediaView::AddTo(int tab, const Delivered<NSDeletedFile>& files) {
    // A negative tab needs no test, since AddRecoryFile passes only 0 or 1.
    if (!files || tab >= int(m_tabs.size())) return;
    m_tabs[size_t(tab)].model->AddFiles(NSFileData::FromAll(*files));
}

void NSRecoryMediaView::AddRecoryFile(const RecoryResults& results) {
    view();
    // A plain list goes to the first tab. RecoryMedia is split into pictures for tab 0 and the
    // rest for tab 1, or all into tab 0 when there is only one. Results of another type add
    // nothing.
    if (const auto* files = std::get_if<Delivered<NSDeletedFile>>(&results)) {
        AddTo(0, *files);
    } else if (const auto* media = std::get_if<RecoryMedia>(&results)) {
        AddTo(0, media->pictures);
        AddTo(int(m_tabs.size()) > 1 ? 1 : 0, media->media);
    }
    SetUpDateUI();
}

// Ends any search, then adds up the files of all tabs: 30 pictures and 12 other files make a total
// of 42. If no tab has a day, the no-data text replaces the whole view; otherwise each tab chooses
// between its grid and its own label.
void NSRecoryMediaView::UpdataUiFinish() {
    m_searchKey.clear();
    m_searchShown = false;
    quint64 all = 0;
    bool anyDay = false;
    for (Tab& tab : m_tabs) {
        tab.model->SetSearch({});
        all += tab.model->FullCount();
        anyDay = anyDay || tab.model->HasDays();
    }
    setAllSelectNum(all);
    ReportRecoryFileNum(all);
    if (!anyDay) {
        ShowLoadingInfo(QStringLiteral("ScanNotData"));
        return;
    }
    ShowRecoryView();
    for (Tab& tab : m_tabs) {
        // Only a single tab lacks the label, and it needs none: without days the method has
        // already returned above.
        if (!tab.noData) continue;
        auto* pages = static_cast<QStackedLayout*>(tab.grid->parentWidget()->layout());
        if (tab.model->HasDays()) {
            pages->setCurrentWidget(tab.grid);
        } else {
            tab.noData->setText(Localized(QStringLiteral("ScanNotData")));
            pages->setCurrentWidget(tab.noData);
        }
    }
}

void NSRecoryMediaView::ClearData() {
    view();
    for (Tab& tab : m_tabs) tab.model->Clear();
    m_thumbnails->Clear();
    m_searchKey.clear();
    m_searchShown = false;
}

// ---- ticks ----

size_t NSRecoryMediaView::TickedCount() const {
    size_t n = 0;
    for (const Tab& tab : m_tabs) n += tab.model->TickedCount();
    return n;
}

// Compares across all tabs: with a total of 42, ticking 42 reports true and 41 reports false, even
// if one tab is fully ticked.
void NSRecoryMediaView::TellAllSelect() { ReportAllSelect(quint64(TickedCount()) == AllSelectNum()); }

void NSRecoryMediaView::TickFile(int tab, const NSFileData* file, bool on) {
    if (tab < 0 || tab >= int(m_tabs.size()) || !file) return;
    MediaDayModel* model = m_tabs[size_t(tab)].model;
    // The grid sends a plain pointer while Tick takes the shared one, so the file is looked up in
    // the model: the parent's row is the day, the index's own row the place within that day.
    const QModelIndex index = model->FileIndex(file);
    if (!index.isValid()) return;
    const FileDataPtr shared = model->DayFiles(index.parent().row())[size_t(index.row())];
    if (!model->Tick(shared, on)) return;  // already so: nothing to report
    TellAllSelect();
}

void NSRecoryMediaView::TickDay(int tab, const QString& dayKey, bool on) {
    if (tab < 0 || tab >= int(m_tabs.size())) return;
    m_tabs[size_t(tab)].model->TickDay(dayKey, on);
    TellAllSelect();
}

// Unlike TickFile and TickDay, this and ClearSelect send no report through TellAllSelect.
void NSRecoryMediaView::AllSelect() {
    view();
    for (Tab& tab : m_tabs) tab.model->AllSelect();
}

void NSRecoryMediaView::ClearSelect() {
    view();
    for (Tab& tab : m_tabs) tab.model->ClearSelect();
}

bool NSRecoryMediaView::isSelectData() const { return TickedCount() > 0; }

// ---- search ----

void NSRecoryMediaView::SearchKey(const QString& key) {
    view();
    // Stored before the early return below, so GetSearchKey gives the latest text, in lower case,
    // either way.
    m_searchKey = key.toLower();
    const QByteArray lower = SearchText::LowerKey(key);
    // An empty key with no search shown has nothing to undo. After a search for "img", the first
    // empty key goes on and lifts the filter in every tab; a second one returns here.
    if (lower.isEmpty() && !m_searchShown) return;
    m_searchShown = !lower.isEmpty();
    for (Tab& tab : m_tabs) tab.model->SetSearch(lower);
    // A tab whose search finds nothing shows an empty grid, not its no-data text.
    for (Tab& tab : m_tabs)
        if (tab.noData && tab.model->HasDays())
            static_cast<QStackedLayout*>(tab.grid->parentWidget()->layout())->setCurrentWidget(tab.grid);
}

// ---- previews ----

void NSRecoryMediaView::OpenItem(int tab, const NSFileData* file) {
    if (tab < 0 || tab >= int(m_tabs.size()) || !file) return;
    // The tab's look chooses the preview, not the type of the file.
    switch (m_looks[size_t(tab)]) {
    case MediaCellDelegate::Look::Photo: MediaPreviews::OpenPhotoItem(*file); break;
    case MediaCellDelegate::Look::Video:
        if (MediaCellDelegate::isPlaySuffix(file->Suffix)) {
            // The time counts from the last preview let through, because a refused click does not
            // restart the timer: after an opening at 0 ms, a click at 1500 is ignored and one at
            // 2000 opens. Before the first opening the timer is invalid and holds nothing back.
            // Files without a play suffix skip this wait.
            if (m_playOpened.isValid() && m_playOpened.elapsed() < kPlayGuardMs) return;
            m_playOpened.start();
        }
        MediaPreviews::OpenVideoItem(*file);
        break;
    case MediaCellDelegate::Look::Music: MediaPreviews::OpenMusicItem(*file); break;
    }
}

// ---- save ----

std::unique_ptr<RecoryExport> NSRecoryMediaView::SaveSnapshot() const {
    const size_t ticked = TickedCount();
    // Null tells the caller that there is nothing to save.
    if (ticked == 0) return nullptr;
    // Everything ticked: every day of every tab in day order; else the ticks in ticking order.
    FileDataList files;
    files.reserve(ticked);
    for (const Tab& tab : m_tabs) {
        // The test is on the whole view, not on this tab: with 41 of 42 ticked, even a fully
        // ticked tab gives its files in ticking order. The export receives this list and not the
        // models.
        const FileDataList part = quint64(ticked) == AllSelectNum() ? tab.model->AllFiles() : tab.model->Ticked();
        files.insert(files.end(), part.begin(), part.end());
    }
    const bool attachments = m_tabs.size() > 1;
    return std::make_unique<MediaExport>(std::move(files), Localized(FolderKey(RecoryType())), attachments);
}

// ---- texts ----

void NSRecoryMediaView::UpdateLanguage() {
    view();
    // Shows the text of the current key again, now in the new language.
    if (!LoadingKey().isEmpty()) ShowLoadingInfo(LoadingKey());
    static const char* const kSegmentKeys[] = {"AttachmentPhoto", "AttachmentVideo"};
    // Stops at 2 because there are only two keys.
    for (int i = 0; i < m_segments.size() && i < 2; ++i) m_segments[i]->setText(Localized(QString::fromLatin1(kSegmentKeys[i])));
    // The chosen segment in the program's blue, the other plain, in both appearances.
    const bool light = Appearance::IsLight(view());
    const QString plain = light ? QStringLiteral("background: #f4f4f4; color: black; border: 1px solid #c8c8c8;")
                                : QStringLiteral("background: #3a3b3c; color: white; border: 1px solid #646464;");
    for (QPushButton* segment : std::as_const(m_segments))
        segment->setStyleSheet(QStringLiteral("QPushButton { %1 border-radius: 4px; } "
                                              "QPushButton:checked { background: #009afa; color: white; border-color: #009afa; }")
                                   .arg(plain));
    for (Tab& tab : m_tabs) {
        if (tab.noData) tab.noData->setText(Localized(QStringLiteral("ScanNotData")));
        tab.grid->viewport()->update();
    }
    // The reading direction may have changed with the language, which swaps the segments.
    LayoutTabs();
}
