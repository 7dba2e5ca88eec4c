/*
 * Stamps every "R 000" line the emulated meter receives with the monotonic clock. Moments are
 * computed on a 500 ms grid anchored at the main loop's ValueNextDue. startAt fires a precise
 * single-shot clock timer at the chosen moment and pumps events until it runs. The first start
 * becomes the origin for longestGap. The static helpers strip main-loop requests from recorded
 * request lines.
 */
#include "support/RefreshPhases.h"

#include <QObject>
#include <algorithm>

#include "mainwindow/MainLoop.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "support/MeterFixture.h"

namespace kestiva::test {

RefreshPhases::RefreshPhases(MeterFixture &fixture, mainwindow::MainWindow &main)
    : fixture_(fixture), main_(main) {
    QObject::connect(&fixture_.meter(), &emu::MeterEmulator::lineReceived, &main_,
                     [this](const QString &line) {
                         if (line == QLatin1String("R 000")) {
                             flowReads_.append(platform::monotonicMs());
                         }
                     });
}

QList<int> RefreshPhases::spread(int count) {
    QList<int> phases;
    for (int k = 0; k < count; ++k) {
        // Integer division: count 20 gives 0, 25, ..., 475; count 3 gives 0, 166, 333.
        phases << k * kPeriodMs / count;
    }
    return phases;
}

qint64 RefreshPhases::nextMoment(int phaseMs) const {
    constexpr qint64 kPeriod = kPeriodMs;
    // The 2 ms margin keeps the chosen moment from already lying in the past when the timer
    // starts.
    const qint64 earliest = platform::monotonicMs() + 2;
    const qint64 due = mainwindow::mainLoopState().ValueNextDue;
    // The last grid point at or before earliest (a floor division), then the
    // first moment of the phase from there on.
    const qint64 diff = earliest - due;
    // Example: due 1000, earliest 800 gives diff -200, so n = -((200+499)/500) = -1 and the grid
    // point is 500. Phase 100 gives 600, which is before 800, so the result becomes 1100.
    const qint64 n = diff >= 0 ? diff / kPeriod : -((-diff + kPeriod - 1) / kPeriod);
    qint64 moment = due + n * kPeriod + phaseMs;
    if (moment < earliest) {
        moment += kPeriod;
    }
    return moment;
}

int RefreshPhases::soonest(const QList<int> &phases) const {
    // An empty list yields 0.
    int best = phases.value(0);
    for (const int phase : phases) {
        if (nextMoment(phase) < nextMoment(best)) {
            best = phase;
        }
    }
    return best;
}

bool RefreshPhases::startAt(int phaseMs, const std::function<void()> &start) {
    bool fired = false;
    platform::ClockTimer at;
    at.setSingleShot(true);
    at.setTimerType(Qt::PreciseTimer);
    // The lambda captures locals by reference; this holds because pumpUntil below blocks until the
    // timer fires or the budget ends, and the timer dies with this frame.
    QObject::connect(&at, &platform::ClockTimer::timeout, &at, [&] {
        fired = true;
        if (firstStart_ < 0) {
            firstStart_ = platform::monotonicMs();
        }
        if (main_.tmrCharts().activeTicks() > 0) {
            ++startsInWork_;
        }
        start();
    });
    const qint64 wait = nextMoment(phaseMs) - platform::monotonicMs();
    // A moment already passed is started at once rather than with a negative interval.
    at.start(int(std::max<qint64>(0, wait)));
    return platform::pumpUntil([&] { return fired; }, int(wait) + 2000);
}

qint64 RefreshPhases::longestGap() const {
    qint64 longest = 0;
    qint64 last = firstStart_;
    for (const qint64 t : flowReads_) {
        if (t < firstStart_) {
            continue;
        }
        longest = std::max(longest, t - last);
        last = t;
    }
    // The time since the last read up to now counts too, so reads that stop show up as a long gap.
    return std::max(longest, platform::monotonicMs() - last);
}

bool RefreshPhases::isMainLoopRequest(const QString &line) {
    if (!line.startsWith(QLatin1String("R "))) {
        return false;
    }
    bool ok = false;
    // For example, "R 036" gives 36 with ok true; "R x" fails the conversion and is not a
    // main-loop request.
    const int prm = line.mid(2).toInt(&ok);
    static const QList<int> kMainLoop{0, 12, 20, 21, 22, 36, 38, 106, 214, 215};
    return ok && kMainLoop.contains(prm);
}

QStringList RefreshPhases::procedureForm(const QStringList &lines, const QStringList &poll) {
    QStringList form;
    for (const QString &line : lines) {
        if (isMainLoopRequest(line)) {
            continue;
        }
        if (poll.contains(line)) {
            // Main-loop lines were already dropped, so poll lines on either side of one merge into
            // a single marker: ["X","P","R 012","P","Y"] with poll ["P"] becomes
            // ["X","<poll>","Y"].
            if (form.isEmpty() || form.last() != QLatin1String("<poll>")) {
                form << QStringLiteral("<poll>");
            }
            continue;
        }
        form << line;
    }
    return form;
}

}  // namespace kestiva::test
