/*
 * Records when a periodic save ended and sets the earliest start of the next save from its
 * duration.
 */
#include "logger/SavePacing.h"

#include <algorithm>

namespace kestiva::logger {

void SavePacing::ended(qint64 nowMs) {
    const qint64 duration = std::max<qint64>(0, nowMs - startedMs_);
    // For example, a save started at 1000 ms and ended at 3000 ms lasted 2000 ms, so the next may
    // start at 3000 + 9 × 2000 = 21000 ms.
    nextStartMs_ = nowMs + kRestPerSaveTime * duration;
}

}  // namespace kestiva::logger
