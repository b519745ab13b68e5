// RecoryTypeListModel: the rows of the results sidebar (RecoryTypeArray): group heads and the
// chosen data kinds in list order, each with its icon, label, count and check box. The label
// shown is the name followed by the count in parentheses once the kind's view has reported it.
// The check boxes carry no selection of their own: the container sets them from what the
// category views report. Owned by the results container; main thread only.
#pragma once

#include <QAbstractListModel>
#include <functional>
#include <vector>

#include "NSSelectRecoryTypeListData.h"

class RecoryTypeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TypeRole = Qt::UserRole + 1, IsHeadRole, NumRole, IconRole, NameRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends one row (count absent, box off).
    void AddTypeList(const QString& name, const QString& imageFile, bool isHead, qint64 type);
    void ClearRows();
    const std::vector<NSSelectRecoryTypeListData>& Rows() const { return m_rows; }

    // The count of every row of the kind.
    void SetTypeNum(qint64 type, qint32 num);
    // Every row's label from its type (rows the function answers empty for keep theirs).
    void UpdateNames(const std::function<QString(qint64 type)>& nameOf);
    // The boxes of the rows the predicate picks; answers whether any row was picked.
    bool SetChecked(const std::function<bool(const NSSelectRecoryTypeListData&)>& pick, bool on);
    bool SetCheckedType(qint64 type, bool on);
    // True when every row the predicate picks has its box on (also when it picks none).
    bool AllChecked(const std::function<bool(const NSSelectRecoryTypeListData&)>& pick) const;

    // The label of a row: its name followed by CountSuffix of its count.
    static QString LabelText(const NSSelectRecoryTypeListData& row);
    // What a count adds to a label: "(count)", the count as CountText isolated in its own writing
    // direction; nothing for a count not reported yet (below 0).
    static QString CountSuffix(qint32 num);
    // A count as shown: the number itself up to 10000, else the ten-thousands, the localised
    // unit "UnitWan" and "+".
    static QString CountText(qint32 num);

private:
    std::vector<NSSelectRecoryTypeListData> m_rows;
};
