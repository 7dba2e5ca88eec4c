// The factory window itself, offscreen against the meter emulator: its
// controls by name, the lists' design texts, routing code 8 with the main
// window's timer off from the window's making to its close, a second route,
// a route right after the close, the program's end, the buttons that open
// windows, clicks and choices, the wait message, a close while a refresh
// runs, and the box of a recall that ends before the file's end, through the
// program's own boxes and file window.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryWindow.h"
#include "filewindow/FileSelectWindow.h"
#include "link/Link.h"
#include "mainwindow/MainWindow.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "shared/Captions.h"
#include "shared/SharedState.h"
#include "support/FileAccess.h"
#include "support/MainWindowStarter.h"
#include "support/QtBoxes.h"
#include "support/Waits.h"
#include "ui/PushCheckButton.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::factory;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

const QString kFactoryLogin = "S 024 " + test::MeterFixture::kFactoryCode;

// A list's entry chosen as the user chooses it.
void pick(QComboBox *list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}
const QString kUserLogin = "S 024 " + test::MeterFixture::kUserPassword;

// A window of another part of the program, as a button would show it.
void plugIn(const QString &name) {
    windows().registerFactory(name, [name] {
        auto *w = new QWidget;
        w->setObjectName(name);
        w->resize(200, 100);
        return w;
    });
}

// One user click on a button (an ordinary one or a check box drawn as one).
void press(FactoryWindow *w, int ctl) {
    if (auto *b = qobject_cast<ui::PushCheckButton *>(w->button(ctl))) {
        b->press();
    } else {
        w->button(ctl)->click();
    }
}

// Backup lines the meter takes back: "R 25 0" and so on, for count
// parameters from first.
QByteArray goodLines(int first, int count) {
    QByteArray lines;
    for (int p = first; p < first + count; ++p) {
        lines += "R " + QByteArray::number(p) + " 0\r\n";
    }
    return lines;
}

}  // namespace

class FactoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls();
    void listsShowTheirDesignText();
    void route8StopsTheMainLoop();
    void secondRouteAndRouteAfterClose();
    void programEndSendsNoLogin();
    void buttonsOpenWindows();
    void clicksAndChoices();
    void waitMessage();
    void closeWhileRefreshing();
    void pickHeldBehindTheReadoutThroughARefresh();
    void secondPickWhileTheFirstGoesOut();
    void pickDuringTheRefreshsReadOfItsList();
    void pickPutBackWhileTheWindowLoads();
    void recallEndsWithItsBox_data();
    void recallEndsWithItsBox();

private:
    FactoryWindow *openWindow();

    std::unique_ptr<test::MeterFixture> meter_;
    QList<QMetaObject::Connection> hooks_;
};

void FactoryWindowTest::init() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    windows().registerWindow<FactoryWindow>(WindowNames::FactoryConfigure);
}

void FactoryWindowTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    for (const QString &name :
         {WindowNames::FactoryConfigure, WindowNames::SerialCom, WindowNames::CalCurve1,
          WindowNames::ErrorList, WindowNames::ParamTable}) {
        windows().unregisterWindow(name);
    }
    platform::pumpUntil([] { return false; }, 50);
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

FactoryWindow *FactoryWindowTest::openWindow() {
    meter_->clearSent();
    if (!windows().show(WindowNames::FactoryConfigure)) {
        return nullptr;
    }
    auto *w = qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    if (w == nullptr || !platform::pumpUntil([w] { return w->core().loadEnded(); }, 20000)) {
        return nullptr;
    }
    return w;
}

