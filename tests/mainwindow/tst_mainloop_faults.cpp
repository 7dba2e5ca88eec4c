// The main loop with its timer running, against a meter paced like the real
// one at 9600 baud that misbehaves: replies missing or late, a silent spell,
// an unplugged cable, NaN values; and the close box in the middle of it all.
// The loop's nesting stays bounded, it recovers when the meter does, and the
// exit sequence is the last thing on the wire.

#include <QLineEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "link/Link.h"
#include "link/LinkTesting.h"
#include "mainwindow/MainLoop.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "portwindow/PortWindow.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "shared/UnitNames.h"
#include "support/MainWindowStarter.h"
#include "support/MeterFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/SlowPrompts.h"
#include "support/Waits.h"
#include "ui/PushCheckButton.h"

using namespace kestiva;
using namespace kestiva::mainwindow;
using namespace kestiva::ui;

namespace {

const QString kFactory = test::MeterFixture::kFactoryCode;
const QStringList kExitLines{QStringLiteral("S 24 ") + kFactory, QStringLiteral("S 57 4"),
                             QStringLiteral("S 24 ?")};

}  // namespace

class MainLoopFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exitDuringReplyWait();
    void exitAtQuietMoment();
    void nestingBoundedOnMissingReplies();
    void recoversAfterOutage_data();
    void recoversAfterOutage();
    void shortStallChangesNothing();
    void oneNanQuestionAtATime();

private:
    void startLoop();
    // Runs the event loop for ms, or until stop() holds.
    void runFor(int ms, const std::function<bool()> &stop = {});
    QStringList sent() const { return emulator_->receivedLines(); }
    // Times (ms on the test's clock) at which the meter received "R 106".
    QList<qint64> alarmReads_;

    std::unique_ptr<test::MeterFixture> fixture_;
    emu::MeterEmulator *emulator_ = nullptr;  // the fixture's
    std::unique_ptr<MainWindow> window_;
    test::Stopwatch clock_;
    int programEnds_ = 0;
};

void MainLoopFaultsTest::init() {
    fixture_ = std::make_unique<test::MeterFixture>();
    QVERIFY(fixture_->isValid());
    emulator_ = &fixture_->meter();
    emulator_->setPacing(true);
    programEnds_ = 0;
    alarmReads_.clear();
    clock_.start();
    connect(emulator_, &emu::MeterEmulator::lineReceived, this, [this](const QString &l) {
        if (l == QStringLiteral("R 106")) {
            alarmReads_ << clock_.elapsed();
        }
    });
}

void MainLoopFaultsTest::cleanup() {
    window_.reset();
    platform::pumpPending();
    fixture_.reset();
}

// The start-up, then the main timer running on its own.
void MainLoopFaultsTest::startLoop() {
    window_ = test::startMainWindow(*fixture_, test::MainTimer::Running, &programEnds_);
    QVERIFY(window_ != nullptr);
    QVERIFY(window_->tmrCharts().isEnabled());
    emulator_->clearLog();
    window_->tmrCharts().resetMaxActiveTicks();
}

void MainLoopFaultsTest::runFor(int ms, const std::function<bool()> &stop) {
    platform::pumpUntil(
        stop ? stop : [] { return false; }, ms);
}

// The close box while a refresh waits for a reply: the interrupted request
// gets its reply, then the three exit requests go out and nothing follows.
void MainLoopFaultsTest::exitDuringReplyWait() {
    startLoop();
    bool closed = false;
    bool inReplyWait = false;
    connect(emulator_, &emu::MeterEmulator::lineReceived, this, [&](const QString &line) {
        if (!closed && line == QStringLiteral("R 000")) {
            closed = true;
            platform::ClockTimer::singleShot(0, window_.get(), [&] {
                inReplyWait = !!link::testing::exchangesOpen();
                window_->close();
            });
        }
    });
    runFor(5000, [&] { return programEnds_ > 0; });
    QCOMPARE(programEnds_, 1);
    QVERIFY(inReplyWait);
    runFor(1500);  // whatever was suspended unwinds now
    const QStringList lines = sent();
    QVERIFY2(lines.size() >= 4, qPrintable(lines.join(u'|')));
    QCOMPARE(lines.mid(lines.size() - 3), kExitLines);
    QCOMPARE(lines.at(lines.size() - 4), QStringLiteral("R 000"));
    QCOMPARE(lines.count(QStringLiteral("R 000")), 1);  // not retried: it had its reply
    QCOMPARE(emulator_->model().accessLevel(), int(emu::kLevelNone));
    QVERIFY(!window_->tmrCharts().isEnabled());
}

void MainLoopFaultsTest::exitAtQuietMoment() {
    startLoop();
    runFor(1200);
    // Between two refreshes: no transaction is running.
    runFor(3000, [] {
        return link::testing::transactionDepth() == 0 &&
               mainLoopState().ValueNextDue - platform::monotonicMs() > 200;
    });
    QCOMPARE(link::testing::transactionDepth(), 0);
    emulator_->clearLog();
    window_->close();
    QCOMPARE(programEnds_, 1);
    runFor(1500);
    QCOMPARE(sent(), kExitLines);
}

