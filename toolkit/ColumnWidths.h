// ColumnWidths: how the text columns of a table share its width. Each column wants the width of
// its widest text (looked at in the model) and of its caption, at least what its view prefers;
// it never gets less than its least. When the table is too narrow for all of them, the columns
// that want little keep what they want and the wide ones share the rest equally, so a text is
// cut only where no other column has room to give. Pure functions over a model and metrics;
// main thread (they read the model).
#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <vector>

namespace ColumnWidths {

inline constexpr int kTextPadding = 14;  // around a cell's text: both margins of the delegate

struct Column {
    int least = 0;   // never narrower
    int wanted = 0;  // all its texts shown
};

// The widths of the columns for `room` pixels. All fit: each gets what it wants and the last one
// takes what is left over. Else the least first, then the rest of the room filled evenly from
// the narrowest want up (a column stops growing at its want). The sum exceeds `room` only when
// the leasts alone do.
std::vector<int> Share(const std::vector<Column>& columns, int room);

// The widest display text of a column over the model's first `rows` rows (line breaks count as
// spaces), plus the padding; 0 for an empty model.
int ContentWidth(const QAbstractItemModel& model, int column, const QFontMetrics& metrics, int rows = 2000);

}  // namespace ColumnWidths
