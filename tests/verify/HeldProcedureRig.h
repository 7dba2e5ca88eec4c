#pragma once
// The verification procedures with the main loop live: a procedure is
// started by a click at 20 phases spread over the main window's value
// refresh, some of them inside the refresh's own waits. Throughout, the main
// window keeps reading its values (never more than 1.5 s between two flow
// reads), each click runs its procedure exactly once, and each run sends the
// procedure's own requests as a run without the main loop does.
//
// Each zero procedure lasts 1.2 to 1.4 s: longer than the gap allowed once
// the refresh period is added, so a run nested in a refresh's work shows.
// A SEN-Q run lasts two status polls (some 11 s): the meter is still busy
// at the first, as a meter that runs the action is.

#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Routing.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "support/MainWindowStarter.h"
#include "support/RefreshPhases.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"
#include "verify/SenQWindow.h"
#include "verify/VerifyBench.h"
#include "verify/ZeroCheckWindow.h"

namespace kestiva::test {

enum class Procedure { ZeroInSitu, ZeroOutOfPipe, BaselineSet, SenQSet, SenQVerify };

class HeldProcedureRig {
public:
    static constexpr int kPhases = 20;  // over the 0.5 s refresh, 25 ms apart
    static constexpr qint64 kLongestGapMs = 1500;
    static constexpr int kClockFactor = 10;  // the meter's procedures run ten times fast

    HeldProcedureRig() {
        emu::MeterModel &m = bench.model();
        m.setClock(emu::MeterModel::fastClock(kClockFactor));
        m.setParam(263, QStringLiteral("12"));  // 1.2 s
        m.setSenQBehaviour({80, 3.125, 1.25});  // 8 s: busy at the first status poll only
        shared::settings::verifyLogFileForSenQ().write(bench.logPath);
        ui::windows().registerLoadedWindow<verify::SenQWindow>(ui::WindowNames::SenQ);
        ui::windows().registerLoadedWindow<verify::ZeroCheckWindow>(ui::WindowNames::ZeroCheck);
    }

    ~HeldProcedureRig() {
        for (const QString &name : {ui::WindowNames::SenQ, ui::WindowNames::ZeroCheck}) {
            ui::windows().unregisterWindow(name);
        }
        main.reset();
        platform::pumpPending();
    }

    // The whole series for one procedure (QTest's checks; the caller returns
    // when one failed).
    void runAtPhases(Procedure procedure) {
        const Plan plan = planOf(procedure);
        main = startMainWindow(bench.fixture, MainTimer::Off);
        QVERIFY(main != nullptr);
        ui::PushCheckButton *button = openWindow(procedure);
        QVERIFY(button != nullptr && !button->isHidden());

        // A run without the main loop: the procedure's own requests.
        const QStringList alone = runOnce(
            procedure, [](const std::function<void()> &click) { click(); }, button);
        const QStringList expected = RefreshPhases::procedureForm(alone, plan.poll);
        QVERIFY2(expected.size() >= 2 && expected.first() == plan.action,
                 qPrintable(alone.join(u'|')));

        main->tmrCharts().setEnabled(true);
        RefreshPhases phases(bench.fixture, *main);
        QList<int> left = RefreshPhases::spread(kPhases);
        while (!left.isEmpty()) {
            const int phase = phases.soonest(left);
            left.removeOne(phase);
            const QStringList lines = runOnce(
                procedure,
                [&](const std::function<void()> &click) { QVERIFY(phases.startAt(phase, click)); },
                button);
            QCOMPARE(lines.count(plan.action), 1);  // the click ran exactly once
            QCOMPARE(RefreshPhases::procedureForm(lines, plan.poll), expected);
            QVERIFY2(phases.longestGap() < kLongestGapMs,
                     qPrintable(QStringLiteral("phase %1 ms: %2 ms without a value read")
                                    .arg(phase)
                                    .arg(phases.longestGap())));
        }
        // Some of the clicks came inside the refresh's work.
        QVERIFY2(phases.startsInLoopWork() >= 2,
                 qPrintable(QString::number(phases.startsInLoopWork())));
        QCOMPARE(bench.prompts().remaining(), 0);
    }

