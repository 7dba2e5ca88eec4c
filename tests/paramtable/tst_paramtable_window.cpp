// The parameter table window offscreen against the meter emulator: its
// controls, opened by the factory window's "Prm Menu" on every model, a
// second click during its load, its buttons and grid, closes with the
// factory window open and closed and during the load, and the shorter unit
// names in the main window, again after a second opening; the grids as laid
// out: every live scan row in view without scrolling, no empty first row,
// values with their units whole, the Index column in view after an edit.

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryWindow.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableWindow.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "shared/SharedState.h"
#include "shared/UnitNames.h"
#include "support/MainWindowStarter.h"
#include "support/Waits.h"
#include "ui/CellGrid.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
namespace Ctl = factory::Ctl;
using factory::FactoryWindow;
using paramtable::ParamTableCore;
using paramtable::ParamTableWindow;
using ui::windows;
namespace WindowNames = ui::WindowNames;

Q_DECLARE_METATYPE(kestiva::emu::Preset)

namespace {

ParamTableWindow *table() {
    return qobject_cast<ParamTableWindow *>(windows().loaded(WindowNames::ParamTable));
}

// A click on a grid cell as the user makes it.
void clickCell(ui::CellGrid *grid, int row, int column) {
    QTableWidget *t = grid->table();
    t->scrollToItem(t->item(row - grid->fixedRows(), column));
    const QRect cell = grid->cellRect(row, column);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      t->viewport()->mapFrom(grid, cell.center()));
}

// True when the cell shows whole inside the grid's viewport.
bool cellInView(ui::CellGrid *grid, int row, int column) {
    QTableWidget *t = grid->table();
    const QRect onViewport(t->viewport()->mapFrom(grid, grid->cellRect(row, column).topLeft()),
                           grid->cellRect(row, column).size());
    return !onViewport.isEmpty() && t->viewport()->rect().contains(onViewport);
}

// The texts of a grid's column that do not fit their cells.
QStringList columnMisfits(ParamTableWindow *w, ui::CellGrid *grid, int column) {
    QStringList misfits;
    for (const ui::TextMisfit &m : ui::textMisfits(w)) {
        if (m.control.startsWith(grid->objectName() + QStringLiteral(" cell ")) &&
            m.control.endsWith(u',' + QString::number(column))) {
            misfits << m.describe();
        }
    }
    return misfits;
}

}  // namespace

class ParamTableWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls();
    void openedByPrmMenu_data();
    void openedByPrmMenu();
    void secondClickDuringTheLoad();
    void closeDuringTheLoad();
    void buttonsAndGrid();
    void scanToggleAfterTheExchangeUnderWay_data();
    void scanToggleAfterTheExchangeUnderWay();
    void gridsAsLaidOut_data();
    void gridsAsLaidOut();
    void closeAfterTheFactoryWindow();
    void unitNamesInTheMainWindow();

private:
    FactoryWindow *openFactory();
    // The user's click, delivered as the event it is.
    void pressPrm(FactoryWindow *w) {
        QTest::mouseClick(w->button(Ctl::Check_prm), Qt::LeftButton);
    }

    std::unique_ptr<test::MeterFixture> meter_;
    QList<QMetaObject::Connection> hooks_;
};

void ParamTableWindowTest::init() {
    qRegisterMetaType<emu::Preset>();
}

void ParamTableWindowTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    if (ParamTableWindow *w = table()) {
        w->close();
    }
    if (QWidget *w = windows().loaded(WindowNames::FactoryConfigure)) {
        w->close();
    }
    platform::pumpUntil([] { return false; }, 100);
    for (const QString &name : {WindowNames::FactoryConfigure, WindowNames::ParamTable}) {
        windows().unregisterWindow(name);
    }
    platform::pumpUntil([] { return false; }, 50);
    if (meter_) {
        QCOMPARE(meter_->prompts().remaining(), 0);
    }
    meter_.reset();
}

FactoryWindow *ParamTableWindowTest::openFactory() {
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    windows().registerWindow<FactoryWindow>(WindowNames::FactoryConfigure);
    windows().registerLoadedWindow<paramtable::ParamTableWindow>(WindowNames::ParamTable);
    if (!windows().show(WindowNames::FactoryConfigure)) {
        return nullptr;
    }
    auto *w = qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    if (w == nullptr || !platform::pumpUntil([w] { return w->core().loadEnded(); }, 20000)) {
        return nullptr;
    }
    w->core().Timer1.setEnabled(false);
    return w;
}

