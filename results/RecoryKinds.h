// RecoryKinds: the sidebar's reading of the interface's one data-kind table (DataKindTable):
// the label key and icon of each kind, the label key of each group head, and the kinds of each
// group in list order. Constant data; any thread.
#pragma once

#include <QString>
#include <array>
#include <span>

namespace RecoryKinds {
struct Group {
    qint64 head;                  // 101, 102, 103
    QString labelKey;
    std::span<const int> members;  // in list order
};
// The three groups in list order: 101, 102, 103.
const std::array<Group, 3>& Groups();
QString LabelKey(qint64 kind);  // a kind's or a head's key; empty for anything else
QString Icon(qint64 kind);      // empty for heads and unknown ids
}  // namespace RecoryKinds
