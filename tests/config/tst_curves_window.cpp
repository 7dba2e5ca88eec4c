// The calibration curve windows offscreen against the meter emulator: the
// user window's "Calibration Table" opens curve 1 (loaded before it shows),
// the curve buttons open curves 2 and 3 once however often they are clicked,
// clicks on the grid (a cell, the heading) and on the boxes, and the close
// box while an edit waits for the meter.

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "ConfigTestSupport.h"
#include "CurveTestSupport.h"
#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "config/curves/CurveWindow.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "support/Waits.h"
#include "ui/CellGrid.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::config;
using test::Answer;
using ui::windows;
namespace WindowNames = ui::WindowNames;

class CurvesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calibrationTableOpensCurveOne();
    void curveWindowOpensOnce();
    void gridClicks_data();
    void gridClicks();
    void boxClicks();
    void closeWhileAnEditWaits();

private:
    CurveWindow *curve(int n) const {
        return qobject_cast<CurveWindow *>(windows().loaded(CurveWindow::nameOf(n)));
    }
    CurveWindow *openCurveOne();
    void onLine(const QString &line, std::function<void()> action) {
        auto done = std::make_shared<bool>(false);
        hooks_ << connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this,
                          [line, done, action = std::move(action)](const QString &got) {
                              if (!*done && got == line) {
                                  *done = true;
                                  action();
                              }
                          });
    }
    static void click(QWidget *widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    static void clickCell(ui::CellGrid *grid, int row, int column) {
        const QPoint centre = grid->cellRect(row, column).center();
        QWidget *target = grid->childAt(centre);
        QVERIFY(target != nullptr);
        click(target, target->mapFrom(grid, centre));
    }

    std::unique_ptr<test::MeterFixture> meter_;
    QList<QMetaObject::Connection> hooks_;
};

void CurvesWindowTest::init() {
    meter_ = test::curveMeter();
    QVERIFY(meter_);
    for (int curve = 1; curve <= 3; ++curve) {
        windows().registerLoadedWindow<CurveWindow>(CurveWindow::nameOf(curve), curve);
    }
}

void CurvesWindowTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    for (const QString &name : {WindowNames::UserConfigure, WindowNames::CalCurve1,
                                WindowNames::CalCurve2, WindowNames::CalCurve3}) {
        windows().unregisterWindow(name);
    }
    platform::pumpUntil([] { return false; }, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

CurveWindow *CurvesWindowTest::openCurveOne() {
    if (!windows().show(WindowNames::CalCurve1)) {
        return nullptr;
    }
    CurveWindow *w = curve(1);
    return w != nullptr && QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

// At access level 2 the button shows curve 1, loaded first: its caption,
// size and border, every point read, PauseRefresh left set. A second click
// only brings it to the front.
void CurvesWindowTest::calibrationTableOpensCurveOne() {
    meter_->model().setAccessLevel(emu::kLevelFieldService);
    windows().registerWindow<ConfigureWindow>(WindowNames::UserConfigure);
    QVERIFY(windows().show(WindowNames::UserConfigure));
    auto *config = qobject_cast<ConfigureWindow *>(windows().loaded(WindowNames::UserConfigure));
    QVERIFY(config);
    QVERIFY(platform::pumpUntil(
        [config] { return config->core().loaded() && !config->core().ConfigLoading; }, 20000));
    QVERIFY(!config->control(config::Ctl::Check_kfactor_table)->isHidden());
    config->core().Timer_page_update.setEnabled(false);
    platform::pumpUntil([config] { return !config->core().PageTickRunning; }, 3000);
    link::resumeRefresh();
    meter_->clearSent();

    bool shownDuringLoad = false;
    onLine("R 080", [this, &shownDuringLoad] {
        shownDuringLoad = curve(1) != nullptr && curve(1)->isVisible();
    });
    config->controlAs<ui::PushCheckButton>(config::Ctl::Check_kfactor_table)->press();
    CurveWindow *w = curve(1);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!shownDuringLoad);
    QCOMPARE(w->windowTitle(), shared::VersionCaption() + " Calibration Data Curve #1");
    QCOMPARE(w->size(), QSize(451, 422));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->MSFlexGrid1->text(0, 1), "  FLOW in [m/hr]");
    QCOMPARE(w->MSFlexGrid1->text(20, 1),
             CurveCore::pointText(20, 1, emu::MeterModel::curveFlow(1, 20), false));
    QVERIFY(!w->Check_Curve2->isHidden());
    QVERIFY(!w->Check_Curve3->isHidden());
    QCOMPARE(w->Text_temp->text(), " 20");
    QCOMPARE(w->Text_kfact->text(), " 100");
    QVERIFY(link::refreshPaused());
    QCOMPARE(meter_->sent().count("R 060"), 1);

    config->controlAs<ui::PushCheckButton>(config::Ctl::Check_kfactor_table)->press();
    QCOMPARE(curve(1), w);
    platform::pumpUntil([] { return false; }, 100);
    QCOMPARE(meter_->sent().count("R 060"), 1);
}

