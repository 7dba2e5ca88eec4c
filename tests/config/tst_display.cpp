// The display-line settings window against the meter emulator: the load's
// five reads and what they select, the user's choices (sent at once, the
// list disabled meanwhile), and the window as the user configuration
// window's "Display Setting" opens it: centred over it, on top, the opener
// disabled until the display window closes.

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QtTest>
#include <memory>

#include "ConfigTestSupport.h"
#include "UserWindowSupport.h"
#include "config/ConfigureCore.h"
#include "config/ConfigureWindow.h"
#include "config/DisplayCore.h"
#include "config/DisplayWindow.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "ui/PushCheckButton.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::config;
using ui::windows;
namespace WindowNames = ui::WindowNames;

namespace {

const QStringList kLoadReads = {"R 052", "R 053", "R 054", "R 055", "R 056"};

}  // namespace

class DisplayTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void failedReads();
    void choiceWhileLoading();
    void pickHeldDuringTheLoad_data();
    void pickHeldDuringTheLoad();
    void choices_data();
    void choices();
    void closeDuringAChoice();
    void openedByTheUserWindow_data();
    void openedByTheUserWindow();
    void userWindowGoneFirst();

private:
    DisplayWindow *openDisplay(ConfigureWindow *configure);

    std::unique_ptr<test::MeterFixture> meter_;
    std::unique_ptr<test::FormRecorder> view_;
    std::unique_ptr<DisplayCore> core_;
};

void DisplayTest::init() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    view_ = std::make_unique<test::FormRecorder>(&displayListEntries);
    core_ = std::make_unique<DisplayCore>(*view_);
    windows().registerWindow<ConfigureWindow>(WindowNames::UserConfigure);
    windows().registerWindow<DisplayWindow>(WindowNames::Display);
}

void DisplayTest::cleanup() {
    for (const QString &name : {WindowNames::Display, WindowNames::UserConfigure}) {
        windows().unregisterWindow(name);
    }
    platform::pumpUntil([] { return false; }, 50);
    core_.reset();
    view_.reset();
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

DisplayWindow *DisplayTest::openDisplay(ConfigureWindow *configure) {
    meter_->clearSent();
    configure->controlAs<ui::PushCheckButton>(config::Ctl::Check_display)->press();
    auto *d = qobject_cast<DisplayWindow *>(windows().loaded(WindowNames::Display));
    if (d == nullptr || !platform::pumpUntil([d] { return d->core().loadEnded(); }, 10000)) {
        return nullptr;
    }
    return d;
}

void DisplayTest::load_data() {
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::newRow("Temperature") << 52 << "3" << int(DisplayCtl::Combo_dsp1l1) << 3;
    QTest::newRow("Alarm") << 55 << "4" << int(DisplayCtl::Combo_dsp2l2) << 4;
    QTest::newRow("Alternate = On") << 56 << "1" << int(DisplayCtl::Combo_dsp_alt) << 1;
    QTest::newRow("only the first digit counts")
        << 52 << "12" << int(DisplayCtl::Combo_dsp1l1) << 1;
    QTest::newRow("a code the list lacks") << 53 << "7" << int(DisplayCtl::Combo_dsp1l2) << -1;
    QTest::newRow("an alternate code the list lacks")
        << 56 << "2" << int(DisplayCtl::Combo_dsp_alt) << -1;
    // A first character that is no digit is no code: the list keeps what it
    // showed (entry 2 here), never the first entry.
    QTest::newRow("a first character that is no digit")
        << 54 << "-3" << int(DisplayCtl::Combo_dsp2l1) << 2;
    QTest::newRow("no parameter (*)") << 53 << "*" << int(DisplayCtl::Combo_dsp1l2) << 2;
    QTest::newRow("NaN") << 55 << "NaN" << int(DisplayCtl::Combo_dsp2l2) << 2;
}

void DisplayTest::load() {
    QFETCH(int, prm);
    QFETCH(QString, value);
    QFETCH(int, list);
    QFETCH(int, index);
    meter_->model().setParam(prm, value);
    view_->selected[list] = list == DisplayCtl::Combo_dsp_alt ? 0 : 2;  // what it showed
    core_->load();
    QVERIFY(core_->loadEnded());
    QCOMPARE(meter_->sent(), kLoadReads);  // and no set: nothing is written back
    QCOMPARE(meter_->model().param(prm), value);
    QCOMPARE(view_->listIndex(list), index);
}

void DisplayTest::failedReads() {
    meter_->meter().addFault({emu::Fault::NoReply, 1, -1});
    for (const DisplayLine &line : displayLines()) {
        view_->selected[line.list] = 2;
    }
    core_->load();
    QVERIFY(core_->loadEnded());
    QCOMPARE(meter_->sent().size(), 4 * kLoadReads.size());
    QVERIFY(test::linesStartingWith(meter_->sent(), "S ").isEmpty());
    // No list shows a code the meter never gave ("Flow", "Alternate = Off").
    for (const DisplayLine &line : displayLines()) {
        QCOMPARE(view_->listIndex(line.list), 2);
    }
}

// A choice made while the load reads sends nothing, and the list does not
// keep it: it shows what the load put there.
void DisplayTest::choiceWhileLoading() {
    meter_->model().setParam(52, "3");
    const auto chooser = test::onLine(meter_->meter(), this, "R 053", [this] {
        view_->choose(DisplayCtl::Combo_dsp1l1, 4);
        core_->listChosen(DisplayCtl::Combo_dsp1l1, 4);
    });
    core_->load();
    disconnect(chooser);
    QCOMPARE(meter_->sent(), kLoadReads);
    QCOMPARE(meter_->model().param(52), "3");
    QCOMPARE(view_->listIndex(DisplayCtl::Combo_dsp1l1), 3);
}

void DisplayTest::pickHeldDuringTheLoad_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("during");   // the load's read whose wait the pick comes in
    QTest::addColumn<QString>("request");  // the pick's set once the load has ended
    QTest::newRow("Alarm on display 1 line 1, during the third read")
        << int(DisplayCtl::Combo_dsp1l1) << 4 << "R 054"
        << "S 52 4";
    QTest::newRow("Total on display 2 line 1, during the last read")
        << int(DisplayCtl::Combo_dsp2l1) << 1 << "R 056"
        << "S 54 1";
}

