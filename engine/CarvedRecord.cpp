/*
 * Readies a reused record for its next candidate row; the three per-column arrays change length
 * together or not at all.
 */
#include "CarvedRecord.h"

void CarvedRecord::Reset(uint32_t page, int32_t n) {
    bDeleted = 1;
    bTruncated = 0;
    nPage = page;
    nColumns = n;
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    if (pValues.size() != count) {
        pValues.assign(count, CarvedValue{});
        pKinds.assign(count, 0);
        pSizes.assign(count, 0);
    }
}
