#include "CarvedRecord.h"

void CarvedRecord::Reset(uint32_t page, int32_t n) {
    bDeleted = 1;
    bTruncated = 0;
    nPage = page;
    nColumns = n;
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    pValues.resize(count);
    for (auto& v : pValues) v.Clear();
    pKinds.assign(count, 0);
    pSizes.assign(count, 0);
}