void ParamTableWindowTest::controls() {
    // Made, not loaded: widgets only.
    QPointer<ParamTableWindow> w = new ParamTableWindow;
    QCOMPARE(w->objectName(), "Form1");
    QCOMPARE(w->windowTitle(), shared::productVersionCaption() + " Form Entry");
    QCOMPARE(w->size(), QSize(629, 508));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->MSFlexGrid2->rows(), 275);
    QCOMPARE(w->MSFlexGrid2->columns(), 3);
    QCOMPARE(w->MSFlexGrid2->fixedColumns(), 1);
    QCOMPARE(w->MSFlexGrid2->text(0, 0), "Index");
    QCOMPARE(w->MSFlexGrid2->text(0, 1), "Title");
    QCOMPARE(w->MSFlexGrid2->text(0, 2), "Value");
    QCOMPARE(w->MSFlexGrid2->columnWidthTwips(1), 1200);
    // The Value column: 1600 twips in whole pixels at the least, and what is
    // left of the grid's width.
    QTableWidget *table = w->MSFlexGrid2->table();
    QVERIFY(w->MSFlexGrid2->columnWidthTwips(2) >= 1590);
    QCOMPARE(table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2),
             table->viewport()->width());
    QCOMPARE(w->MSFlexGrid1->rows(), 121);
    QCOMPARE(w->MSFlexGrid1->columns(), 10);
    QCOMPARE(w->MSFlexGrid1->fixedRows(), 1);
    QCOMPARE(w->MSFlexGrid1->fixedColumns(), 1);
    QCOMPARE(w->MSFlexGrid1->columnWidthTwips(2), 1995);
    const std::pair<const char *, const char *> buttons[] = {
        {"Check_Scan_Enable_Disable", "Scan enable/disable"},
        {"Check_display", "Display Parameters"},
        {"Check_print_log", "Print Com Log"}};
    for (const auto &[name, caption] : buttons) {
        auto *b = w->findChild<ui::PushCheckButton *>(name);
        QVERIFY2(b != nullptr, name);
        QCOMPARE(b->text(), caption);
    }
    QCOMPARE(w->findChild<QLabel *>("Label1")->text(), "Flow Meter Parameters");
    QVERIFY(w->findChild<QWidget *>("Picture1") != nullptr);
    QCOMPARE(w->findChild<QLineEdit *>("Text1")->text(), "");
    w->close();
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 2000));
}

void ParamTableWindowTest::openedByPrmMenu_data() {
    QTest::addColumn<emu::Preset>("preset");
    for (const QString &name : emu::MeterModel::presetNames()) {
        emu::Preset p{};
        QVERIFY(emu::MeterModel::presetFromName(name, &p));
        QTest::newRow(qPrintable(name)) << p;
    }
}

void ParamTableWindowTest::openedByPrmMenu() {
    QFETCH(emu::Preset, preset);
    meter_ = test::startedMeter(preset);
    QVERIFY(meter_);
    meter_->model().setDrift(true);
    FactoryWindow *factory = openFactory();
    QVERIFY(factory);
    bool shownDuringLoad = false;
    hooks_ << connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this, [&] {
        shownDuringLoad = shownDuringLoad || (table() != nullptr && table()->isVisible());
    });
    pressPrm(factory);
    ParamTableWindow *w = table();
    QVERIFY(w);
    QVERIFY(!shownDuringLoad);
    QVERIFY(w->isVisible());
    QCOMPARE(factory->controlText(Ctl::Check_prm), "Please Wait");
    // The first full read is done and the scan runs.
    QCOMPARE(w->core().fullReadCount(), 1);
    QVERIFY(w->core().Timer3.isActive());
    QCOMPARE(w->MSFlexGrid2->text(2, 2).isEmpty(), false);
    QCOMPARE(w->MSFlexGrid2->text(177, 0), "247");
    QCOMPARE(w->MSFlexGrid2->text(26, 2), "*");  // the access level, masked
    const bool kx5 = preset == emu::Preset::KX5;
    const int lastScanRow = kx5 ? 25 : 22;
    QVERIFY(platform::pumpUntil([&] { return w->core().scanPassCount() >= 2; }, 10000));
    QVERIFY(!w->MSFlexGrid1->text(lastScanRow, 2).isEmpty());
    QVERIFY(w->MSFlexGrid1->text(lastScanRow + 1, 1).isEmpty());
    // The drifting counts show in the scan from pass to pass.
    QSet<QString> counts;
    for (int pass = w->core().scanPassCount(); counts.size() < 2;) {
        counts << w->MSFlexGrid1->text(3, 2);
        QVERIFY(platform::pumpUntil([&] { return w->core().scanPassCount() > pass; }, 10000));
        pass = w->core().scanPassCount();
        if (pass > 200) {
            break;
        }
    }
    QVERIFY(counts.size() >= 2);
    // The close box with the factory window open: its button says "Prm".
    QPointer<ParamTableWindow> gone = w;
    w->close();
    QVERIFY(table() == nullptr);
    QCOMPARE(factory->controlText(Ctl::Check_prm), "Prm");
    QVERIFY(platform::pumpUntil([&] { return gone.isNull(); }, 5000));
}

