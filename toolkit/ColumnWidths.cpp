/*
 * Shares a table's width among its columns and measures the texts that set their wants. Share
 * starts from the leasts and works in whole pixels.
 */
#include "ColumnWidths.h"

#include <algorithm>
#include <numeric>

namespace ColumnWidths {

std::vector<int> Share(const std::vector<Column>& columns, int room) {
    std::vector<int> widths;
    for (const Column& c : columns) widths.push_back(c.least);
    if (columns.empty()) return widths;
    int wantedSum = 0;
    for (const Column& c : columns) wantedSum += std::max(c.least, c.wanted);
    if (wantedSum <= room) {
        for (size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(columns[i].least, columns[i].wanted);
        widths.back() += room - wantedSum;
        return widths;
    }
    // Water filling: raise every column that still wants more by the same step until the room is used.
    int left = room - std::accumulate(widths.begin(), widths.end(), 0);
    // Skipped when the leasts alone fill or exceed the room. Each round uses up the room, brings a
    // column to its want, or leaves less than a pixel per column for the next.
    while (left > 0) {
        std::vector<size_t> growing;
        for (size_t i = 0; i < columns.size(); ++i)
            if (widths[i] < columns[i].wanted) growing.push_back(i);
        if (growing.empty()) break;
        int step = left / int(growing.size());
        if (step == 0) {  // less than a pixel each: the first ones take one more
            for (size_t k = 0; k < growing.size() && left > 0; ++k, --left) ++widths[growing[k]];
            break;
        }
        // Capping the step at the smallest remaining want keeps columns from overshooting. Leasts
        // of 20 and wants of 30, 100 and 200 in 200 pixels: the first step is 10, the second 55,
        // giving 30, 85 and 85.
        for (size_t i : growing) step = std::min(step, columns[i].wanted - widths[i]);
        for (size_t i : growing) widths[i] += step;
        left -= step * int(growing.size());
    }
    return widths;
}

int ContentWidth(const QAbstractItemModel& model, int column, const QFontMetrics& metrics, int rows) {
    int widest = 0;
    const int count = std::min(model.rowCount(), rows);
    for (int row = 0; row < count; ++row) {
        QString text = model.index(row, column).data(Qt::DisplayRole).toString();
        for (QChar brk : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
            text.replace(brk, u' ');
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // A model with rows but empty texts still gets the padding.
    return count > 0 ? widest + kTextPadding : 0;
}

}  // namespace ColumnWidths