void FactoryWindowTest::controls() {
    // Made, not shown: widgets only, nothing sent.
    FactoryWindow w;
    w.core().Timer1.setEnabled(false);
    QCOMPARE(w.objectName(), "Form_Configure_2");
    QCOMPARE(w.windowTitle(), shared::productVersionCaption() + " Configure");
    QCOMPARE(w.size(), QSize(784, 664));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    for (const ControlSpec &spec : controlSpecs()) {
        QWidget *c = w.findChild<QWidget *>(spec.name);
        QVERIFY2(c != nullptr && c == w.control(spec.ctl), qPrintable(spec.name));
        QVERIFY2(c->isVisibleTo(c->parentWidget()) == !spec.hidden, qPrintable(spec.name));
        if (spec.frame >= 0) {
            QCOMPARE(c->parentWidget(), w.control(spec.frame));
        }
        switch (spec.kind) {
            case ControlKind::Box:
            case ControlKind::InfoBox:
                QVERIFY2(w.box(spec.ctl) != nullptr, qPrintable(spec.name));
                QCOMPARE(w.box(spec.ctl)->isReadOnly(), spec.kind == ControlKind::InfoBox);
                QCOMPARE(w.box(spec.ctl)->text(), spec.text);
                break;
            case ControlKind::List:
                QVERIFY2(w.list(spec.ctl) != nullptr, qPrintable(spec.name));
                QVERIFY(!w.list(spec.ctl)->isEditable());
                QCOMPARE(w.list(spec.ctl)->currentIndex(), -1);
                QCOMPARE(w.list(spec.ctl)->placeholderText(), spec.text);
                QCOMPARE(w.listCount(spec.ctl), int(listItems(spec.ctl).size()));
                break;
            case ControlKind::Button:
                QVERIFY2(qobject_cast<ui::PushCheckButton *>(c) != nullptr, qPrintable(spec.name));
                QCOMPARE(w.button(spec.ctl)->text(), spec.text);
                break;
            case ControlKind::Command:
                QVERIFY2(qobject_cast<ui::PushCheckButton *>(c) == nullptr && w.button(spec.ctl),
                         qPrintable(spec.name));
                break;
            default:
                break;
        }
    }
    // What other parts of the program find by name.
    auto *prm = w.findChild<QAbstractButton *>("Check_prm");
    QVERIFY(prm != nullptr);
    QCOMPARE(prm->text(), "Prm Menu");
    // Every named control of the design is there; the lists hold the codes.
    QCOMPARE(int(controlSpecs().size()), int(Ctl::Count));
    QCOMPARE(w.listCount(Ctl::Combo_flo_unit), 25);
    QCOMPARE(w.listCount(Ctl::Combo_output_select), 6);
    QCOMPARE(w.listCount(Ctl::Combo_sim), 0);
    QCOMPARE(w.controlText(Ctl::Combo_sim), "Sim=Disabled");
    QCOMPARE(w.controlText(Ctl::Text_wait_msg), "PLEASE WAIT..Setting KX4 flow simulation...\r\n");
    QCOMPARE(w.fontSize(Ctl::Text_wait_msg), 9.75);
    // A button shown inside the hidden SEN-Q frame still cannot be seen.
    w.show();
    w.showControl(Ctl::Check_set_rtd_ratio, true);
    QVERIFY(w.controlShown(Ctl::Check_set_rtd_ratio));
    QVERIFY(!w.control(Ctl::Check_set_rtd_ratio)->isVisible());
    QVERIFY(w.control(Ctl::Check_refresh)->isVisible());
    w.core().closeBox();  // the window's own close steps, so nothing stays open
    QVERIFY(test::linesStartingWith(meter_->sent(), kFactoryLogin).isEmpty());
}

void FactoryWindowTest::listsShowTheirDesignText() {
    // Qt draws the placeholder of a list that is not editable while no entry
    // is selected: the design text shows until the refresh selects one.
    FactoryWindow w;
    w.core().Timer1.setEnabled(false);
    w.show();
    QComboBox *list = w.list(Ctl::Combo_flo_unit);
    const QImage withDesignText = list->grab().toImage();
    list->setPlaceholderText(QString());
    const QImage without = list->grab().toImage();
    QVERIFY(withDesignText != without);
    w.core().closeBox();
}