// "Curve #2" clicked again during curve 2's load, and once more afterwards:
// one window, its points read once, shown only after its load.
void CurvesWindowTest::curveWindowOpensOnce() {
    CurveWindow *one = openCurveOne();
    QVERIFY(one);
    meter_->clearSent();
    bool shownDuringLoad = true;
    QString captionDuringLoad;
    onLine("R 150", [&] {
        shownDuringLoad = curve(2) != nullptr && curve(2)->isVisible();
        captionDuringLoad = one->Check_Curve2->text();
        one->Check_Curve2->press();
    });
    one->Check_Curve2->press();
    CurveWindow *two = curve(2);
    QVERIFY(two);
    QVERIFY(two->isVisible());
    QVERIFY(!shownDuringLoad);
    QCOMPARE(captionDuringLoad, "Please Wait");
    QCOMPARE(one->Check_Curve2->text(), "Curve #2");
    QCOMPARE(meter_->sent().count("R 128"), 1);
    QCOMPARE(meter_->sent().count("R 216"), 1);
    QCOMPARE(two->windowTitle(), shared::VersionCaption() + " Calibration Data Curve #2");
    QCOMPARE(two->size(), QSize(372, 422));

    one->Check_Curve2->press();
    QCOMPARE(curve(2), two);
    QCOMPARE(meter_->sent().count("R 128"), 1);

    one->Check_Curve3->press();
    QVERIFY(curve(3));
    QVERIFY(curve(3)->isVisible());
    QCOMPARE(meter_->sent().count("R 168"), 1);
    QCOMPARE(one->Check_Curve3->text(), "Curve #3");
}

void CurvesWindowTest::gridClicks_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("prompt");  // empty: nothing asked
    QTest::newRow("row 1, column 0") << 1 << 0 << "Enter volt value:";
    QTest::newRow("row 20, column 1") << 20 << 1 << "Enter flow value:";
    QTest::newRow("the heading") << 0 << 1 << QString();
}

// A click on a cell edits it; a click on the heading is no cell.
void CurvesWindowTest::gridClicks() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, prompt);
    CurveWindow *w = openCurveOne();
    QVERIFY(w);
    meter_->clearSent();
    if (!prompt.isEmpty()) {
        meter_->prompts().expectInput("2.5", prompt);
    }
    clickCell(w->MSFlexGrid1, row, column);
    if (prompt.isEmpty()) {
        QVERIFY(meter_->prompts().requests.isEmpty());
        QVERIFY(meter_->sent().isEmpty());
        return;
    }
    const int param = 58 + 2 * row + column;
    QCOMPARE(meter_->sent(), (QStringList{QString("S %1 2.5").arg(param, 3, 10, QChar(u'0')),
                                          QString("R %1").arg(param, 3, 10, QChar(u'0'))}));
    QCOMPARE(w->MSFlexGrid1->text(row, column), CurveCore::pointText(row, column, 2.5, true));
}

// The reference temperature and K factor boxes edit on a click.
void CurvesWindowTest::boxClicks() {
    CurveWindow *w = openCurveOne();
    QVERIFY(w);
    meter_->prompts().expectInputCancel("Reference Temperature in Deg C");
    click(w->Text_temp, w->Text_temp->rect().center());
    meter_->prompts().expectInput("1.5", "K factor");
    meter_->clearSent();
    click(w->Text_kfact, w->Text_kfact->rect().center());
    QCOMPARE(meter_->sent(), (QStringList{"S 231  1.5", "R 231"}));
    QCOMPARE(w->Text_kfact->text(), " 1.5");
    QCOMPARE(w->Text_temp->objectName(), "Text_temp1_C");
    QVERIFY(w->Text_temp->alignment() & Qt::AlignHCenter);
}

// The close box while an edit's set waits: the window hides and leaves the
// registry at once, the edit reads nothing back and touches nothing, and the
// window is deleted once the edit has returned. The next opening loads anew.
void CurvesWindowTest::closeWhileAnEditWaits() {
    QPointer<CurveWindow> w = openCurveOne();
    QVERIFY(w);
    const QString before = w->MSFlexGrid1->text(1, 0);
    meter_->clearSent();
    meter_->prompts().expectInput("1.25");
    bool goneFromRegistry = false;
    bool hidden = false;
    onLine("S 060 1.25", [&] {
        w->close();
        hidden = !w->isVisible();
        goneFromRegistry = windows().loaded(WindowNames::CalCurve1) == nullptr;
    });
    clickCell(w->MSFlexGrid1, 1, 0);
    QVERIFY(hidden);
    QVERIFY(goneFromRegistry);
    QVERIFY(!meter_->sent().contains("R 060"));
    if (w) {
        QCOMPARE(w->MSFlexGrid1->text(1, 0), before);
    }
    QVERIFY(
        test::waitFor([&] { return w.isNull(); }, 3000));  // once control is back in the event loop

    meter_->clearSent();
    CurveWindow *fresh = openCurveOne();
    QVERIFY(fresh);
    QCOMPARE(meter_->sent().count("R 060"), 1);
}

QTEST_MAIN(CurvesWindowTest)
#include "tst_curves_window.moc"
