/*
 * Reduces a delivery to a number, reports it and switches between the loading text and the empty
 * results area.
 */
#include "NSRecoryEmptyKindView.h"

namespace {
// How many items a delivery holds: records, files of both attachment lists, or the messages of
// all conversations.
quint64 ItemCount(const RecoryResults& results) {
    // A null list counts as zero: three pictures with no media list give 3. Conversations add
    // their messages, so two holding 4 and 6 give 10.
    return std::visit(
        [](const auto& held) -> quint64 {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, RecoryMedia>) {
                return (held.pictures ? held.pictures->size() : 0) + (held.media ? held.media->size() : 0);
            } else if constexpr (std::is_same_v<T, DeliveredSms>) {
                quint64 n = 0;
                if (held)
                    for (const auto& [key, head] : *held) n += head ? head->SMSDataList.size() : 0;
                return n;
            } else {
                return held ? held->size() : 0;
            }
        },
        results);
}
}  // namespace

void NSRecoryEmptyKindView::StartUpdateUI() {
    m_searchKey.clear();
    setAllSelectNum(0);
    ShowLoadingInfo(QStringLiteral("ScanLoading"));
}

void NSRecoryEmptyKindView::AddRecoryFile(const RecoryResults& results) {
    const quint64 count = ItemCount(results);
    // Zero is reported too, so the delegate hears of an empty delivery.
    ReportRecoryFileNum(count);
    if (count == 0)
        ShowLoadingInfo(QStringLiteral("ScanNotData"));
    else
        ShowRecoryView();
}

void NSRecoryEmptyKindView::UpdateLanguage() {
    // An empty key means the results area is in front; ShowLoadingInfo would bring the loading
    // text back over it.
    if (!LoadingKey().isEmpty()) ShowLoadingInfo(LoadingKey());
}
