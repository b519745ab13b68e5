#include "NSiTunesView.h"

#include <QHeaderView>

#include "Alert.h"
#include "Appearance.h"
#include "BackupListReader.h"
#include "ColorHex.h"
#include "EngineLog.h"
#include "FolderChooser.h"
#include "IsolatedTextDelegate.h"
#include "MyExtensions.h"
#include "NSButton.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "PageFrames.h"
#include "PageRootView.h"
#include "SourceAlerts.h"
#include "UnflippedFrame.h"
#include "ViewLayer.h"
#include "WritingDirection.h"

namespace {

constexpr double kTopTextHeight = 40;
constexpr double kLineHeight = 20;
constexpr double kButtonHeight = 36;
constexpr int kButtonFontSize = 14;
constexpr int kRowHeight = 44;
constexpr double kColumnWidths[BackupListModel::ColumnCount] = {200, 300, 200, 120};
constexpr double kColumnsWidth = 820;

void Log(const QString& text) { EngineLog(text.toStdString()); }

}  // namespace

NSiTunesView::NSiTunesView(QObject* parent)
    : ViewController(parent), m_access(std::make_shared<BackupFolderAccess>()) {}

NSiTunesView::~NSiTunesView() = default;

std::unique_ptr<QWidget> NSiTunesView::loadView() {
    auto root = std::make_unique<PageRootView>();
    root->resize(900, 600);
    root->SetLayout(this, [this] { RefreshUI(); });
    m_contentView = new QStackedWidget(root.get());
    m_listTab = new QWidget;
    m_contentView->addWidget(m_listTab);  // tab 0, owned by the tab view
    m_instructionsTitle = PageFrames::MakeLabel(m_listTab, 15, true);
    UnflippedFrame::SetSize(m_instructionsTitle, 100, kTopTextHeight);
    m_instructions2Title = PageFrames::MakeLabel(m_listTab, 13, true);
    UnflippedFrame::SetSize(m_instructions2Title, 100, kLineHeight);
    m_instructions3Title = PageFrames::MakeLabel(m_listTab, 13, true);
    UnflippedFrame::SetSize(m_instructions3Title, 100, kLineHeight);

    m_table = new QTableView(m_listTab);
    m_table->setModel(&m_model);
    m_table->setItemDelegate(new IsolatedTextDelegate(m_table));  // dates keep their order right to left
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int c = 0; c < BackupListModel::ColumnCount; ++c) m_table->setColumnWidth(c, int(kColumnWidths[c]));

    m_previewBt = NSButton::CreateColor({0, 60, 150, kButtonHeight}, ColorHex("179dfa"), float(kButtonHeight / 2),
                                        m_listTab);
    QFont font = m_previewBt->font();
    font.setPixelSize(kButtonFontSize);
    m_previewBt->setFont(font);
    connect(m_previewBt, &NSButton::clicked, this, [this] { PreviewBtEvent(); });
    return root;
}

void NSiTunesView::viewDidLoad() {
    m_selectionPage.setDelegate(this);
    m_contentView->addWidget(m_selectionPage.view());  // tab 1
    m_contentView->setCurrentIndex(0);
    PageFrames::OnAppearanceChange(this, [this] { RefreshUI(); });
    UpdateLanguage();
}

NSiTunesListSelectCell* NSiTunesView::SelectCell(int row) const {
    return qobject_cast<NSiTunesListSelectCell*>(m_table->indexWidget(m_model.index(row, BackupListModel::State)));
}

