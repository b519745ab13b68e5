#include "NSRecoryEmptyKindView.h"

void NSRecoryEmptyKindView::StartUpdateUI() {
    m_searchKey.clear();
    setAllSelectNum(0);
    ShowLoadingInfo(QStringLiteral("ScanLoading"));
}

void NSRecoryEmptyKindView::AddRecoryFile(const RecoryResults&) {
    ReportRecoryFileNum(0);
    ShowLoadingInfo(QStringLiteral("ScanNotData"));
}

void NSRecoryEmptyKindView::UpdateLanguage() {
    if (!LoadingKey().isEmpty()) ShowLoadingInfo(LoadingKey());
}