void FactoryWindowTest::route8StopsTheMainLoop() {
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(*meter_, test::MainTimer::Running);
    QVERIFY(main);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    shared::access().PasswordAccepted = true;
    QVERIFY(platform::pumpUntil([&] { return meter_->sent().contains("R 106"); }, 3000));
    // Each line the meter gets, with the main timer's state at that moment.
    QList<std::pair<QString, bool>> lines;
    hooks_ << connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this,
                      [&](const QString &line) {
                          lines << std::pair{line, main->tmrCharts().isEnabled()};
                      });
    main->Check_cfg->press();
    QPointer<FactoryWindow> w =
        qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!main->tmrCharts().isEnabled());  // off from the window's making
    QVERIFY(platform::pumpUntil([&] { return w->core().loadEnded(); }, 20000));
    QVERIFY(w->core().loadComplete());
    QCOMPARE(lines.value(0).first, kFactoryLogin);
    QCOMPARE(w->controlText(Ctl::Text_main_version), "KX4B V2.10");
    // The readout runs; the main loop does not.
    const int ticks = w->core().readoutTickCount();
    QVERIFY(platform::pumpUntil([&] { return w->core().readoutTickCount() > ticks; }, 3000));
    main->Check_cfg->setText("Please Wait");
    w->close();
    QVERIFY(w.isNull() || w->isHidden());
    QVERIFY(windows().loaded(WindowNames::FactoryConfigure) == nullptr);
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 3000));
    QVERIFY(main->tmrCharts().isEnabled());
    QCOMPARE(main->Check_cfg->text(), "Configure");
    QCOMPARE(shared::access().EnteredPassword, "-");
    // Up to the user login: no main-loop request, and the main timer off at
    // every request.
    int login = -1;
    for (int k = 0; k < lines.size(); ++k) {
        QVERIFY2(!lines[k].second, qPrintable(lines[k].first));
        QVERIFY2(lines[k].first != "R 106", qPrintable(QString::number(k)));
        if (lines[k].first == kUserLogin) {
            login = k;
            break;
        }
    }
    QVERIFY(login > 0);
    // Afterwards the main loop reads the alarm word again.
    QVERIFY(platform::pumpUntil(
        [&] {
            for (qsizetype k = login; k < lines.size(); ++k) {
                if (lines[k].first == "R 106") {
                    return true;
                }
            }
            return false;
        },
        3000));
    main->tmrCharts().setEnabled(false);
}

void FactoryWindowTest::secondRouteAndRouteAfterClose() {
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(*meter_, test::MainTimer::Off);
    QVERIFY(main);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    shared::access().PasswordAccepted = true;
    main->Check_cfg->press();
    QPointer<FactoryWindow> first =
        qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    QVERIFY(first);
    QVERIFY(platform::pumpUntil([&] { return first->core().loadEnded(); }, 20000));
    // A second route only brings it to the front.
    meter_->clearSent();
    main->Check_cfg->press();
    QCOMPARE(windows().loaded(WindowNames::FactoryConfigure), first.data());
    platform::pumpUntil([] { return false; }, 300);
    QVERIFY(!meter_->sent().contains(kFactoryLogin));

    // Closed, and routed again at once: a fresh window and its own login.
    first->close();
    QVERIFY(main->tmrCharts().isEnabled());
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    meter_->clearSent();
    main->Check_cfg->press();
    QPointer<FactoryWindow> second =
        qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(!main->tmrCharts().isEnabled());  // the new window stopped it again
    QVERIFY(
        platform::pumpUntil([&] { return first.isNull() && second->core().loadEnded(); }, 20000));
    QVERIFY(second->core().loadComplete());
    QCOMPARE(meter_->sent().value(0), kFactoryLogin);
    second->close();
    QVERIFY(platform::pumpUntil([&] { return second.isNull(); }, 3000));
    QVERIFY(main->tmrCharts().isEnabled());
    main->tmrCharts().setEnabled(false);
}

void FactoryWindowTest::programEndSendsNoLogin() {
    int ends = 0;
    std::unique_ptr<mainwindow::MainWindow> main =
        test::startMainWindow(*meter_, test::MainTimer::Running, &ends);
    QVERIFY(main);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    shared::access().PasswordAccepted = true;
    main->Check_cfg->press();
    QPointer<FactoryWindow> w =
        qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    QVERIFY(w);
    QVERIFY(platform::pumpUntil([&] { return w->core().loadEnded(); }, 20000));
    meter_->clearSent();
    main->close();  // the exit sequence; it closes no window
    QCOMPARE(ends, 1);
    QVERIFY(w);
    const QStringList exitLines = meter_->sent();
    QVERIFY(!exitLines.contains(kUserLogin));
    // What closes the window afterwards sends nothing.
    w->close();
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 3000));
    QCOMPARE(meter_->sent(), exitLines);
    QVERIFY(!main->tmrCharts().isEnabled());
}