void NSiTunesView::LoadiTunesData() {
    view();
    m_listLoader.Withdraw();
    m_model.SetBackups({});
    const QString folder = BackupListReader::SystemBackupFolder();
    if (folder.isEmpty()) {
        Log(QStringLiteral("itunes 未找到备份文件路径"));
        return;
    }
    Log(QStringLiteral("iTunes备份路径:%1").arg(folder));
    QStringList entries;
    const BackupFolderAccess::Listing listing = m_access->List(folder, entries);
    if (listing == BackupFolderAccess::Listing::NoPermission) {
        if (!m_access->IsGranted(folder)) ShowPermissionsWindow();
        return;
    }
    Log(QStringLiteral("iTunes备份路径下文件夹: %1").arg(entries.join(QStringLiteral(", "))));
    std::vector<BackupListLoader::Folder> folders;
    for (const QString& name : entries) folders.push_back({folder + u'/' + name, name});
    m_listLoader.Load(std::move(folders), [this](const std::shared_ptr<DeviceInfo>& info) {
        if (info) AddBackup(info);
    });
}

void NSiTunesView::AddBackup(const std::shared_ptr<DeviceInfo>& info) {
    m_model.AddBackup(info);
    auto* cell = new NSiTunesListSelectCell;  // owned by the table once set
    cell->setDelegate(this);
    cell->setDeviceInfo(info);
    m_table->setIndexWidget(m_model.index(m_model.rowCount() - 1, BackupListModel::State), cell);
}

void NSiTunesView::InitData() {
    view();
    m_selectDeviceInfo.reset();
    m_contentView->setCurrentIndex(0);
}

void NSiTunesView::SelectDeviceInfo(const std::shared_ptr<DeviceInfo>& info) {
    if (!info) return;
    view();
    m_selectDeviceInfo = info;
    m_contentView->setCurrentIndex(1);
    m_selectionPage.SetDeviceInfo(QString::fromStdString(info->getDeviceName()));
    m_selectionPage.SetBackButtonVisible(true);
}

void NSiTunesView::BackUpStartEvent(const SelectionArray& selection) {
    if (NSiTunesViewDelegate* receiver = m_delegate.get()) receiver->iTunesStartScanEvent(m_selectDeviceInfo, selection);
    InitData();
}

void NSiTunesView::BackBtEvent() { InitData(); }

void NSiTunesView::PreviewBtEvent() {
    QFileDialog* panel = FolderChooser::Make(view()->window());  // owned by the window, deleted when closed
    panel->setOption(QFileDialog::DontResolveSymlinks);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) { OpenChosenBackup(path); });
    panel->open();
}

void NSiTunesView::OpenChosenBackup(const QString& path) {
    m_chosenLoader.Load({{path, std::nullopt}}, [this](const std::shared_ptr<DeviceInfo>& info) { ChosenBackupRead(info); });
}

void NSiTunesView::ChosenBackupRead(const std::shared_ptr<DeviceInfo>& info) {
    if (!info) return SourceAlerts::RunTextAlert(Localized("ErrBackup"));
    if (info->isEncryptedBackUp) return SourceAlerts::ShowEncryptedSheet(view());
    SelectDeviceInfo(info);
}

void NSiTunesView::ShowPermissionsWindow() {
    if (!m_permissionsWindow) {
        m_permissionsWindow = std::make_unique<NSPermissionsWindow>();
        m_permissionsWindow->SetFolderAccess(m_access);
        m_permissionsWindow->SetCloseButtonHandler([this] { PermissionsWindowCloseBtEvent(); });
    }
    m_permissionsWindow->showWindow();
}

void NSiTunesView::PermissionsWindowCloseBtEvent() {
    if (!m_permissionsWindow) return;
    if (m_access->IsGranted(BackupListReader::SystemBackupFolder())) return DismissPermissionsWindow();
    Alert alert;
    alert.setMessageText(Localized("还未授权“完全磁盘访问权限”，是否继续"));
    alert.setAlertStyle(Alert::Style::Informational);
    alert.addButtonWithTitle(Localized("继续"));
    alert.addButtonWithTitle(Localized("关闭"));
    if (alert.runModal() == kAlertFirstButtonReturn + 1) DismissPermissionsWindow();
}

