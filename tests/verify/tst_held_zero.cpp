// The zero verification window's procedures (the zero check in situ and out
// of pipe, the field baseline set) started at 20 phases of the running main
// loop's refresh: the main window's values go on throughout, each click runs
// its procedure once, with the procedure's own requests (HeldProcedureRig.h).

#include "verify/HeldProcedureRig.h"

using kestiva::test::HeldProcedureRig;
using kestiva::test::Procedure;

class HeldZeroTest : public QObject {
    Q_OBJECT

private slots:
    void mainLoopLiveThroughout_data() {
        QTest::addColumn<Procedure>("procedure");
        QTest::newRow("zero check in situ") << Procedure::ZeroInSitu;
        QTest::newRow("zero check out of pipe") << Procedure::ZeroOutOfPipe;
        QTest::newRow("field baseline set") << Procedure::BaselineSet;
    }
    void mainLoopLiveThroughout() {
        QFETCH(Procedure, procedure);
        HeldProcedureRig rig;
        QVERIFY(rig.bench.fixture.isValid());
        rig.runAtPhases(procedure);
    }
};

QTEST_MAIN(HeldZeroTest)
#include "tst_held_zero.moc"