void FactoryWindowTest::buttonsOpenWindows() {
    FactoryWindow *w = openWindow();
    QVERIFY(w);
    w->core().Timer1.setEnabled(false);
    // Windows not plugged in: the buttons do nothing.
    press(w, Ctl::Check_rs485);
    press(w, Ctl::Check_cal_table);
    press(w, Ctl::Check_code_list);
    press(w, Ctl::Check_prm);
    QVERIFY(!link::refreshPaused());
    QCOMPARE(w->controlText(Ctl::Check_cal_table), "Calibration Table");
    QCOMPARE(w->controlText(Ctl::Check_prm), "Prm Menu");

    for (const QString &name : {WindowNames::SerialCom, WindowNames::CalCurve1,
                                WindowNames::ErrorList, WindowNames::ParamTable}) {
        plugIn(name);
    }
    // "Serial Comms" pauses the readout until the next screen refresh.
    press(w, Ctl::Check_rs485);
    QVERIFY(windows().loaded(WindowNames::SerialCom)->isVisible());
    QVERIFY(link::refreshPaused());
    meter_->clearSent();
    w->core().readoutTick();
    QVERIFY(meter_->sent().isEmpty());
    QVERIFY(platform::pumpUntil([&] { return !w->core().Timer_page_Update.isEnabled(); }, 2000));
    press(w, Ctl::Check_refresh);
    QVERIFY(!link::refreshPaused());
    w->core().readoutTick();
    QVERIFY(meter_->sent().contains("R 013"));

    press(w, Ctl::Check_cal_table);
    QVERIFY(windows().loaded(WindowNames::CalCurve1)->isVisible());
    QCOMPARE(w->controlText(Ctl::Check_cal_table), "Calibration table");
    press(w, Ctl::Check_code_list);
    QVERIFY(windows().loaded(WindowNames::ErrorList)->isVisible());
    press(w, Ctl::Check_prm);
    QVERIFY(windows().loaded(WindowNames::ParamTable)->isVisible());
    QCOMPARE(w->controlText(Ctl::Check_prm), "Please Wait");
    // The action buttons run their procedures: "Reset Total" at once, a
    // memory action after its confirmation.
    meter_->clearSent();
    press(w, Ctl::Check_reset_total);
    QCOMPARE(meter_->sent(), QStringList{"S 57 2"});
    meter_->prompts().expectMessage(platform::Answer::Cancel, "ALL PRESENT DATA WILL BE LOST");
    press(w, Ctl::Command_ee_init);
    QCOMPARE(meter_->sent(), QStringList{"S 57 2"});
}

void FactoryWindowTest::clicksAndChoices() {
    FactoryWindow *w = openWindow();
    QVERIFY(w);
    w->core().Timer1.setEnabled(false);
    QList<int> ran;
    for (int ctl : {Ctl::Text_cutoff, Ctl::Text_csv}) {
        w->core().setClickHandler(ctl, [&ran, ctl] { ran << ctl; });
    }
    w->core().setChoiceHandler(Ctl::Combo_dsp1l1, [&ran](int index) { ran << 1000 + index; });
    // A setting box runs its handler on the click's release; a box of the
    // readout has no click action.
    QTest::mouseClick(w->box(Ctl::Text_cutoff), Qt::LeftButton);
    QTest::mouseClick(w->box(Ctl::Text_csv), Qt::LeftButton);
    QCOMPARE(ran, QList<int>{Ctl::Text_cutoff});
    w->enableControl(Ctl::Text_cutoff, false);
    QTest::mouseClick(w->box(Ctl::Text_cutoff), Qt::LeftButton);
    QCOMPARE(ran.size(), 1);
    // The program's selection is no choice; the user's is.
    ran.clear();
    QCOMPARE(w->listIndex(Ctl::Combo_dsp1l1), 0);
    w->setListIndex(Ctl::Combo_dsp1l1, 2);
    QVERIFY(ran.isEmpty());
    w->list(Ctl::Combo_dsp1l1)->setFocus();
    QTest::keyClick(w->list(Ctl::Combo_dsp1l1), Qt::Key_Down);
    QCOMPARE(ran, QList<int>{1003});
}

