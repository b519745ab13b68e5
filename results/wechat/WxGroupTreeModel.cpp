/*
 * Presents a two-level tree, top groups and their rooms, over groups it shares but does not
 * change. An index carries the raw pointer of its group, and m_places, rebuilt by SetGroups, leads
 * from that pointer back to its parent and row. Ticks are not stored here: each box is worked out
 * on request through m_isTicked, so whoever changes a tick has to call TicksChanged for the boxes
 * to redraw.
 */
#include "WxGroupTreeModel.h"

#include "CsvFile.h"
#include "NSLanguage.h"
#include "PlainText.h"

namespace {
// The roles whose values depend on the ticks; naming them in dataChanged tells views that text and
// icon are unchanged.
const QList<int> kTickRoles = {Qt::CheckStateRole, RecordTableModel::TickedRole};
}

WxGroupTreeModel::WxGroupTreeModel(IsTicked isTicked, QObject* parent)
    : QAbstractItemModel(parent), m_isTicked(std::move(isTicked)) {}

QString WxGroupTreeModel::TypeNameKey(int64_t type) {
    switch (type) {
    case 0: return QStringLiteral("HaoYou");
    case 1: return QStringLiteral("GongZhongHao");
    default: return QStringLiteral("Qun");
    }
}

void WxGroupTreeModel::SetGroups(GroupList groups) {
    // The reset makes views drop their indexes, whose internal pointers refer to groups that may
    // be released by the assignment below.
    beginResetModel();
    m_groups = std::move(groups);
    // Null groups go before the rows are numbered, so a row equals its position in m_groups and
    // every `top` below can be read.
    std::erase(m_groups, nullptr);
    m_places.clear();
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const Group* top = m_groups[i].get();
        m_places.insert(top, {nullptr, int(i)});
        for (size_t j = 0; j < top->NextModel.size(); ++j)
            if (top->NextModel[j]) m_places.insert(top->NextModel[j].get(), {top, int(j)});
    }
    endResetModel();
}

const WxGroupTreeModel::GroupList& WxGroupTreeModel::ChildrenOf(const Group* group) const {
    return group ? group->NextModel : m_groups;
}

const WxGroupTreeModel::Group* WxGroupTreeModel::GroupAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const Group*>(index.internalPointer()) : nullptr;
}

std::shared_ptr<const WxGroupTreeModel::Group> WxGroupTreeModel::SharedAt(const QModelIndex& index) const {
    // checkIndex refuses an index of another model or a row out of range before the row is used as
    // a subscript.
    if (!index.isValid() || !checkIndex(index)) return nullptr;
    return ChildrenOf(GroupAt(index.parent()))[size_t(index.row())];
}

QModelIndex WxGroupTreeModel::IndexOf(const Group* group) const {
    const auto it = m_places.constFind(group);
    // The pointer is looked up by address and not read; one that is not in m_places gives an
    // invalid index.
    if (!group || it == m_places.constEnd()) return {};
    return createIndex(it->row, 0, const_cast<Group*>(group));
}

QModelIndex WxGroupTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    const auto& children = ChildrenOf(GroupAt(parent));
    return createIndex(row, column, children[size_t(row)].get());
}

QModelIndex WxGroupTreeModel::parent(const QModelIndex& child) const {
    const Group* g = GroupAt(child);
    const auto it = m_places.constFind(g);
    if (!g || it == m_places.constEnd() || !it->parent) return {};
    return IndexOf(it->parent);
}

int WxGroupTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0) return 0;
    const Group* g = GroupAt(parent);
    // Only the top groups have rooms; a room is a leaf (rooms of rooms are not shown).
    if (g && m_places.value(g).parent) return 0;
    return int(ChildrenOf(g).size());
}

int WxGroupTreeModel::columnCount(const QModelIndex&) const { return 1; }

std::vector<const WxGroupTreeModel::Contact*> WxGroupTreeModel::ContactsOf(const Group& group) {
    std::vector<const Contact*> all;
    for (const auto& c : group.AddressBookModelList)
        if (c) all.push_back(c.get());
    for (const auto& room : group.NextModel)
        if (room)
            for (const auto& c : room->AddressBookModelList)
                if (c) all.push_back(c.get());
    return all;
}

// Own contacts decide alone: if a group's two own contacts are ticked, the result is true even
// when one of its rooms holds an unticked contact. Null contacts are skipped and do not block the
// tick.
bool WxGroupTreeModel::isGroupTicked(const Group& group) const {
    const auto ticked = [&](const auto& list) {
        for (const auto& c : list)
            if (c && !m_isTicked(c.get())) return false;
        return true;
    };
    if (!group.AddressBookModelList.empty()) return ticked(group.AddressBookModelList);
    if (group.NextModel.empty()) return false;
    for (const auto& room : group.NextModel)
        if (!room || room->AddressBookModelList.empty() || !ticked(room->AddressBookModelList)) return false;
    return true;
}

QVariant WxGroupTreeModel::data(const QModelIndex& index, int role) const {
    // IndexIsValid also turns away the root index, for which GroupAt returns null.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Group& g = *GroupAt(index);
    const bool top = !index.parent().isValid();
    switch (role) {
    case Qt::DisplayRole: return top ? Localized(TypeNameKey(g.WXType)) : PlainText::ShownUtf8(g.AddressBookName);
    case Qt::CheckStateRole: return isGroupTicked(g) ? Qt::Checked : Qt::Unchecked;
    case TickedRole: return isGroupTicked(g);
    case DeletedRole: return g.bDelete;
    case IconRole: return CsvFile::Text(g.IcoImage);
    default: return {};
    }
}

Qt::ItemFlags WxGroupTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void WxGroupTreeModel::TicksChanged() { EmitChanged({}); }

// Sends one signal per set of siblings, since both corners of dataChanged must share a parent,
// then descends into each row. The descent ends at the rooms, whose rowCount is 0.
void WxGroupTreeModel::EmitChanged(const QModelIndex& parent) {
    const int rows = rowCount(parent);
    if (rows == 0) return;
    emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), kTickRoles);
    for (int r = 0; r < rows; ++r) EmitChanged(index(r, 0, parent));
}
