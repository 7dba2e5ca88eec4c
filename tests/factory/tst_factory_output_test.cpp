// The factory window's 4-20 mA output test against the meter emulator, its
// waits scaled down: a full run's requests and button captions and faces, a
// stop in the first half of a cycle and one in the last cycle, a silent
// meter, and a close of the window while the test runs.

#include <QtTest>

#include "FactoryRig.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::factory;

namespace {

const QString kIntroduction =
    "This test enter simulation mode and fluctuate the flowrate between 0 and 5000 and the "
    "temperature between200 and zero every second or so. Make sure that the 4-20 ma setting are "
    "setcorrectly to have the output change as expected.This test is use mostly to test and "
    "troubleshoot 4-20 ma circuitry";

const QStringList kCycle = {"S 57 3", "S 45 5000", "S 46 200", "S 45 0", "S 46 0"};

QStringList cycles(int n) {
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        lines << kCycle;
    }
    return lines << "S 57 4";
}

// What the button showed when the meter received a line.
struct Seen {
    QString line;
    QString caption;
    Face face;
    bool paused;
};

}  // namespace

class FactoryOutputTestTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullRun();
    void stop_data();
    void stop();
    void silentMeter();
    void closeWhileRunning();

private:
    // Runs action once, when the meter has received line for the n-th time.
    void onNthLine(const QString &line, int n, std::function<void()> action);
    void run() {
        rig_.meter->prompts().expectMessage(test::Answer::Ok, kIntroduction);
        rig_.meter->clearSent();
        rig_.core->clicked(Ctl::Check_420_test);
    }

    test::FactoryRig rig_;
    QList<QMetaObject::Connection> hooks_;
    QList<Seen> seen_;
};

void FactoryOutputTestTest::init() {
    QVERIFY(rig_.start("KX4B V2.10"));
    rig_.meter->model().setAccessLevel(emu::kLevelFactory);
    rig_.core->FormLoading = false;
    seen_.clear();
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [this](const QString &line) {
                          const int b = Ctl::Check_420_test;
                          seen_ << Seen{line, rig_.view->controlText(b), rig_.view->faces.value(b),
                                        link::refreshPaused()};
                      });
}

void FactoryOutputTestTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    QVERIFY(rig_.stop());
}

void FactoryOutputTestTest::onNthLine(const QString &line, int n, std::function<void()> action) {
    auto count = std::make_shared<int>(0);
    hooks_ << connect(&rig_.meter->meter(), &emu::MeterEmulator::lineReceived, this,
                      [=, this](const QString &got) {
                          if (got == line && ++*count == n) {
                              platform::ClockTimer::singleShot(0, this, action);
                          }
                      });
}

void FactoryOutputTestTest::fullRun() {
    QCOMPARE(rig_.view->faces.value(Ctl::Check_420_test), Face::MeterAction);
    run();
    QCOMPARE(rig_.meter->prompts().requests.at(0).buttons, test::Buttons::Ok);
    QCOMPARE(rig_.sent(), cycles(11));
    // The count from 10 down to 0 on orange in each first half, nothing on
    // the button face in each second half; the readout paused throughout.
    int cycle = 0;
    for (const Seen &s : seen_) {
        QVERIFY2(s.paused || s.line == "S 57 4", qPrintable(s.line));
        if (s.line == "S 57 3" || s.line == "S 46 200") {
            QCOMPARE(s.caption, "Testing    " + QString::number(10 - cycle));
            QCOMPARE(s.face, Face::Orange);
        } else if (s.line != "S 57 4") {
            QVERIFY2(s.line == "S 45 5000" || s.caption.isEmpty(), qPrintable(s.line));
        }
        if (s.line == "S 46 0") {
            QCOMPARE(s.face, Face::None);
            ++cycle;
        }
    }
    QCOMPARE(cycle, 11);
    QCOMPARE(rig_.view->controlText(Ctl::Check_420_test), "4-20 Test");
    QCOMPARE(rig_.view->faces.value(Ctl::Check_420_test), Face::None);
    QVERIFY(!rig_.core->OutputTestRunning);
    QVERIFY(!link::refreshPaused());  // the readout runs again
    QVERIFY(!rig_.meter->model().simulationRunning());
    QCOMPARE(rig_.meter->model().param(45), "0");
}

void FactoryOutputTestTest::stop_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("cyclesRun");
    // The values still go to 0 and the second half's wait passes first.
    QTest::newRow("first half of the first cycle") << "S 45 5000" << 1 << 1;
    QTest::newRow("second half of the fourth cycle") << "S 46 0" << 4 << 4;
    QTest::newRow("last cycle: as a full run") << "S 57 3" << 11 << 11;
}

void FactoryOutputTestTest::stop() {
    QFETCH(QString, line);
    QFETCH(int, nth);
    QFETCH(int, cyclesRun);
    bool runningAfterStop = true;
    onNthLine(line, nth, [this, &runningAfterStop] {
        rig_.core->clicked(Ctl::Check_420_test);  // the second click, inside the test's wait
        runningAfterStop = rig_.core->OutputTestRunning;
    });
    run();
    QVERIFY(!runningAfterStop);
    QCOMPARE(rig_.sent(), cycles(cyclesRun));
    QCOMPARE(rig_.meter->prompts().requests.size(), 1);  // the stop asks nothing
    QCOMPARE(rig_.view->controlText(Ctl::Check_420_test), "4-20 Test");
    QVERIFY(!link::refreshPaused());
    // A new click starts a new test.
    onNthLine("S 45 5000", 1, [this] { rig_.core->clicked(Ctl::Check_420_test); });
    run();
    QCOMPARE(rig_.sent(), cycles(1));
}

void FactoryOutputTestTest::silentMeter() {
    // Each request uses up its attempts; no box but the first, the same
    // sequence (stopped in the first cycle to keep it short).
    rig_.meter->meter().addFault({emu::Fault::NoReply});
    onNthLine("S 57 3", 1, [this] { rig_.core->clicked(Ctl::Check_420_test); });
    run();
    QStringList once = rig_.sent();
    once.removeDuplicates();
    QCOMPARE(once, cycles(1));
    QCOMPARE(rig_.sent().size(), 4 * cycles(1).size());
    QCOMPARE(rig_.meter->prompts().requests.size(), 1);
    QCOMPARE(rig_.view->controlText(Ctl::Check_420_test), "4-20 Test");
    QVERIFY(!link::refreshPaused());
}

void FactoryOutputTestTest::closeWhileRunning() {
    int writesAtClose = -1;
    int sentAtClose = -1;
    onNthLine("S 45 5000", 2, [&] {
        rig_.core->closeBox();
        writesAtClose = rig_.view->controlWrites;
        sentAtClose = rig_.sent().size();
    });
    run();
    QVERIFY(rig_.core->closing());
    const QStringList after = rig_.sent().mid(sentAtClose);
    // Out of simulation at the next wait: the values at 0, then halted.
    QCOMPARE(after.mid(after.size() - 3), (QStringList{"S 45 0", "S 46 0", "S 57 4"}));
    QVERIFY2(!after.contains("S 57 3"), qPrintable(after.join('|')));
    QCOMPARE(rig_.view->controlWrites, writesAtClose);  // no control touched
    QVERIFY(!rig_.core->OutputTestRunning);
    QVERIFY(!rig_.meter->model().simulationRunning());
    QCOMPARE(rig_.view->unloads, 1);
}

QTEST_MAIN(FactoryOutputTestTest)
#include "tst_factory_output_test.moc"
