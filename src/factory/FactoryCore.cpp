#include "factory/FactoryCore.h"

#include <QScopeGuard>
#include <algorithm>
#include <optional>

#include "config/ReadRows.h"
#include "config/Setters.h"
#include "config/UserTables.h"
#include "config/ValueText.h"
#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryLists.h"
#include "factory/FactorySetters.h"
#include "factory/FactoryTables.h"
#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

namespace kestiva::factory {

using config::BadUnit;

namespace {

QString loginRequest(const QString &code) {
    return link::setRequest(24, link::Digits::Three, code);
}

}  // namespace

FactoryCore::FactoryCore(FactoryView &view, QObject *parent)
    : QObject(parent),
      Timer1(kReadoutMs, true),
      Timer_delay(0, false),
      Timer_msg_flash(kFirstFlashMs, false),
      Timer_page_Update(kGuardMs, false),
      Timer_cal(0, false),
      view_(view) {
    rules_ = factoryWording();
    rules_.codeKnown = [this](shared::UnitKind kind) {
        return unitReadBacks_.known(kind).has_value();
    };
    connect(&life_, &ui::WindowLife::closing, this, &FactoryCore::stopTimers);
    connect(&life_, &ui::WindowLife::finished, this, &FactoryCore::closeFinished);
    // Each tick runs as a handler of the window, and none after its close.
    life_.connectTick(&Timer1, &platform::WindowTimer::tick, [this] { readoutTick(); });
    life_.connectTick(&Timer_msg_flash, &platform::WindowTimer::tick, [this] { flashTick(); });
    // The one-shot timers: a tick only turns its timer off.
    for (platform::WindowTimer *t : {&Timer_delay, &Timer_page_Update, &Timer_cal}) {
        connect(t, &platform::WindowTimer::tick, t, [t] { t->setEnabled(false); });
    }
    installOwnHandlers();
    installActions(*this);
    installSetters(*this);
}

// ---- Lifetime ----

void FactoryCore::created() {
    holdMainLoop();
}

void FactoryCore::holdMainLoop() {
    // The main loop's timer runs its ticks inside this window's waits, where
    // each would wait in turn: it stays off while the window works.
    if (!closing() && view_.mainTimerEnabled()) {
        view_.setMainTimerEnabled(false);
    }
}

void FactoryCore::closeFinished() {
    // The close's last work has returned; the window goes right after.
    if (userLoginSent_ && !link::exitStarted()) {
        view_.setMainTimerEnabled(true);
        view_.setConfigureCaption(QStringLiteral("Configure"));
    }
}

void FactoryCore::stopTimers() {
    for (platform::WindowTimer *t :
         {&Timer1, &Timer_delay, &Timer_msg_flash, &Timer_page_Update, &Timer_cal}) {
        t->setEnabled(false);
    }
}

void FactoryCore::load() {
    if (loadStarted_ || closing()) {
        return;
    }
    loadStarted_ = true;
    const ui::WindowLife::Handler running(life_);
    const auto ended = qScopeGuard([this] { loadEnded_ = true; });
    OnTime = OffTime = 1000;
    FormLoading = true;
    link::resumeRefresh();
    holdMainLoop();
    if (!waitOnDelay(kLoadWaitMs)) {
        return;
    }
    QString reply;
    link::SendSetCommand(loginRequest(platform::accessCodes().factoryAccessCode), reply);
    if (closing()) {
        return;
    }
    if (reply.isEmpty()) {
        // The window stays as it is: design texts, lists that ignore choices,
        // the readout running, the main loop stopped until the close.
        platform::messageBox(QStringLiteral("No response detected"), platform::Buttons::OkCancel);
        return;
    }
    UpdateCfgScreen();
    if (closing()) {
        return;
    }
    CfgSaveList = cfgSaveListFor(shared::meter().MeterVersion);
    applyModel();
    FormLoading = false;
    Timer1.setEnabled(true);
    link::resumeRefresh();
    loadComplete_ = true;
}

void FactoryCore::applyModel() {
    const shared::MeterIdentity &m = shared::meter();
    for (const auto &[ctl, shown] : modelControls(m.MeterVersion, m.CurveType)) {
        showControl(ctl, shown);
    }
}

void FactoryCore::closeBox() {
    if (closing()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    life_.close();  // timers off, hidden and out of the registry now; deleted once no work runs
    if (link::exitStarted()) {
        return;  // the program is ending: the window only goes
    }
    // No password is known from here on, so a route during the login below
    // opens the user configuration window rather than a second factory one.
    shared::access().EnteredPassword = QStringLiteral("-");
    QString reply;
    link::SendSetCommand(loginRequest(platform::accessCodes().defaultUserPassword), reply);
    userLoginSent_ = true;
}

// ---- Control writes ----

void FactoryCore::show(int ctl, const QString &text) {
    if (!closing()) {
        view_.setControlText(ctl, text);
    }
}

void FactoryCore::showControl(int ctl, bool shown) {
    if (!closing()) {
        view_.showControl(ctl, shown);
    }
}

void FactoryCore::enableControl(int ctl, bool enabled) {
    if (!closing()) {
        view_.enableControl(ctl, enabled);
    }
}

void FactoryCore::selectCode(int ctl, int code) {
    showCode(ctl, ui::ChoiceMark::now(), code);
}

void FactoryCore::showCode(int ctl, const ui::ChoiceMark &read, std::optional<int> code) {
    if (!closing()) {
        view_.showListCode(ctl, read, code, ui::OutsideCode::KeepList);
    }
}

void FactoryCore::setFontSize(int ctl, double points) {
    if (!closing()) {
        view_.setFontSize(ctl, points);
    }
}

void FactoryCore::setButtonFace(int ctl, Face face) {
    if (!closing()) {
        view_.setButtonFace(ctl, face);
    }
}

void FactoryCore::rowText(int ctl, const QString &text) {
    // A list row's code comes with its read (rowRead), not as a text.
    if (controlSpec(ctl).kind != ControlKind::List) {
        show(ctl, text);
    }
}

void FactoryCore::rowRead(const config::ReadRow &row, const config::ReadOutcome &outcome) {
    if (row.box == Ctl::Text_area) {
        area_ = outcome.value;  // the pipe ID is shown from it
    }
    if (isListRow(row)) {
        // A choice of the user's that went to the meter while the row's read
        // was on its way is newer than the code read: the list keeps it. A
        // read that gives no code (no reply, no number) leaves the list.
        const int prm = row.choice.takesOther() ? row.otherPrm : row.prm;
        showCode(row.box, outcome.sent, shared::listCode(outcome.ok, outcome.reply, prm));
    }
}

// ---- Readout, refresh ----

void FactoryCore::readoutTick() {
    if (link::refreshPaused() || closing()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    holdMainLoop();
    const auto cleared = qScopeGuard([] { link::resumeRefresh(); });
    config::walkRows(
        readoutRows(), [this](int ctl, const QString &text) { rowText(ctl, text); },
        BadUnit::KeepBox, [this](int id) { runSpecial(id); }, [this] { return closing(); },
        [this](const config::ReadRow &row, const config::ReadOutcome &outcome) {
            rowRead(row, outcome);
        },
        rules_);
    if (closing()) {
        return;
    }
    shared::UpdateUnits([this] { return closing(); });
    ++readoutTicks_;
}

void FactoryCore::UpdateCfgScreen() {
    if (closing()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    holdMainLoop();
    link::Wait_ms(kRefreshWaitMs);
    if (closing()) {
        return;
    }
    link::pauseRefresh();
    if (Timer_page_Update.isEnabled()) {
        return;  // a pass started within the guard's time runs; it clears the flag
    }
    Timer_page_Update.setEnabled(true);
    ++refreshPasses_;
    // A unit code not read back since its set is read again: the boxes then
    // carry the names of the code the meter holds.
    unitReadBacks_.readNotKnown([this] { return closing(); });
    config::walkRows(
        refreshRows(), [this](int ctl, const QString &text) { rowText(ctl, text); },
        BadUnit::KeepBox, [this](int id) { runSpecial(id); }, [this] { return closing(); },
        [this](const config::ReadRow &row, const config::ReadOutcome &outcome) {
            rowRead(row, outcome);
        },
        rules_);
    if (!closing()) {
        link::resumeRefresh();
    }
}

void FactoryCore::UpdateFreqValues() {
    if (closing()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    holdMainLoop();
    config::walkRows(
        freqRows(), [this](int ctl, const QString &text) { rowText(ctl, text); }, BadUnit::KeepBox,
        [this](int id) { runSpecial(id); }, [this] { return closing(); },
        [this](const config::ReadRow &row, const config::ReadOutcome &outcome) {
            rowRead(row, outcome);
        },
        rules_);
}

void FactoryCore::runSpecial(int id) {
    const auto sink = [this](int ctl, const QString &text) { rowText(ctl, text); };
    switch (id) {
        case Special::UnitLists:
            // A list whose code was not read back since its set keeps the pick.
            for (const ListRow &row : listRows()) {
                if (row.kind != ListKind::Unit) {
                    continue;
                }
                if (const std::optional<int> code = unitReadBacks_.known(row.unit)) {
                    selectCode(row.list, *code);
                }
            }
            break;
        case Special::PipeId: {
            // A flow unit code outside the tables counts as the inch way.
            const bool inches =
                !config::unitCodeInTable(config::UnitName::Area) || config::pipeInInches();
            const double area = area_.number();
            QString text = QStringLiteral("Pipe Id=");
            if (!area_.isNumber()) {
                // No area to take it from: as the area's box says.
                text = config::boxText(config::labelledBox(text), area_, area_.text(), rules_);
            } else if (area >= 0 && rules_.knows(config::UnitName::PipeLength)) {
                // A negative area has no diameter, and without the flow unit
                // code inches or millimetres is not known: the label alone.
                text += shared::formatNumber(
                            config::pipeIdFromArea(area, inches),
                            inches ? QStringLiteral("#.#####") : QStringLiteral("#.######")) +
                        (inches ? QStringLiteral(" in") : QStringLiteral(" mm"));
            }
            show(Ctl::Text_pipe_id, text);
            break;
        }
        case Special::FreqValues:
            UpdateFreqValues();
            break;
        case Special::SecondTotal: {
            // Read on the models that have it; shown only at curve type 3.
            const bool shown = shared::meter().CurveType == 3;
            const bool read = versionHasAny({"KX4 G", "KX5"});
            if (read) {
                config::readRow(
                    secondTotalRow(),
                    [&](int ctl, const QString &text) {
                        if (shown) {
                            rowText(ctl, text);
                        }
                    },
                    BadUnit::KeepBox, rules_);
            }
            if (!shown || !read) {
                show(Ctl::Text_tot2, kNoSecondTotal);
            }
            break;
        }
        case Special::KFactor: {
            const int prm = config::kFactorParam(shared::meter().MeterVersion);
            if (prm < 0) {
                show(Ctl::Text_Kfact, kNoKFactor);
            } else {
                config::readRow(kFactorRow(prm), sink, BadUnit::KeepBox, rules_);
            }
            break;
        }
        default:
            break;
    }
}

// ---- Wait message, one-shot waits ----

void FactoryCore::EnableWaitFlashMessage(int onMs, int offMs) {
    if (closing()) {
        return;
    }
    Timer_msg_flash.setEnabled(true);
    showControl(Ctl::Text_wait_msg, true);
    OnTime = onMs;
    OffTime = offMs;
}

void FactoryCore::DisableWaitFlashMessage() {
    Timer_msg_flash.setEnabled(false);
    showControl(Ctl::Text_wait_msg, false);
    show(Ctl::Text_wait_msg, QStringLiteral("Please Wait..."));
    if (!closing()) {
        view_.setFontSize(Ctl::Text_wait_msg, kWaitMessageDisabledPoints);
    }
}

void FactoryCore::flashTick() {
    if (closing()) {
        return;
    }
    if (view_.controlShown(Ctl::Text_wait_msg)) {
        view_.showControl(Ctl::Text_wait_msg, false);
        Timer_msg_flash.setInterval(OffTime);
    } else {
        view_.showControl(Ctl::Text_wait_msg, true);
        Timer_msg_flash.setInterval(OnTime);
    }
}

bool FactoryCore::oneShotWait(platform::WindowTimer &timer, int ms) {
    if (closing()) {
        return false;
    }
    const ui::WindowLife::Handler running(life_);
    holdMainLoop();
    // Setting the interval restarts a pending wait on the same timer: both
    // end at its next tick.
    timer.setInterval(std::max(1, ms));
    timer.setEnabled(true);
    platform::pumpUntil([&] { return !timer.isEnabled() || closing(); });
    return !closing();
}

bool FactoryCore::waitOnDelay(int ms) {
    return oneShotWait(Timer_delay, ms);
}

bool FactoryCore::waitOnCal(int ms) {
    return oneShotWait(Timer_cal, ms);
}

// ---- Clicks and choices ----

void FactoryCore::setClickHandler(int ctl, ClickHandler handler) {
    if (handler) {
        clicks_.insert(ctl, std::move(handler));
    } else {
        clicks_.remove(ctl);
    }
}

void FactoryCore::setChoiceHandler(int ctl, ChoiceHandler handler) {
    if (handler) {
        choices_.insert(ctl, std::move(handler));
    } else {
        choices_.remove(ctl);
    }
}

void FactoryCore::clicked(int ctl) {
    const auto it = clicks_.constFind(ctl);
    if (closing() || it == clicks_.constEnd()) {
        return;
    }
    const ClickHandler handler = *it;  // a handler may replace itself
    const ui::WindowLife::Handler running(life_);
    holdMainLoop();
    handler();
}

void FactoryCore::chosen(int ctl, int index) {
    const auto it = choices_.constFind(ctl);
    if (closing() || it == choices_.constEnd()) {
        return;
    }
    // While the window loads (and after a load that stopped) only the curve
    // type list takes a choice; the others show again what they showed.
    if (FormLoading && ctl != Ctl::Combo_curve_type) {
        view_.putBackChoice(ctl);
        return;
    }
    const ChoiceHandler handler = *it;
    const ui::WindowLife::Handler running(life_);
    holdMainLoop();
    handler(index);
}

void FactoryCore::installOwnHandlers() {
    setClickHandler(Ctl::Check_refresh, [this] { UpdateCfgScreen(); });
    setClickHandler(Ctl::Check_rs485, [this] {
        if (view_.windowPlugged(OtherWindow::SerialCom)) {
            // The readout stays paused until the next screen refresh.
            link::pauseRefresh();
            view_.showWindow(OtherWindow::SerialCom);
        }
    });
    setClickHandler(Ctl::Check_cal_table, [this] {
        openWindow(OtherWindow::CalCurve1, Ctl::Check_cal_table, QStringLiteral("Please Wait"),
                   QStringLiteral("Calibration table"));
    });
    setClickHandler(Ctl::Check_code_list,
                    [this] { openWindow(OtherWindow::ErrorList, -1, QString(), QString()); });
    // The parameter table puts "Prm" on the button when it closes.
    setClickHandler(Ctl::Check_prm, [this] {
        openWindow(OtherWindow::ParamTable, Ctl::Check_prm, QStringLiteral("Please Wait"),
                   QString());
    });
}

void FactoryCore::openWindow(OtherWindow window, int button, const QString &busyCaption,
                             const QString &doneCaption) {
    if (!view_.windowPlugged(window)) {
        return;  // not part of the program yet: the button does nothing
    }
    if (!busyCaption.isEmpty()) {
        show(button, busyCaption);
    }
    view_.showWindow(window);
    if (!doneCaption.isEmpty()) {
        show(button, doneCaption);
    }
}

}  // namespace kestiva::factory
