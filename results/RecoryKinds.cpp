/*
 * Turns the table's Latin-1 keys and icon names into QStrings; the groups are built once, on first
 * use, and LabelKey finds heads in them.
 */
#include "RecoryKinds.h"

#include "DataKindTable.h"
#include "RecoryDataType.h"

namespace RecoryKinds {

const std::array<Group, 3>& Groups() {
    static const std::array<Group, 3> kGroups = [] {
        std::array<Group, 3> groups;
        const auto& panels = DataKindPanels();
        // Panel order becomes group order; the table may hold at most 3 panels.
        for (size_t i = 0; i < panels.size(); ++i)
            groups[i] = {panels[i].sidebarGroupHead, QString::fromLatin1(panels[i].titleKey), panels[i].rowOrder};
        return groups;
    }();
    return kGroups;
}

QString LabelKey(qint64 kind) {
    // The check precedes the cast, which would turn -1 into a huge index.
    if (RecoryDataType::IsKind(kind)) return QString::fromLatin1(DataKindTable()[size_t(kind)].labelKey);
    for (const Group& g : Groups())
        if (g.head == kind) return g.labelKey;
    return {};
}

QString Icon(qint64 kind) {
    return RecoryDataType::IsKind(kind) ? QString::fromLatin1(DataKindTable()[size_t(kind)].sidebarIcon) : QString();
}

}  // namespace RecoryKinds