void FactoryWindowTest::waitMessage() {
    FactoryWindow w;
    FactoryCore &core = w.core();
    core.Timer1.setEnabled(false);
    QCOMPARE(core.Timer_msg_flash.interval(), 500);
    QVERIFY(!core.Timer_msg_flash.isEnabled());
    const QString design = w.controlText(Ctl::Text_wait_msg);
    core.EnableWaitFlashMessage(300, 100);
    QVERIFY(w.controlShown(Ctl::Text_wait_msg));
    QCOMPARE(w.controlText(Ctl::Text_wait_msg), design);  // text and font as they are
    QCOMPARE(w.fontSize(Ctl::Text_wait_msg), 9.75);
    test::Stopwatch t;
    t.start();
    QVERIFY(platform::pumpUntil([&] { return !w.controlShown(Ctl::Text_wait_msg); }, 2000));
    QVERIFY2(t.elapsed() >= 490, qPrintable(QString::number(t.elapsed())));  // the first 500 ms
    QCOMPARE(core.Timer_msg_flash.interval(), 100);  // hidden for the off time
    QVERIFY(platform::pumpUntil([&] { return w.controlShown(Ctl::Text_wait_msg); }, 1000));
    QCOMPARE(core.Timer_msg_flash.interval(), 300);  // shown for the on time
    core.DisableWaitFlashMessage();
    QVERIFY(!w.controlShown(Ctl::Text_wait_msg));
    QVERIFY(!core.Timer_msg_flash.isEnabled());
    QCOMPARE(w.controlText(Ctl::Text_wait_msg), "Please Wait...");
    QCOMPARE(w.fontSize(Ctl::Text_wait_msg), 18.0);
    // The next blink starts with the interval the last tick set.
    core.EnableWaitFlashMessage(3000, 1000);
    QCOMPARE(core.Timer_msg_flash.interval(), 300);
    QCOMPARE(w.controlText(Ctl::Text_wait_msg), "Please Wait...");
    core.closeBox();
}

void FactoryWindowTest::closeWhileRefreshing() {
    QPointer<FactoryWindow> w = openWindow();
    QVERIFY(w);
    w->core().Timer1.setEnabled(false);
    QVERIFY(platform::pumpUntil([&] { return !w->core().Timer_page_Update.isEnabled(); }, 2000));
    bool hidden = false;
    bool released = false;
    bool working = false;
    hooks_ << test::afterLine(meter_->meter(), this, "R 040", [&] {
        w->close();
        hidden = w->isHidden();
        released = windows().loaded(WindowNames::FactoryConfigure) == nullptr;
        working = w->core().life().runningHandlers() > 0;
    });
    w->setControlText(Ctl::Text_density, "before");
    meter_->clearSent();
    test::fromEventLoop([&] { press(w, Ctl::Check_refresh); });  // the close comes inside the pass
    QVERIFY(hidden);
    QVERIFY(released);
    QVERIFY(working);
    QVERIFY(w);  // deleted once back in the event loop
    QCOMPARE(w->controlText(Ctl::Text_density), "before");
    QVERIFY(platform::pumpUntil([&] { return w.isNull(); }, 3000));
    const QStringList sent = meter_->sent();
    QCOMPARE(sent.mid(sent.indexOf("R 040") + 1), QStringList{kUserLogin});
}

QTEST_MAIN(FactoryWindowTest)
#include "tst_factory_window.moc"