// The window as the user configuration window opens it, the meter holding
// Temperature on every line. The user picks an entry of a list the load has
// filled while the load waits for the meter: the pick is held and runs
// between the load's reads, where it sends nothing, and the list shows the
// meter's setting again, not the pick the meter never got.
void DisplayTest::pickHeldDuringTheLoad() {
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, during);
    QFETCH(QString, request);
    for (const DisplayLine &line : displayLines()) {
        meter_->model().setParam(line.prm, line.list == DisplayCtl::Combo_dsp_alt ? "1" : "3");
    }
    ConfigureWindow *configure = test::openUserWindow(*meter_);
    QVERIFY(configure);
    QPointer<QComboBox> picked;
    int heldThen = -1;
    const auto chooser = test::onLine(meter_->meter(), this, during, [&] {
        auto *d = qobject_cast<DisplayWindow *>(windows().loaded(WindowNames::Display));
        QVERIFY(d);
        picked = d->list(list);
        picked->setCurrentIndex(index);
        emit picked->activated(index);  // as the user chooses it
        heldThen = ui::UserActionGate::heldCount();
    });
    DisplayWindow *d = openDisplay(configure);
    disconnect(chooser);
    QVERIFY(d);
    QVERIFY(picked);
    QCOMPARE(heldThen, 1);
    platform::pumpUntil([] { return false; }, 500);
    QVERIFY(test::linesStartingWith(meter_->sent(), "S ").isEmpty());
    QCOMPARE(meter_->model().param(displayLines().at(size_t(list)).prm), "3");
    QCOMPARE(picked->currentText(), "Temperature");
    QCOMPARE(d->list(DisplayCtl::Combo_dsp_alt)->currentText(), "Alternate = On");
    // Once the load has ended a pick goes out.
    meter_->clearSent();
    picked->setCurrentIndex(index);
    emit picked->activated(index);
    QCOMPARE(meter_->sent(), QStringList{request});
    QCOMPARE(picked->currentIndex(), index);
    d->close();
}

void DisplayTest::choices_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("request");
    QTest::newRow("Alarm on display 2 line 2") << int(DisplayCtl::Combo_dsp2l2) << 4 << "S 55 4";
    QTest::newRow("Alternate = Off") << int(DisplayCtl::Combo_dsp_alt) << 0 << "S 56 0";
    QTest::newRow("Alternate = On") << int(DisplayCtl::Combo_dsp_alt) << 1 << "S 56 1";
    QTest::newRow("Elapsed Time on display 1 line 1")
        << int(DisplayCtl::Combo_dsp1l1) << 2 << "S 52 2";
}

