// The data logger's start with the main loop live: "Start Data Logger" is
// clicked at 20 phases spread over the main window's value refresh, some of
// them inside the refresh's own waits, and each start stops at the overwrite
// question, which the user reads for 1.3 s. Throughout, the main window keeps
// reading its values (never more than 1.5 s between two flow reads); each
// click starts the log once, with one question, and the start sends nothing
// of its own.

#include <QCheckBox>
#include <QPointer>
#include <QtTest>
#include <memory>

#include "LoggerRig.h"
#include "logger/DataLoggerWindow.h"
#include "mainwindow/MainWindow.h"
#include "platform/EventLoop.h"
#include "support/FileAccess.h"
#include "support/MainWindowStarter.h"
#include "support/RefreshPhases.h"
#include "support/SlowPrompts.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using logger::DataLoggerWindow;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

constexpr int kPhases = 20;  // over the 0.5 s refresh, 25 ms apart
constexpr qint64 kLongestGapMs = 1500;
constexpr int kQuestionOpenMs = 1300;

}  // namespace

class HeldLoggerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void startWithMainLoopLive();
};

void HeldLoggerTest::startWithMainLoopLive() {
    test::LoggerRig rig;
    QVERIFY(rig.isValid());
    windows().registerLoadedWindow<logger::DataLoggerWindow>(WindowNames::DataLogger);
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(rig.fixture(), test::MainTimer::Running);
    QVERIFY(main);
    shared::access().PasswordAccepted = true;  // the route opens at once
    test::SlowPrompts boxes(platform::Answer::Ok, kQuestionOpenMs);

    main->Check_Log->press();
    QPointer<DataLoggerWindow> w =
        qobject_cast<DataLoggerWindow *>(windows().loaded(WindowNames::DataLogger));
    QVERIFY(w);
    const QString target = rig.file(QStringLiteral("log.xlsx"));
    QVERIFY(test::writeFile(target, "old"));
    w->core().applyChosenFile(target);
    w->choiceBoxes[test::Choice::Flow]->click();
    QVERIFY(rig.log().LogSelCount == 1);

    test::RefreshPhases phases(rig.fixture(), *main);
    QList<int> left = test::RefreshPhases::spread(kPhases);
    while (!left.isEmpty()) {
        const int phase = phases.soonest(left);
        left.removeOne(phase);
        const qsizetype asked = boxes.asked.size();
        const qsizetype from = rig.fixture().sent().size();
        QVERIFY(phases.startAt(phase, [&] { w->Check_DataLogEnable->press(); }));
        // Started (a held click runs once the work it came in has returned),
        // the question answered, the first row written.
        QVERIFY2(platform::pumpUntil(
                     [&] {
                         return boxes.asked.size() > asked && boxes.open == 0 &&
                                w->core().book().nextRow() > 10;
                     },
                     6000),
                 qPrintable(QStringLiteral("phase %1 ms: no log").arg(phase)));
        QVERIFY(rig.log().LoggingActive);
        QCOMPARE(boxes.asked.size(), asked + 1);
        QVERIFY(boxes.asked.last().contains(QStringLiteral("already exists")));
        // Nothing but the main loop's and the preview's reads went out.
        QCOMPARE(test::RefreshPhases::procedureForm(rig.fixture().sent().mid(from), {}),
                 QStringList());
        QVERIFY2(phases.longestGap() < kLongestGapMs,
                 qPrintable(QStringLiteral("phase %1 ms: %2 ms without a value read")
                                .arg(phase)
                                .arg(phases.longestGap())));
        w->Check_DataLogEnable->press();  // stop: the save writes the workbook (no virtual time)
        QVERIFY(platform::pumpUntil([&] { return !rig.log().LoggingActive; }, 3000));
    }
    QVERIFY2(phases.startsInLoopWork() >= 2,
             qPrintable(QString::number(phases.startsInLoopWork())));
    QCOMPARE(boxes.maxOpen, 1);

    delete w.data();
    windows().unregisterWindow(WindowNames::DataLogger);
    main.reset();
    platform::pumpPending();
}

QTEST_MAIN(HeldLoggerTest)
#include "tst_held_logger.moc"