// The user presses Refresh; in its opening pause the live readout ticks,
// and during one of its reads the user picks "SCFH" in the flow unit list:
// the pick is held until the tick has returned, and by then the refresh goes
// on at once, showing the unit codes in their lists. The flow unit list
// keeps the user's pick (its choice goes next, not the old unit); the pick
// then goes to the meter once, and the list shows the unit the meter holds.
void FactoryWindowTest::pickHeldBehindTheReadoutThroughARefresh() {
    FactoryWindow *w = openWindow();
    QVERIFY(w);
    FactoryCore &core = w->core();
    QVERIFY(core.loadComplete());
    core.Timer1.setEnabled(false);  // the readout ticks when the test says
    QVERIFY(platform::pumpUntil([&] { return !core.Timer_page_Update.isEnabled(); }, 2000));
    QComboBox *flow = w->list(Ctl::Combo_flo_unit);
    QCOMPARE(flow->currentIndex(), 0);
    bool heldInTheTick = false;
    int shownAtTheRefreshsRead = -2;
    hooks_ << test::afterLine(meter_->meter(), this, "R 117", [&] {
        pick(flow, 1);
        heldInTheTick = ui::UserActionGate::holdsFor(flow);
    });
    hooks_ << test::afterLine(meter_->meter(), this, "R 052",
                              [&] { shownAtTheRefreshsRead = flow->currentIndex(); });
    platform::ClockTimer::singleShot(50, &core, [&core] { emit core.Timer1.tick(); });
    meter_->meter().addFault({emu::Fault::LateReply, 1, -1, 60});  // the readout outlasts the pause
    meter_->clearSent();
    press(w, Ctl::Check_refresh);
    QVERIFY(platform::pumpUntil(
        [&] { return ui::UserActionGate::heldCount() == 0 && flow->isEnabled(); }, 10000));
    platform::pumpUntil([] { return false; }, 1000);  // the pick's work to its end
    QVERIFY(heldInTheTick);
    QCOMPARE(shownAtTheRefreshsRead, 1);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S 22 "), QStringList{"S 22 1"});
    QCOMPARE(meter_->model().param(22), "1");
    QCOMPARE(flow->currentIndex(), 1);
    w->close();
}

// During the live readout the user picks "dsp1l1=Alarm" and then
// "dsp1l1=Elapsed Time" in the first display line list: both picks are held
// until the readout's tick has returned. The first goes to the meter with
// the list off, so that the second is dropped: the list shows the first
// pick, which the meter got (no refresh follows a display line's choice).
void FactoryWindowTest::secondPickWhileTheFirstGoesOut() {
    FactoryWindow *w = openWindow();
    QVERIFY(w);
    FactoryCore &core = w->core();
    QVERIFY(core.loadComplete());
    QComboBox *line = w->list(Ctl::Combo_dsp1l1);
    QCOMPARE(line->currentIndex(), 0);
    int heldThen = -1;
    hooks_ << test::afterLine(meter_->meter(), this, "R 117", [&] {
        for (int index : {4, 2}) {
            pick(line, index);
        }
        heldThen = ui::UserActionGate::heldCount();
    });
    meter_->clearSent();
    QVERIFY(platform::pumpUntil([&] { return heldThen >= 0; }, 5000));
    QVERIFY(platform::pumpUntil(
        [&] { return ui::UserActionGate::heldCount() == 0 && line->isEnabled(); }, 5000));
    platform::pumpUntil([] { return false; }, 500);
    QCOMPARE(heldThen, 2);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S 5"), QStringList{"S 52 4"});
    QCOMPARE(meter_->model().param(52), "4");
    QCOMPARE(line->currentText(), "dsp1l1=Alarm");
    w->close();
}

// The user picks a display line while the refresh reads its code: the pick
// goes to the meter once that read has returned, before the refresh looks at
// its reply, which is then older than the pick and never shown over it.
void FactoryWindowTest::pickDuringTheRefreshsReadOfItsList() {
    FactoryWindow *w = openWindow();
    QVERIFY(w);
    FactoryCore &core = w->core();
    QVERIFY(core.loadComplete());
    QComboBox *line = w->list(Ctl::Combo_dsp1l1);
    QCOMPARE(line->currentIndex(), 0);
    hooks_ << test::onLine(meter_->meter(), this, "R 052", [&] { pick(line, 4); });
    platform::pumpUntil([] { return false; }, FactoryCore::kGuardMs);  // the load's refresh guard
    meter_->clearSent();
    const int passes = core.refreshPassCount();
    core.UpdateCfgScreen();
    QCOMPARE(core.refreshPassCount(), passes + 1);
    platform::pumpUntil([] { return false; }, 500);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S 5"), QStringList{"S 52 4"});
    QCOMPARE(meter_->model().param(52), "4");
    QCOMPARE(line->currentText(), "dsp1l1=Alarm");
    w->close();
}