void DisplayTest::choices() {
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, request);
    core_->load();
    meter_->clearSent();
    bool enabledDuringSend = true;
    const auto probe = test::onLine(meter_->meter(), this, request,
                                    [&, list] { enabledDuringSend = view_->controlEnabled(list); });
    view_->choose(list, index);
    core_->listChosen(list, index);
    disconnect(probe);
    QCOMPARE(meter_->sent(), QStringList{request});  // nothing read back
    QVERIFY(!enabledDuringSend);
    QVERIFY(view_->controlEnabled(list));
    QCOMPARE(view_->listIndex(list), index);
    const int prm = displayLines().at(size_t(list)).prm;
    QCOMPARE(meter_->model().param(prm), QString::number(index));
}

void DisplayTest::closeDuringAChoice() {
    core_->load();
    const auto closer = test::onLine(meter_->meter(), this, "S 55 4", [this] { core_->close(); });
    view_->choose(DisplayCtl::Combo_dsp2l2, 4);
    core_->listChosen(DisplayCtl::Combo_dsp2l2, 4);
    disconnect(closer);
    QVERIFY(!view_->controlEnabled(DisplayCtl::Combo_dsp2l2));  // not touched after the close
    meter_->clearSent();
    core_->listChosen(DisplayCtl::Combo_dsp1l1, 1);
    QVERIFY(meter_->sent().isEmpty());
}

void DisplayTest::openedByTheUserWindow_data() {
    QTest::addColumn<bool>("silent");
    QTest::newRow("the meter answers") << false;
    QTest::newRow("the display reads fail") << true;
}

void DisplayTest::openedByTheUserWindow() {
    QFETCH(bool, silent);
    meter_->model().setParam(55, "4");
    ConfigureWindow *configure = test::openUserWindow(*meter_);
    QVERIFY(configure);
    if (silent) {
        for (const DisplayLine &line : displayLines()) {
            meter_->meter().addFault({emu::Fault::NoReply, 1, line.prm});
        }
    }
    DisplayWindow *d = openDisplay(configure);
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), "Display");
    QCOMPARE(d->size(), QSize(283, 179));
    QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(d->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(d->isVisible());
    QVERIFY(!configure->isEnabled());
    QVERIFY(qAbs(d->frameGeometry().center().x() - configure->frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(d->frameGeometry().center().y() - configure->frameGeometry().center().y()) <= 2);
    // Unread, a list shows no entry, not the first.
    QCOMPARE(d->list(DisplayCtl::Combo_dsp2l2)->currentIndex(), silent ? -1 : 4);
    QCOMPARE(d->list(DisplayCtl::Combo_dsp_alt)->currentIndex(), silent ? -1 : 0);
    QVERIFY(platform::pumpUntil([d] { return QApplication::activeWindow() == d; }, 2000));
    QVERIFY(test::linesStartingWith(meter_->sent(), "S ").isEmpty());

    // A user's choice through the list.
    meter_->meter().clearFaults();
    meter_->clearSent();
    QComboBox *alt = d->list(DisplayCtl::Combo_dsp_alt);
    alt->setCurrentIndex(1);
    emit alt->activated(1);
    QVERIFY(test::linesStartingWith(meter_->sent(), "S ") == QStringList{"S 56 1"});

    // The close gives the user window back.
    QPointer<DisplayWindow> display(d);
    d->close();
    QVERIFY(configure->isEnabled());
    QVERIFY(platform::pumpUntil([&] { return display.isNull(); }, 2000));
    // A new opening reads the settings again.
    d = openDisplay(configure);
    QVERIFY(d);
    QVERIFY(meter_->sent().contains("R 052"));
    d->close();
}

void DisplayTest::userWindowGoneFirst() {
    ConfigureWindow *configure = test::openUserWindow(*meter_);
    QVERIFY(configure);
    DisplayWindow *d = openDisplay(configure);
    QVERIFY(d);
    QPointer<ConfigureWindow> opener(configure);
    configure->close();  // from code: it goes at once
    QVERIFY(platform::pumpUntil([&] { return opener.isNull(); }, 5000));
    QPointer<DisplayWindow> display(d);
    d->close();
    QVERIFY(platform::pumpUntil([&] { return display.isNull(); }, 2000));
    QVERIFY(windows().loaded(WindowNames::UserConfigure) == nullptr);
}

QTEST_MAIN(DisplayTest)
#include "tst_display.moc"