void ParamTableWindowTest::secondClickDuringTheLoad() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    FactoryWindow *factory = openFactory();
    QVERIFY(factory);
    hooks_ << test::afterLine(meter_->meter(), this, "R 050", [&] {
        pressPrm(factory);  // finds the window, which shows at the load's end
        QVERIFY(table() == nullptr || !table()->isVisible());
    });
    pressPrm(factory);
    ParamTableWindow *w = table();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->core().fullReadCount(), 1);
    const QList<ParamTableWindow *> all = [] {
        QList<ParamTableWindow *> found;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<ParamTableWindow *>(top); t && !t->unloading()) {
                found << t;
            }
        }
        return found;
    }();
    QCOMPARE(all.size(), 1);
}

void ParamTableWindowTest::closeDuringTheLoad() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    FactoryWindow *factory = openFactory();
    QVERIFY(factory);
    QPointer<QWidget> closing;
    hooks_ << test::afterLine(meter_->meter(), this, "R 010", [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<ParamTableWindow *>(top)) {
                closing = top;
                top->close();
            }
        }
    });
    meter_->clearSent();
    pressPrm(factory);
    QVERIFY(closing);
    QVERIFY(!closing->isVisible());
    QVERIFY(table() == nullptr);
    const QStringList lines = meter_->sent();
    QCOMPARE(lines.last(), "R 010");
    // (The unload ran on the test's own stack, outside any event: only a
    // wait that sends deferred deletes itself lets it go.)
    QVERIFY(test::waitFor([&] { return closing.isNull(); }, 5000));
    QCOMPARE(meter_->sent(), lines);
    // The next click makes a fresh window.
    pressPrm(factory);
    QVERIFY(table() && table()->isVisible());
}

void ParamTableWindowTest::buttonsAndGrid() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    windows().registerLoadedWindow<paramtable::ParamTableWindow>(WindowNames::ParamTable);
    QVERIFY(windows().show(WindowNames::ParamTable));  // no factory window: nothing to relabel
    ParamTableWindow *w = table();
    QVERIFY(w && w->isVisible());
    // The scan button toggles the scan.
    w->Check_Scan_Enable_Disable->press();
    QVERIFY(!w->core().Timer3.isActive());
    w->Check_Scan_Enable_Disable->press();
    QVERIFY(w->core().Timer3.isActive());
    // "Display Parameters" reads the table again.
    w->Check_display->press();
    QCOMPARE(w->core().fullReadCount(), 2);
    // A click on a value cell edits it; one on a title cell does not.
    meter_->prompts().expectInput("1100", "Enter Value");
    clickCell(w->MSFlexGrid2, 104, 2);
    QVERIFY(meter_->sent().contains("S 102 1100"));
    QCOMPARE(w->MSFlexGrid2->text(104, 2), "1100");
    meter_->clearSent();
    clickCell(w->MSFlexGrid2, 104, 1);
    clickCell(w->MSFlexGrid2, 104, 0);
    QVERIFY(!meter_->sent().contains("S 102 1100"));
    QCOMPARE(meter_->prompts().requests.size(), 1);
    // "Print Com Log" asks for the log's file.
    meter_->prompts().expectInputCancel("Enter Log Filename");
    w->Check_print_log->press();
    QVERIFY(meter_->prompts().requests.last().defaultText.endsWith("KX4_log.txt"));
    // The scan grid's clicks do nothing.
    meter_->clearSent();
    w->Check_Scan_Enable_Disable->press();
    clickCell(w->MSFlexGrid1, 5, 2);
    platform::pumpUntil([] { return false; }, 200);
    QVERIFY(!meter_->sent().contains("R 022"));
}

void ParamTableWindowTest::scanToggleAfterTheExchangeUnderWay_data() {
    QTest::addColumn<bool>("scanOn");  // the scan before the click
    QTest::newRow("off during a scan pass") << true;
    QTest::newRow("on during a full read") << false;
}

