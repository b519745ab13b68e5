// ExportEach: the item loop of every export: before each item it asks whether the save was
// stopped (and ends at once when it was) and reports the item's 1-based number of the total.
// Save thread only.
#pragma once

#include <cstddef>
#include <functional>

class SaveRun;

// Runs each(i) for i = 0 .. total-1; false when the save was stopped before the end.
bool ExportEach(SaveRun& run, size_t total, const std::function<void(size_t)>& each);
