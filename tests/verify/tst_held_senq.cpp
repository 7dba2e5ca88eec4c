// The SEN-Q window's procedures (set and verify) started at 20 phases of the
// running main loop's refresh: the main window's values go on throughout,
// each click runs its procedure once, with the procedure's own requests
// (HeldProcedureRig.h).

#include "verify/HeldProcedureRig.h"

using kestiva::test::HeldProcedureRig;
using kestiva::test::Procedure;

class HeldSenQTest : public QObject {
    Q_OBJECT

private slots:
    void mainLoopLiveThroughout_data() {
        QTest::addColumn<Procedure>("procedure");
        QTest::newRow("SEN-Q set") << Procedure::SenQSet;
        QTest::newRow("SEN-Q verify") << Procedure::SenQVerify;
    }
    void mainLoopLiveThroughout() {
        QFETCH(Procedure, procedure);
        HeldProcedureRig rig;
        QVERIFY(rig.bench.fixture.isValid());
        rig.runAtPhases(procedure);
    }
};

QTEST_MAIN(HeldSenQTest)
#include "tst_held_senq.moc"
