// WxGroupTreeModel: the outline of the WeChat contacts view: the groups on show of one account
// (friends, official accounts, group chats) with the group chats' rooms as children. Text in
// DisplayRole (the top groups by their type's localised name, rooms by their own name), the
// icon's bundle name in IconRole, the deleted mark in DeletedRole, and the tick state
// computed from the contacts' ticks (CheckStateRole, TickedRole). The groups are shared with
// the delivery (or the view's search) and never changed. Main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <functional>
#include <vector>

#include "NSWxChatAddressBookAccount.h"
#include "RecordTableModel.h"

class WxGroupTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using Group = NSWxChatAddressBookGroupModel;
    using GroupList = NSWxChatAddressBookAccount::GroupList;
    using Contact = NSWxChatAddressBookModel;
    using IsTicked = std::function<bool(const Contact*)>;

    static constexpr int DeletedRole = RecordTableModel::DeletedRole;
    static constexpr int TickedRole = RecordTableModel::TickedRole;
    static constexpr int IconRole = RecordTableModel::FirstCustomRole;

    explicit WxGroupTreeModel(IsTicked isTicked, QObject* parent = nullptr);

    // Replaces the groups on show.
    void SetGroups(GroupList groups);
    const GroupList& Groups() const { return m_groups; }
    // The group of an index; null for the root.
    const Group* GroupAt(const QModelIndex& index) const;
    // The same group, shared (it stays valid after the next SetGroups).
    std::shared_ptr<const Group> SharedAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const Group* group) const;
    // Every contact a tick of the group takes: its own, then those of each room, in order.
    static std::vector<const Contact*> ContactsOf(const Group& group);
    // The group's box: its own contacts all ticked; without own contacts, at least one room,
    // every room non-empty and every contact of every room ticked.
    bool isGroupTicked(const Group& group) const;
    // The contacts' ticks changed: every row's box is told to redraw.
    void TicksChanged();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The localised name key of a top group's type ("HaoYou", "GongZhongHao", "Qun").
    static QString TypeNameKey(int64_t type);

private:
    const GroupList& ChildrenOf(const Group* group) const;
    void EmitChanged(const QModelIndex& parent);

    IsTicked m_isTicked;
    GroupList m_groups;
    struct Place {
        const Group* parent;
        int row;
    };
    QHash<const Group*, Place> m_places;  // every group on show: its parent (null: top) and row
};
