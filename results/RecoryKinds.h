// RecoryKinds: the sidebar's view of the data kinds: the label key and icon of each kind, the
// label key of each group head, and the kinds of each group in list order. Constant data; any
// thread.
#pragma once

#include <QString>
#include <span>

namespace RecoryKinds {
struct Group {
    qint64 head;
    const char* labelKey;
    std::span<const qint64> members;  // in list order
};
// The three groups in list order: 101, 102, 103.
std::span<const Group> Groups();
QString LabelKey(qint64 kind);  // a kind's or a head's key; empty for anything else
QString Icon(qint64 kind);      // empty for heads and unknown ids
}  // namespace RecoryKinds
