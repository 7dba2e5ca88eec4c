// The factory window's setters, lists and output test through its widgets,
// offscreen against the meter emulator: a click on a box sets it, a user's
// choice in a list sends its code while the window's own selections send
// nothing, and the "4-20 test" button runs and stops the test with its
// colours.

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <memory>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryWindow.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "shared/SharedState.h"
#include "ui/PushCheckButton.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using namespace kestiva::factory;
using ui::windows;
namespace WindowNames = ui::WindowNames;

class FactorySettersWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boxClickSetsTheValue();
    void onlyTheUsersChoiceSends();
    void outputTestButton();

private:
    std::unique_ptr<test::MeterFixture> meter_;
    QPointer<FactoryWindow> window_;
    QList<QMetaObject::Connection> hooks_;
};

void FactorySettersWindowTest::init() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    windows().registerWindow<FactoryWindow>(WindowNames::FactoryConfigure);
    QVERIFY(windows().show(WindowNames::FactoryConfigure));
    window_ = qobject_cast<FactoryWindow *>(windows().loaded(WindowNames::FactoryConfigure));
    QVERIFY(window_);
    QVERIFY(platform::pumpUntil([this] { return window_->core().loadEnded(); }, 20000));
    QVERIFY(window_->core().loadComplete());
    window_->core().Timer1.setEnabled(false);
    QVERIFY(platform::pumpUntil([this] { return !window_->core().Timer_page_Update.isEnabled(); },
                                2000));
    meter_->clearSent();
}

void FactorySettersWindowTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    if (window_) {
        window_->close();
        QVERIFY(platform::pumpUntil([this] { return window_.isNull(); }, 5000));
    }
    windows().unregisterWindow(WindowNames::FactoryConfigure);
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

void FactorySettersWindowTest::boxClickSetsTheValue() {
    meter_->prompts().expectInput("1.5", "Enter Cutoff in selected flow unit");
    QTest::mouseClick(window_->box(Ctl::Text_cutoff), Qt::LeftButton);
    QCOMPARE(meter_->sent(), (QStringList{"S 029  1.5", "R 029"}));
    QCOMPARE(window_->box(Ctl::Text_cutoff)->text(), "Cutoff= 1.5 SCFM");
}

void FactorySettersWindowTest::onlyTheUsersChoiceSends() {
    QComboBox *temp = window_->list(Ctl::Combo_temp_unit);
    QCOMPARE(temp->currentIndex(), 0);
    temp->setFocus();
    QTest::keyClick(temp, Qt::Key_Down);  // "Deg C"
    QStringList sets = test::linesStartingWith(meter_->sent(), "S ");
    QCOMPARE(sets, QStringList{"S 38 1"});
    QCOMPARE(temp->currentIndex(), 1);
    QVERIFY(temp->isEnabled());

    // The meter reports another output use: the refresh shows it and sends
    // nothing but its reads.
    QVERIFY(platform::pumpUntil([this] { return !window_->core().Timer_page_Update.isEnabled(); },
                                2000));
    meter_->model().setParam(243, "3");
    meter_->clearSent();
    window_->core().UpdateCfgScreen();
    QCOMPARE(window_->list(Ctl::Combo_output_select)->currentIndex(), 3);
    QCOMPARE(test::linesStartingWith(meter_->sent(), "R "), meter_->sent());

    // The simulation list offers nothing to choose.
    QCOMPARE(window_->list(Ctl::Combo_sim)->count(), 0);
}

void FactorySettersWindowTest::outputTestButton() {
    auto *button = qobject_cast<ui::PushCheckButton *>(window_->button(Ctl::Check_420_test));
    QVERIFY(button);
    const QString designStyle = button->styleSheet();
    QString styleInFirstHalf;
    QString captionInFirstHalf;
    hooks_ << test::afterLine(meter_->meter(), this, "S 45 5000", [&] {
        styleInFirstHalf = button->styleSheet();
        captionInFirstHalf = button->text();
        button->press();  // the second click stops the test after this cycle
    });
    meter_->prompts().expectMessage(test::Answer::Ok, "This test enter simulation mode");
    button->press();
    QCOMPARE(captionInFirstHalf, "Testing    10");
    QVERIFY2(styleInFirstHalf.contains("255, 128, 0"), qPrintable(styleInFirstHalf));
    QCOMPARE(test::linesStartingWith(meter_->sent(), "S "),
             (QStringList{"S 57 3", "S 45 5000", "S 46 200", "S 45 0", "S 46 0", "S 57 4"}));
    QCOMPARE(button->text(), "4-20 Test");
    QVERIFY(button->styleSheet().isEmpty());  // the system's button face
    QVERIFY(designStyle.contains("0, 50, 160"));
    QVERIFY(!button->isChecked());
}

QTEST_MAIN(FactorySettersWindowTest)
#include "tst_factory_setters_window.moc"
