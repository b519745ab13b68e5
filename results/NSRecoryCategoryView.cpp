/*
 * Keeps a loading text and a results area in one stack, showing one at a time, and gathers
 * deliveries into timed refreshes. Subclasses raise a mark when they store results; the timer
 * polls it and RefreshNow hands over to UpdataUiFinish. Reports are dropped when no delegate is
 * set.
 */
#include "NSRecoryCategoryView.h"

#include <QLabel>
#include <QStackedLayout>

#include "FixedColorView.h"
#include "NSLanguage.h"

namespace {
constexpr int kRefreshIntervalMs = 1000;
constexpr int kLoadingFontPixels = 15;
}  // namespace

NSRecoryCategoryView::NSRecoryCategoryView(qint64 recoryType, QObject* parent)
    : ViewController(parent), m_eType(recoryType) {
    m_UpdateUiTime.setInterval(kRefreshIntervalMs);
    connect(&m_UpdateUiTime, &QTimer::timeout, this, &NSRecoryCategoryView::RefreshTick);
}

NSRecoryCategoryView::~NSRecoryCategoryView() = default;

std::unique_ptr<QWidget> NSRecoryCategoryView::loadView() {
    auto root = std::make_unique<NSWhiteAquaDark>();
    // The stack shows the first widget added, so the loading label is in front at the start.
    auto* stack = new QStackedLayout(root.get());
    stack->setContentsMargins(0, 0, 0, 0);
    auto* loading = new QLabel(root.get());
    loading->setAlignment(Qt::AlignCenter);
    loading->setWordWrap(true);
    QFont font = loading->font();
    font.setPixelSize(kLoadingFontPixels);
    loading->setFont(font);
    loading->setStyleSheet(QStringLiteral("color: rgb(140, 140, 140);"));
    auto* results = new QWidget(root.get());
    stack->addWidget(loading);
    stack->addWidget(results);
    m_LoadingInfo = loading;
    m_RecoryView = results;
    m_stack = stack;
    return root;
}

void NSRecoryCategoryView::ShowLoadingInfo(const QString& key) {
    // Called first because the label and the stack exist only after loadView has run.
    view();
    m_loadingKey = key;
    m_LoadingInfo->setText(Localized(key));
    m_stack->setCurrentWidget(m_LoadingInfo);
}

void NSRecoryCategoryView::ShowRecoryView() {
    view();
    m_loadingKey.clear();
    m_stack->setCurrentWidget(m_RecoryView);
}

void NSRecoryCategoryView::StartRefreshTimer() {
    // Starting a running QTimer begins its interval again, which would put off the next tick.
    if (!m_UpdateUiTime.isActive()) m_UpdateUiTime.start();
}

void NSRecoryCategoryView::StopRefreshTimer() { m_UpdateUiTime.stop(); }

void NSRecoryCategoryView::RefreshTick() {
    if (m_isUpDateUI) RefreshNow();
}

void NSRecoryCategoryView::RefreshNow() {
    // Mark and timer are reset before the hook, so an override may raise the mark or start the
    // timer again without losing it.
    m_isUpDateUI = false;
    m_UpdateUiTime.stop();
    UpdataUiFinish();
}

void NSRecoryCategoryView::ReportRecoryFileNum(quint64 num) {
    if (auto* d = delegate()) d->UpdateRecoryFileNum(m_eType, num);
}

void NSRecoryCategoryView::ReportAllSelect(bool isSelect) {
    if (auto* d = delegate()) d->ViewisAllSelect(m_eType, isSelect);
}
