#pragma once
// The pace of the data logger's periodic save. A save rebuilds the whole
// workbook, so its time grows with the log (about a second for 100 000 rows,
// ten times that near a sheet's last row). The save tick comes every 30 s;
// a save may start only once 9 times the last one's duration has passed
// since it ended, so the saves take at most a tenth of a core whatever the
// log's size, while a log of usual size is still saved every 30 s. The rows
// logged meanwhile are in the journal.
//
// Times are milliseconds on one monotonic clock (the caller's: the logger
// reads platform::monotonicMs()).

#include <QtGlobal>
#include <limits>

namespace kestiva::logger {

class SavePacing {
public:
    static constexpr int kRestPerSaveTime = 9;

    // A save may start now.
    bool due(qint64 nowMs) const { return nowMs >= nextStartMs_; }
    void started(qint64 nowMs) { startedMs_ = nowMs; }
    // The save begun at started() has ended now.
    void ended(qint64 nowMs);
    // The earliest start of the next save.
    qint64 nextStartMs() const { return nextStartMs_; }
    // A new log: the first save may start at once.
    void reset() { *this = SavePacing(); }

private:
    qint64 startedMs_ = 0;
    qint64 nextStartMs_ = std::numeric_limits<qint64>::min();
};

}  // namespace kestiva::logger
