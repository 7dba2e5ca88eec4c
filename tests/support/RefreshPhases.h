#pragma once
// The running main window's value refresh as the clock of a test that starts
// something at chosen phases of it, and the gaps between the main window's
// value reads (its flow read, "R 000", which nothing else sends). A phase is
// the time after a moment at which a refresh falls due (the refresh's due
// times lie on a 0.5 s grid; it starts at the first main-loop tick after).
//
//     test::RefreshPhases phases(fixture, *mainWindow);
//     QList<int> left = test::RefreshPhases::spread(20);  // 0, 25, 50, ... ms
//     while (!left.isEmpty()) {
//         const int phase = phases.soonest(left);
//         left.removeOne(phase);
//         phases.startAt(phase, [&] { window->Check_Start->press(); });
//         ... wait for the end ...
//     }
//     QVERIFY(phases.longestGap() < 1500);

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestiva::mainwindow {
class MainWindow;
}

namespace kestiva::test {

class MeterFixture;

class RefreshPhases {
public:
    RefreshPhases(MeterFixture &fixture, mainwindow::MainWindow &main);

    static constexpr int kPeriodMs = 500;  // the value refresh's period
    // count phases spread evenly over the period, from 0.
    static QList<int> spread(int count);
    // Of phases (0 to 499 ms), the one whose next moment comes first.
    int soonest(const QList<int> &phases) const;
    // Waits for the next moment phaseMs after a refresh falls due and runs
    // start there, wherever the program then waits. Returns once start has
    // run (which may hold what it does, or run it); false when the moment
    // did not come.
    bool startAt(int phaseMs, const std::function<void()> &start);
    // Starts that came while the main loop's tick work was on the stack.
    int startsInLoopWork() const { return startsInWork_; }

    // The longest time between two flow reads of the main window (or from
    // the last one to now) since the first start (ms).
    qint64 longestGap() const;

    // Whether a request line is one the main loop sends (its unit, value and
    // alarm reads, its chart samples), whoever else sends it too.
    static bool isMainLoopRequest(const QString &line);
    // The lines without the main loop's requests, each maximal run of lines
    // in poll written once as "<poll>".
    static QStringList procedureForm(const QStringList &lines, const QStringList &poll);

private:
    qint64 nextMoment(int phaseMs) const;  // monotonic ms

    MeterFixture &fixture_;
    mainwindow::MainWindow &main_;
    QList<qint64> flowReads_;
    qint64 firstStart_ = -1;
    int startsInWork_ = 0;
};

}  // namespace kestiva::test
