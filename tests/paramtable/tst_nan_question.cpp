// One NaN question in the whole program: the parameter table (its own
// question, from its scan) and the data logger (the shared readers' question,
// from its preview) read a meter whose flow reads "NaN". The user leaves each
// question open for a while and answers No. Never are two questions open at
// once; the reader that finds one open reads on as with the question off; and
// once a question is answered each reader asks again.

#include <QtTest>
#include <memory>

#include "LoggerRig.h"
#include "logger/DataLoggerCore.h"
#include "meter-emulator/MeterEmulator.h"
#include "paramtable/ParamTableCore.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "support/SlowPrompts.h"

using namespace kestiva;

namespace {

// The user takes a while to answer, not always the same while.
const QList<int> kQuestionOpenMs{250, 420, 180, 330};
constexpr int kAskedEach = 3;     // questions of each asker the run waits for
constexpr int kRunMaxMs = 30000;  // at most, on the virtual clock

// The table's grids, thrown away.
class NoView : public paramtable::ParamTableView {
public:
    void setTableCell(int, int, const QString &) override {}
    QString tableCell(int, int) const override { return {}; }
    void setScanCell(int, int, const QString &) override {}
    QString scanCell(int, int) const override { return {}; }
};

// The questions of one asker: the table writes the number plainly
// ("Index =0"), the shared readers with its sign place ("Index = 0").
int askedBy(const QStringList &asked, bool table) {
    int n = 0;
    for (const QString &text : asked) {
        const bool shared = text.contains(QLatin1String("Index = "));
        n += text.contains(QLatin1String("Index =")) && shared != table ? 1 : 0;
    }
    return n;
}

}  // namespace

class NanQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void oneQuestionForTableAndLogger();
};

void NanQuestionTest::oneQuestionForTableAndLogger() {
    test::LoggerRig rig;
    QVERIFY(rig.isValid());
    emu::FaultRule nan;
    nan.fault = emu::Fault::NaN;
    nan.param = 0;  // the flow: in the table's scan and the logger's choice
    rig.fixture().meter().addFault(nan);
    test::SlowPrompts questions(platform::Answer::No, kQuestionOpenMs);

    // Reads of the flow made while a question was open.
    int readsBeneath = 0;
    QObject::connect(&rig.fixture().meter(), &emu::MeterEmulator::lineReceived, this,
                     [&](const QString &line) {
                         if (questions.open > 0 &&
                             (line == QLatin1String("R 0") || line == QLatin1String("R 000"))) {
                             ++readsBeneath;
                         }
                     });

    logger::DataLoggerCore &logger = rig.core();
    logger.connectTimers();
    rig.load(QStringLiteral("5"));
    rig.choose({test::Choice::Flow});
    logger.tmrUpdateGrid.setEnabled(true);

    NoView view;
    paramtable::ParamTableCore table(view);
    table.load();
    QVERIFY(table.loadEnded());
    // The scan starts half its period after a preview tick would (the user
    // opens the table at any moment), so the two readers' ticks never fall
    // due at the same instant of the virtual clock.
    platform::pumpUntil([] { return false; }, 50);
    table.Timer3.start();

    platform::pumpUntil(
        [&] {
            return askedBy(questions.asked, true) >= kAskedEach &&
                   askedBy(questions.asked, false) >= kAskedEach;
        },
        kRunMaxMs);
    table.close();
    logger.tmrUpdateGrid.setEnabled(false);
    QVERIFY(platform::pumpUntil(
        [&] {
            return table.life().runningHandlers() == 0 && !logger.gridBusy() && questions.open == 0;
        },
        5000));

    QCOMPARE(questions.maxOpen, 1);
    const int byTable = askedBy(questions.asked, true);
    const int byShared = askedBy(questions.asked, false);
    QVERIFY2(byTable >= kAskedEach, qPrintable(QString::number(byTable)));
    QVERIFY2(byShared >= kAskedEach, qPrintable(QString::number(byShared)));
    QVERIFY2(readsBeneath >= 3, qPrintable(QString::number(readsBeneath)));
    QVERIFY(!shared::flags().NanDetectOff);
}

QTEST_MAIN(NanQuestionTest)
#include "tst_nan_question.moc"