// "Scan enable/disable" clicked while a request of the scan or of a full read
// waits for its reply (both send request after request): the click only
// switches the scan's timer, so it is never held; it takes effect during that
// exchange, before the next request goes out. Switched off, the pass under way
// ends and no other starts; switched on, passes run beside the full read,
// which leaves the scan on.
void ParamTableWindowTest::scanToggleAfterTheExchangeUnderWay() {
    QFETCH(bool, scanOn);
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    windows().registerLoadedWindow<paramtable::ParamTableWindow>(WindowNames::ParamTable);
    QVERIFY(windows().show(WindowNames::ParamTable));
    ParamTableWindow *w = table();
    QVERIFY(w && w->isVisible());
    ParamTableCore &core = w->core();
    QVERIFY(core.Timer3.isActive());  // on since the first full read
    QStringList pass;
    for (int i = 0; i < core.tables().scanEnd(); ++i) {
        pass << link::readRequest(core.tables().TableScanList[size_t(i)].PrmNum).chopped(1);
    }
    const int clickedEntry = 3;
    if (!scanOn) {
        core.Timer3.stop();
        QVERIFY(platform::pumpUntil([&core] { return !core.scanPassRunning(); }, 10000));
    }
    const int passesBefore = core.scanPassCount();
    const QString clickAt = scanOn ? pass.at(clickedEntry) : QStringLiteral("R 050");
    QStringList lines;
    QList<bool> scanning;  // the scan's state when each request came
    int held = -1;
    hooks_ << connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this,
                      [&](const QString &line) {
                          lines << line;
                          scanning << core.Timer3.isActive();
                          if (line == clickAt && held < 0) {
                              w->Check_Scan_Enable_Disable->press();
                              held = ui::UserActionGate::heldCount();
                          }
                      });
    if (!scanOn) {
        w->Check_display->press();  // the full read
    }
    QVERIFY(platform::pumpUntil([&held] { return held >= 0; }, 10000));
    if (scanOn) {
        QVERIFY(platform::pumpUntil([&core] { return !core.scanPassRunning(); }, 10000));
        platform::pumpUntil([] { return false; }, 1000);  // ten of the scan's periods
    } else {
        QVERIFY(platform::pumpUntil([&core] { return core.fullReadCount() == 2; }, 60000));
    }
    disconnect(hooks_.takeLast());
    QCOMPARE(held, 0);
    const qsizetype at = lines.indexOf(clickAt);
    QVERIFY(at >= 0);
    QCOMPARE(scanning.value(at), scanOn);
    QCOMPARE(scanning.value(at + 1), !scanOn);
    QCOMPARE(core.Timer3.isActive(), !scanOn);
    if (scanOn) {
        QCOMPARE(lines.mid(at + 1), pass.mid(clickedEntry + 1));
    } else {
        QCOMPARE(core.fullReadCount(), 2);
        QVERIFY(core.scanPassCount() > passesBefore);
    }
}

void ParamTableWindowTest::gridsAsLaidOut_data() {
    QTest::addColumn<emu::Preset>("preset");
    QTest::addColumn<int>("lastScanRow");
    QTest::newRow("21 live rows") << emu::Preset::KX4B_V2 << 22;
    QTest::newRow("24 live rows (KX5)") << emu::Preset::KX5 << 25;
}