// Every third reply missing for 30 s: the loop never nests more than one
// tick deep and the full value cycle keeps coming round.
void MainLoopFaultsTest::nestingBoundedOnMissingReplies() {
    emulator_->addFault({emu::Fault::NoReply, 3});
    startLoop();
    runFor(30000);
    QVERIFY2(window_->tmrCharts().maxActiveTicks() <= 2,
             qPrintable(QString::number(window_->tmrCharts().maxActiveTicks())));
    QVERIFY2(link::testing::maxTransactionDepth() <= 1,
             qPrintable(QString::number(link::testing::maxTransactionDepth())));
    QVERIFY2(alarmReads_.size() >= 10, qPrintable(QString::number(alarmReads_.size())));
    QVERIFY(window_->chartSampleCount() >= 10);
    QVERIFY(!window_->TxtFlow->text().startsWith(QStringLiteral("----")));
}

void MainLoopFaultsTest::recoversAfterOutage_data() {
    QTest::addColumn<bool>("unplug");
    QTest::newRow("silent for 5 s") << false;
    QTest::newRow("unplugged for 5 s") << true;
}

// After a 5 s outage the full value cycle, through "R 106", is back within
// 1 s of the meter's return.
void MainLoopFaultsTest::recoversAfterOutage() {
    QFETCH(bool, unplug);
    startLoop();
    runFor(1500);
    const qint64 outageStart = clock_.elapsed();
    if (unplug) {
        emulator_->unplug(5000);
    } else {
        emu::FaultRule silence{emu::Fault::SilentAfter};
        silence.afterMs = 0;
        silence.forMs = 5000;
        emulator_->addFault(silence);
    }
    const qint64 back = outageStart + 5000;
    runFor(8000);
    QVERIFY(emulator_->isPlugged());
    qint64 firstAfter = -1;
    for (const qint64 t : alarmReads_) {
        if (t >= back) {
            firstAfter = t;
            break;
        }
    }
    QVERIFY2(firstAfter >= 0, "no value cycle after the meter came back");
    QVERIFY2(firstAfter - back <= 1000, qPrintable(QString::number(firstAfter - back)));
    // And it keeps coming at the refresh period.
    QVERIFY(alarmReads_.last() - firstAfter >= 1000);
    QVERIFY(window_->tmrCharts().maxActiveTicks() <= 2);
}

// One reply 150 ms late: one retry, nothing else changes.
void MainLoopFaultsTest::shortStallChangesNothing() {
    startLoop();
    int lines = 0;
    connect(emulator_, &emu::MeterEmulator::lineReceived, this, [&](const QString &) {
        ++lines;
        if (lines == 20) {
            emulator_->addFault({emu::Fault::LateReply, 1, -1, 150});
        } else if (lines == 21) {
            emulator_->clearFaults();
        }
    });
    runFor(6000);
    QVERIFY(lines > 40);
    QVERIFY(window_->tmrCharts().maxActiveTicks() <= 2);
    // Refreshes every 0.5 s before and after the stall (some slack for slow builds).
    QVERIFY2(alarmReads_.size() >= 9, qPrintable(QString::number(alarmReads_.size())));
    for (int i = 1; i < alarmReads_.size(); ++i) {
        QVERIFY2(alarmReads_[i] - alarmReads_[i - 1] < 1200,
                 qPrintable(QString::number(alarmReads_[i] - alarmReads_[i - 1])));
    }
}

// A meter whose flow reads NaN: while the question is open, readings taken
// beneath it (another window's poller) count as NaN without a second
// question; once it is answered the next refresh asks again.
void MainLoopFaultsTest::oneNanQuestionAtATime() {
    emulator_->addFault({emu::Fault::NaN, 1, 0});
    // The NaN question stays open for a while (the user reads it), then No.
    test::SlowPrompts prompts(platform::Answer::No, 1500);
    startLoop();
    platform::ClockTimer poller;
    int readsBeneath = 0;
    bool allNaN = true;
    connect(&poller, &platform::ClockTimer::timeout, this, [&] {
        if (prompts.open == 0) {
            return;
        }
        ++readsBeneath;
        allNaN = allNaN && shared::ReadParamValue(0).text() == QLatin1String("NaN");
    });
    poller.start(200);
    runFor(6000);
    poller.stop();
    QVERIFY(prompts.asked.size() >= 2);
    QCOMPARE(prompts.maxOpen, 1);
    QVERIFY2(readsBeneath >= 3, qPrintable(QString::number(readsBeneath)));
    QVERIFY(allNaN);
    QVERIFY(alarmReads_.size() >= 2);
    QVERIFY(!shared::flags().NanDetectOff);
}

QTEST_MAIN(MainLoopFaultsTest)
#include "tst_mainloop_faults.moc"
