/*
 * A stop takes effect between items: one already begun runs to its end.
 */
#include "ExportEach.h"

#include "SaveRun.h"

bool ExportEach(SaveRun& run, size_t total, const std::function<void(size_t)>& each) {
    for (size_t i = 0; i < total; ++i) {
        if (run.isStopSave()) return false;
        run.SaveDataProgress(int(total), int(i + 1));
        each(i);
    }
    return true;
}