void ParamTableWindowTest::gridsAsLaidOut() {
    QFETCH(emu::Preset, preset);
    QFETCH(int, lastScanRow);
    meter_ = test::startedMeter(preset);
    QVERIFY(meter_);
    windows().registerLoadedWindow<paramtable::ParamTableWindow>(WindowNames::ParamTable);
    QVERIFY(windows().show(WindowNames::ParamTable));
    ParamTableWindow *w = table();
    QVERIFY(w && w->isVisible());
    QVERIFY(platform::pumpUntil([&] { return w->core().scanPassCount() >= 1; }, 10000));
    QVERIFY(!w->MSFlexGrid1->text(lastScanRow, 2).isEmpty());
    // Every live scan row shows, label and value, without scrolling.
    QCOMPARE(w->MSFlexGrid1->table()->verticalScrollBar()->value(), 0);
    for (int row = 2; row <= lastScanRow; ++row) {
        QVERIFY2(cellInView(w->MSFlexGrid1, row, 1) && cellInView(w->MSFlexGrid1, row, 2),
                 qPrintable(QStringLiteral("scan row %1 out of view").arg(row)));
    }
    // No empty first row: the first row under the heading is the first entry.
    for (ui::CellGrid *grid : {w->MSFlexGrid1, w->MSFlexGrid2}) {
        QCOMPARE(grid->cellRect(2, 1).top(), grid->cellRect(0, 1).bottom() + 1);
        QVERIFY(grid->cellRect(1, 1).height() == 0 || !cellInView(grid, 1, 1));
    }
    QCOMPARE(w->MSFlexGrid2->text(2, 0), "0");
    // Values with their units show whole in both grids, at the design's row
    // height.
    QCOMPARE(w->MSFlexGrid2->table()->rowHeight(5), ui::pixelsFromTwips(240));
    QStringList misfits = columnMisfits(w, w->MSFlexGrid1, 2) + columnMisfits(w, w->MSFlexGrid2, 2);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u'\n')));
    // The whole table shows without sideways scrolling; an edit of a value
    // keeps the Index column in view.
    QTableWidget *t = w->MSFlexGrid2->table();
    QCOMPARE(t->horizontalScrollBar()->maximum(), 0);
    meter_->prompts().expectInput("1100", "Enter Value");
    clickCell(w->MSFlexGrid2, 104, 2);
    QVERIFY(meter_->sent().contains("S 102 1100"));
    QCOMPARE(w->MSFlexGrid2->text(104, 2), "1100");
    QCOMPARE(t->horizontalScrollBar()->value(), 0);
    QVERIFY(cellInView(w->MSFlexGrid2, 104, 0));
    QVERIFY(cellInView(w->MSFlexGrid2, 104, 2));
    // A click on the scan grid's value column does not scroll it sideways.
    clickCell(w->MSFlexGrid1, 5, 2);
    QCOMPARE(w->MSFlexGrid1->table()->horizontalScrollBar()->value(), 0);
    QVERIFY(cellInView(w->MSFlexGrid1, 5, 1));
}

void ParamTableWindowTest::closeAfterTheFactoryWindow() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    QPointer<FactoryWindow> factory = openFactory();
    QVERIFY(factory);
    pressPrm(factory);
    QPointer<ParamTableWindow> w = table();
    QVERIFY(w);
    factory->close();
    QVERIFY(platform::pumpUntil([&] { return factory.isNull(); }, 5000));
    // It goes on scanning; its close then changes no other window.
    const int passes = w->core().scanPassCount();
    QVERIFY(platform::pumpUntil([&] { return w->core().scanPassCount() > passes; }, 5000));
    w->close();
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 5000));
    QVERIFY(windows().loaded(WindowNames::FactoryConfigure) == nullptr);
}

void ParamTableWindowTest::unitNamesInTheMainWindow() {
    meter_ = std::make_unique<test::MeterFixture>();
    QVERIFY(meter_->isValid());
    meter_->model().setParam(22, "2");  // NM3/Hr at start-up
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(*meter_, test::MainTimer::Running);
    QVERIFY(main);
    QVERIFY(platform::pumpUntil([&] { return main->TxtFlow->text().endsWith("NM3/Hr"); }, 5000));
    shared::access().PasswordAccepted = true;
    for (int opening = 0; opening < 2; ++opening) {
        FactoryWindow *factory = openFactory();
        QVERIFY(factory);
        pressPrm(factory);
        QPointer<ParamTableWindow> w = table();
        QVERIFY(w);
        if (opening == 1) {
            // Written again at the second opening.
            QCOMPARE(shared::unitNames().flowName(2), "NM3/H");
        }
        shared::unitNames().FlowUnitNames[2] = "changed";
        w->close();
        QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 5000));
        QPointer<FactoryWindow> f = factory;
        factory->close();
        QVERIFY(platform::pumpUntil([&] { return f.isNull(); }, 5000));
        shared::unitNames().FlowUnitNames[2] = "NM3/H";
        windows().unregisterWindow(WindowNames::FactoryConfigure);
        windows().unregisterWindow(WindowNames::ParamTable);
    }
    // The main loop runs again and shows the window's names; 26 and 27 kept.
    QVERIFY(platform::pumpUntil([&] { return main->TxtFlow->text().endsWith(" NM3/H"); }, 5000));
    QCOMPARE(shared::unitNames().flowName(26), shared::UnitNameTables::startup().flowName(26));
    main->tmrCharts().setEnabled(false);
}

QTEST_MAIN(ParamTableWindowTest)
#include "tst_paramtable_window.moc"