// The window may be closing from its own close button: the controller goes when control is back
// in the event loop.
void NSiTunesView::DismissPermissionsWindow() {
    NSPermissionsWindow* window = m_permissionsWindow.release();
    window->close();
    window->deleteLater();
    NSUserDefaults::standardUserDefaults().setBool(kPermissionsDismissedKey, true);
}

void NSiTunesView::UpdateLanguage() {
    if (!isViewLoaded()) return;
    m_previewBt->setTitle(Localized("iTunesOpenBt"));
    const NSRect button = UnflippedFrame::Frame(m_previewBt);
    const double width = std::max(150.0, double(MyExtensions::WidthForString(m_previewBt->title(), kButtonFontSize)) + 20);
    UnflippedFrame::SetFrame(m_previewBt, {button.x, button.y, width, button.height});
    m_instructionsTitle->setText(Localized("iTunesTitle"));
    m_instructions2Title->setText(Localized("iTunes1Title"));
    m_instructions3Title->setText(Localized("iTunes2Title"));
    m_model.UpdateLanguage();
    for (int row = 0; row < m_model.rowCount(); ++row)
        if (NSiTunesListSelectCell* cell = SelectCell(row)) cell->setLanguage();
    m_selectionPage.UpdateLanguage();
    if (m_permissionsWindow) m_permissionsWindow->UpdateLanguage();
    RefreshUI();
}

void NSiTunesView::RefreshUI() {
    if (!isViewLoaded()) return;
    const double rootW = view()->width();
    const double rootH = view()->height();
    UnflippedFrame::SetFrame(m_contentView, {0, 0, rootW, rootH});

    const bool light = Appearance::IsLight(view());
    ViewLayer* layer = ViewLayer::Of(m_previewBt);
    layer->setBackgroundColor(light ? ColorHex("179dfa") : QColor(Qt::white));
    layer->setCornerRadius(UnflippedFrame::Frame(m_previewBt).height / 2);
    m_previewBt->setTextColor(light ? QColor(Qt::white) : QColor(Qt::black));
    QPalette palette = m_table->palette();
    palette.setColor(QPalette::Base, light ? QColor(Qt::white) : QColor(33, 34, 35));
    m_table->setPalette(palette);

    const double W = rootW;
    const double H = rootH;
    const NSRect top = UnflippedFrame::Frame(m_instructionsTitle);
    const double topY = H - top.height - 20;
    UnflippedFrame::SetFrame(m_instructionsTitle, {20, topY, W - 40, top.height});
    const NSRect button = UnflippedFrame::Frame(m_previewBt);
    UnflippedFrame::SetFrame(m_previewBt, {(W - button.width) / 2, 60, button.width, button.height});
    const NSRect third = UnflippedFrame::Frame(m_instructions3Title);
    const double thirdY = 60 + button.height + 40;
    UnflippedFrame::SetFrame(m_instructions3Title, {20, thirdY, W - 40, third.height});
    const NSRect second = UnflippedFrame::Frame(m_instructions2Title);
    const double secondY = thirdY + third.height + 5;
    UnflippedFrame::SetFrame(m_instructions2Title, {20, secondY, W - 40, second.height});
    const double tableY = secondY + second.height + 10;
    UnflippedFrame::SetFrame(m_table, {20, tableY, W - 40, std::max(0.0, topY - 10 - tableY)});

    // The excess over the columns' own widths goes to the four columns in equal parts.
    const double tableWidth = W - 40 - 2 * m_table->frameWidth();
    const double extra = tableWidth > kColumnsWidth ? (tableWidth - kColumnsWidth) / 4 : 0;
    for (int c = 0; c < BackupListModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, int(kColumnWidths[c] + extra));
    for (QLabel* label : {m_instructionsTitle, m_instructions2Title, m_instructions3Title})
        label->setAlignment(PageFrames::Leading() | Qt::AlignVCenter);
    // The table reads in the language's direction: the device name on the reading side, the
    // select buttons at the far end.
    m_table->setLayoutDirection(WritingDirection::Reading());
}