// The user picks a display line while the load's refresh reads its code:
// the pick is held, and runs once that read has returned, while the window
// still loads, where the list does not take it and nothing is sent. The
// pick went nowhere, so the code read is the meter's: the list shows it.
void FactoryWindowTest::pickPutBackWhileTheWindowLoads() {
    meter_->model().setParam(52, "3");
    QPointer<QComboBox> line;
    int heldThen = -1;
    hooks_ << test::onLine(meter_->meter(), this, "R 052", [&] {
        auto *w = qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
        QVERIFY(w && w->core().FormLoading);
        line = w->list(Ctl::Combo_dsp1l1);
        pick(line, 4);
        heldThen = ui::UserActionGate::heldCount();
    });
    FactoryWindow *w = openWindow();
    QVERIFY(w);
    QVERIFY(w->core().loadComplete());
    QVERIFY(line);
    platform::pumpUntil([] { return false; }, 500);
    QCOMPARE(heldThen, 1);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S 5"), QStringList());
    QCOMPARE(meter_->model().param(52), "3");
    QCOMPARE(line->currentText(), "dsp1l1=Temperature");
    w->close();
}

void FactoryWindowTest::recallEndsWithItsBox_data() {
    const QByteArray good = goodLines(25, 5);  // "R 25 0" to "R 29 0"
    const QByteArray after = goodLines(30, 6);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("failAt");  // -1: the file reads to its end
    QTest::addColumn<QString>("why");
    QTest::newRow("a refused line after good ones")
        << good + "R 024 F4CT0RY\r\n" + after << qint64(-1)
        << "Line 6 names parameter 24 (the meter login), which is never taken from a file.";
    QTest::newRow("a line too long after good ones")
        << good + "R 22 " + QByteArray(100000, '1') + "\r\n" + after << qint64(-1)
        << "Line 6 is longer than 4096 characters.";
    QTest::newRow("a read failure after good lines")
        << good + after << qint64(good.size()) << "Line 6 could not be read (Input/output error).";
    QTest::newRow("a read failure inside a line")
        << good + after << qint64(good.size() + 3)
        << "Line 6 could not be read (Input/output error).";
}

// A recall that ends before the file's end, for any reason but the user's
// own: through the program's own file window and boxes, with the window
// shown, the file's lines up to there are replayed, nothing after, and its
// one box stands over the window: the line, why, and that it and the lines
// after it were not replayed. The end steps run: the window refreshed, the
// readout on again.
void FactoryWindowTest::recallEndsWithItsBox() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, failAt);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cfg.txt"));
    QVERIFY(test::writeFile(path, bytes));
    QPointer<FactoryWindow> w = openWindow();
    QVERIFY(w);
    if (failAt >= 0) {
        FactoryActions::of(w->core())->setFileOpener([bytes, failAt](const QString &) {
            return std::make_unique<test::FailingFile>(bytes, failAt);
        });
    }
    test::QtBoxes boxes;
    meter_->clearSent();
    // The file window, once it shows: the path typed, then a click on OK.
    QTimer chooser;
    chooser.setInterval(5);
    connect(&chooser, &QTimer::timeout, this, [&chooser, &path] {
        filewindow::FileSelectWindow &files = filewindow::fileSelectWindow();
        if (files.isVisible()) {
            chooser.stop();
            files.textFilename->setEditText(path);
            QTest::mouseClick(files.Check_Ok, Qt::LeftButton);
        }
    });
    chooser.start();
    QTest::mouseClick(w->button(Ctl::Check_recall_cfg), Qt::LeftButton);
    QVERIFY(platform::pumpUntil([&] { return boxes.boxes.size() >= 2; }, 20000));
    QCOMPARE(boxes.texts().value(0), "Recall configuration from " + path +
                                         " ?  ** Current calibration data will be lost **");
    QCOMPARE(boxes.texts().value(1), "Error detected with reading the file\n" + why +
                                         " It and the lines after it were not replayed.");
    const test::QtBoxes::Box &box = boxes.boxes.at(1);
    QCOMPARE(box.window.data(), static_cast<QWidget *>(w.data()));
    QVERIFY(box.centred);
    QVERIFY(platform::pumpUntil([] { return !link::refreshPaused(); }, 20000));
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "),
             (QStringList{"S 25 0", "S 26 0", "S 27 0", "S 28 0", "S 29 0"}));
    QVERIFY(meter_->sent().contains("R 052"));  // the screen refresh after it
    QVERIFY(!w->controlShown(Ctl::Textfile));
    QCOMPARE(boxes.boxes.size(), 2);
    w->core().closeBox();
}
