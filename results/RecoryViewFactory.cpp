/*
 * Keeps one maker per kind in an ordered map that answers all queries, which is why the kinds come
 * out ascending without a sort.
 */
#include "RecoryViewFactory.h"

#include "NSRecoryEmptyKindView.h"
#include "RecoryDataType.h"

RecoryViewFactory& RecoryViewFactory::shared() {
    static RecoryViewFactory factory;
    return factory;
}

void RecoryViewFactory::Register(qint64 kind, Maker maker) {
    if (!RecoryDataType::IsKind(kind) || !maker) return;
    m_makers[kind] = std::move(maker);
}

bool RecoryViewFactory::HasView(qint64 kind) const { return m_makers.count(kind) != 0; }

std::vector<qint64> RecoryViewFactory::KindsWithViews() const {
    std::vector<qint64> kinds;
    for (const auto& [kind, maker] : m_makers) kinds.push_back(kind);
    return kinds;
}

std::vector<bool> RecoryViewFactory::OfferedKinds() const {
    std::vector<bool> offered(RecoryDataType::kKindCount, false);
    // The index stays within 0 to 16 because Register admits no other kind.
    for (const auto& [kind, maker] : m_makers) offered[size_t(kind)] = true;
    return offered;
}

std::unique_ptr<NSRecoryCategoryView> RecoryViewFactory::Make(qint64 kind) const {
    if (auto it = m_makers.find(kind); it != m_makers.end()) {
        if (auto view = it->second(kind)) return view;
    }
    return std::make_unique<NSRecoryEmptyKindView>(kind);
}
