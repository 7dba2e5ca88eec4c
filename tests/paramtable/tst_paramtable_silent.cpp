// The parameter table opened on a meter that never answers: each read fails
// after its four attempts (444 ms), so the full read takes about 80 s, and
// the scan, on from the full read's end, runs passes in the waits of the
// load's last unit reads: the opening takes nearly three minutes of the
// program's time (on the virtual clock, a moment of real time). The window
// still opens, every value reads "no_resp/", the scan's "No resp/", and the
// curve codes are those read before.

#include <QPointer>
#include <QtTest>

#include "config/ConfigTestSupport.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableWindow.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "support/Waits.h"
#include "ui/CellGrid.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;

class ParamTableSilentTest : public QObject {
    Q_OBJECT

private slots:
    void silentMeterStillOpensTheTable();
};

void ParamTableSilentTest::silentMeterStillOpensTheTable() {
    std::unique_ptr<test::MeterFixture> meter = test::startedMeter();
    QVERIFY(meter);
    meter->model().setParam(216, "3");
    shared::meter().CurveType = 3;
    shared::meter().CurveSelect = 1;
    emu::FaultRule silent;
    silent.fault = emu::Fault::NoReply;
    meter->meter().addFault(silent);
    ui::windows().registerLoadedWindow<paramtable::ParamTableWindow>(ui::WindowNames::ParamTable);
    const qint64 openedAt = platform::monotonicMs();
    QVERIFY(ui::windows().show(ui::WindowNames::ParamTable));
    // Every read made its four attempts: 176 rows of 444 ms at the least.
    const qint64 opening = platform::monotonicMs() - openedAt;
    QVERIFY2(opening >= 176 * 4 * (link::kReplyTimeoutMs + link::kRetryPauseMs),
             qPrintable(QString::number(opening)));
    QPointer<paramtable::ParamTableWindow> w = qobject_cast<paramtable::ParamTableWindow *>(
        ui::windows().loaded(ui::WindowNames::ParamTable));
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->core().fullReadCount(), 1);
    QCOMPARE(shared::meter().CurveType, 3);
    QCOMPARE(shared::meter().CurveSelect, 1);
    for (int row = 2; row < 178; ++row) {
        QCOMPARE(w->MSFlexGrid2->text(row, 2), "no_resp/");
    }
    QCOMPARE(w->MSFlexGrid2->text(1, 2), "");
    QCOMPARE(w->MSFlexGrid2->text(178, 2), "");
    QVERIFY(w->core().Timer3.isActive());
    QVERIFY(platform::pumpUntil([&] { return w->MSFlexGrid1->text(2, 2) == "No resp/"; }, 3000));
    QCOMPARE(w->MSFlexGrid1->text(2, 1), "FlowEng");
    w->close();
    QVERIFY(test::waitFor([&] { return w.isNull(); }, 5000));
    ui::windows().unregisterWindow(ui::WindowNames::ParamTable);
    QCOMPARE(meter->prompts().remaining(), 0);
}

QTEST_MAIN(ParamTableSilentTest)
#include "tst_paramtable_silent.moc"