    VerifyBench bench;
    std::unique_ptr<mainwindow::MainWindow> main;

private:
    struct Plan {
        QString action;    // the request that starts it on the meter
        QStringList poll;  // what it polls while it waits
        QString prompt;    // the box that confirms the start
        Answer answer;
    };

    static Plan planOf(Procedure p) {
        const QString zeroPrompt = QStringLiteral("Sensor signal CSV is Stable");
        const QString senQPrompt = QStringLiteral("stop the measurement for about 4 minutes");
        switch (p) {
            case Procedure::ZeroInSitu:
                return {QStringLiteral("S 57 173"), {"R 268", "R 266"}, zeroPrompt, Answer::Ok};
            case Procedure::ZeroOutOfPipe:
                return {QStringLiteral("S 57 176"), {"R 268", "R 276"}, zeroPrompt, Answer::Ok};
            case Procedure::BaselineSet:
                return {QStringLiteral("S 57 172"),
                        {"R 268", "R 261"},
                        QStringLiteral("zero flow and CSV is Stable"),
                        Answer::Ok};
            case Procedure::SenQSet:
                return {QStringLiteral("S 57 160"), {"R 232"}, senQPrompt, Answer::Yes};
            case Procedure::SenQVerify:
                return {QStringLiteral("S 57 161"), {"R 239"}, senQPrompt, Answer::Yes};
        }
        return {};
    }

    static bool isSenQ(Procedure p) {
        return p == Procedure::SenQSet || p == Procedure::SenQVerify;
    }

    // Opens the procedure's window through its route; its start button.
    ui::PushCheckButton *openWindow(Procedure p) {
        // The set procedures need the factory code (it also shows the
        // baseline option), and the meter's factory level for the SEN-Q set.
        shared::access().EnteredPassword = MeterFixture::kFactoryCode;
        bench.model().setAccessLevel(emu::kLevelFactory);
        mainwindow::OpenNextForm(isSenQ(p) ? mainwindow::RouteCode::SenQ
                                           : mainwindow::RouteCode::ZeroCheck);
        if (isSenQ(p)) {
            auto *w =
                qobject_cast<verify::SenQWindow *>(ui::windows().loaded(ui::WindowNames::SenQ));
            if (w == nullptr) {
                return nullptr;
            }
            return p == Procedure::SenQSet ? w->Check_Start_SENQ_Set : w->Check_Start_SENQ;
        }
        auto *w = qobject_cast<verify::ZeroCheckWindow *>(
            ui::windows().loaded(ui::WindowNames::ZeroCheck));
        if (w == nullptr) {
            return nullptr;
        }
        switch (p) {
            case Procedure::ZeroOutOfPipe:
                w->Option_Out_of_Pipe->click();
                break;
            case Procedure::BaselineSet:
                w->Option_Set_Field_Baseline->click();
                break;
            default:
                w->Option_In_Situ->click();
                break;
        }
        return w->Check_Start_Zero_Cal;
    }

    // True once the procedure's window runs no handler any more.
    static bool idle(Procedure p) {
        if (isSenQ(p)) {
            auto *w =
                qobject_cast<verify::SenQWindow *>(ui::windows().loaded(ui::WindowNames::SenQ));
            return w != nullptr && w->life().runningHandlers() == 0;
        }
        auto *w = qobject_cast<verify::ZeroCheckWindow *>(
            ui::windows().loaded(ui::WindowNames::ZeroCheck));
        return w != nullptr && w->life().runningHandlers() == 0 && w->core().ZeroCheckIdle();
    }

    // One run started by start: every request sent from its start to its end.
    QStringList runOnce(Procedure p,
                        const std::function<void(const std::function<void()> &)> &start,
                        ui::PushCheckButton *button) {
        const Plan plan = planOf(p);
        bench.prompts().expectMessage(plan.answer, plan.prompt);
        const qsizetype from = bench.fixture.sent().size();
        start([button] { button->press(); });
        // Started (a held click runs once the work it came in has returned), then ended.
        const bool ended = platform::pumpUntil(
            [&] { return bench.fixture.sent().mid(from).contains(plan.action) && idle(p); }, 30000);
        if (!ended) {
            return {QStringLiteral("did not run to its end")};
        }
        return bench.fixture.sent().mid(from);
    }
};

}  // namespace kestiva::test

Q_DECLARE_METATYPE(kestiva::test::Procedure)
