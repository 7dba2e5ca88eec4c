#include "config/ConfigureCore.h"

#include "config/Setters.h"
#include "config/UserTables.h"
#include "config/backupfile/BackupLines.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/AlarmWord.h"
#include "shared/Formats.h"
#include "shared/MeterAccess.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

namespace kestiva::config {

namespace {

const QString kNoResponseDetected = QStringLiteral("No response detected");

const int kUnitLists[] = {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit};
const int kFreqBoxes[] = {Ctl::Text_maxfreq, Ctl::Text_maxflo, Ctl::Text_pu, Ctl::Text_up};

// The unit code a unit list shows.
shared::UnitKind unitKind(int list) {
    return list == Ctl::Combo_flo_unit    ? shared::UnitKind::Flow
           : list == Ctl::Combo_temp_unit ? shared::UnitKind::Temp
                                          : shared::UnitKind::Press;
}

// A read of prm ("R 017").
QString exchange(int prm, bool *ok = nullptr) {
    QString reply;
    const bool valid = link::MeterTransaction(link::readRequest(prm), reply);
    if (ok != nullptr) {
        *ok = valid;
    }
    return reply;
}

// A meter action with "No response detected" on an empty reply.
void runAction(int action) {
    QString reply;
    link::SendSetCommand(link::actionRequest(action), reply);
    if (reply.isEmpty()) {
        platform::messageBox(kNoResponseDetected, platform::Buttons::Ok);
    }
}

}  // namespace

ConfigureCore::ConfigureCore(ConfigView &view, QObject *parent)
    : QObject(parent),
      Timer_page_update(kPageMs, false),
      timer_msg_flash(1000, false),
      view_(view) {
    // The window's boxes: "no response" alone for a read without reply, and
    // no unit name whose code was not read back since its set.
    rules_.noReply = noResponseText();
    rules_.codeKnown = [this](shared::UnitKind kind) {
        return unitReadBacks_.known(kind).has_value();
    };
    // Each tick runs as a handler of the window, and none after its close.
    life_.connectTick(&Timer_page_update, &platform::WindowTimer::tick, [this] { pageTick(); });
    life_.connectTick(&timer_msg_flash, &platform::WindowTimer::tick, [this] { flashTick(); });
    connect(&life_, &ui::WindowLife::closing, this, &ConfigureCore::windowClosed);
}

void ConfigureCore::windowClosed() {
    // Nothing more is started; the main loop polls again.
    ConfigClosing = true;
    Timer_page_update.setEnabled(false);
    timer_msg_flash.setEnabled(false);
    shared::flags().MainPollPaused = false;
}

void ConfigureCore::show(int box, const QString &text) {
    view_.setControlText(box, text);
}

// ---- Load, activation ----

void ConfigureCore::load() {
    const ui::WindowLife::Handler running(life_);
    ConfigLoading = true;
    shared::access().AccessLevel = shared::accessLevelFromReply(exchange(17));
    const bool gated = shared::access().AccessLevel >= 2;
    for (int ctl : {Ctl::Check_kfactor_table, Ctl::Label_kfact, Ctl::Text_kfact}) {
        view_.showControl(ctl, gated);
    }
    FlashOnTime = FlashOffTime = 1000;
    view_.showControl(Ctl::lbl_wait_msg, false);
    ConfigClosing = !life_.isOpen();
    Timer_page_update.setEnabled(life_.isOpen());
    loaded_ = true;
}

void ConfigureCore::activate() {
    if (!loaded_ || firstActivationRunning_ || stopping()) {
        return;  // a nested activation waits for the first one's end; a closed window has none
    }
    if (!activated_) {
        activated_ = true;
        firstActivationRunning_ = true;
        firstActivation();
        firstActivationRunning_ = false;
    }
    ConfigLoading = false;
}

void ConfigureCore::firstActivation() {
    const ui::WindowLife::Handler running(life_);
    const BusyPointer pointer(view_);

    shared::flags().MainPollPaused = true;
    view_.showControl(Ctl::frmLevel2Password, false);
    BackupParamList = backupfile::userBackupParamList();
    const QString &entered = shared::access().EnteredPassword;
    const QString code = platform::accessCodes().defaultUserPassword;
    view_.setControlText(Ctl::lblPasswordLevel,
                         platform::codeMatches(entered, code) && entered == code
                             ? QStringLiteral("Level 1")
                             : QStringLiteral("Level 2"));
    updateProcessVariables();
    updateAlarms();
    UpdateCfgScreen();
    if (life_.isOpen()) {
        selectCode(Ctl::cmbFrequencyOutput, shared::flags().PulseOptionIndex);
    }
}

// ---- Screens ----

BoxSink ConfigureCore::boxSink(quint64 since) {
    return [this, since](int box, const QString &text) {
        if (unitsHold(since)) {
            show(box, text);
        }
    };
}

void ConfigureCore::walk(const std::vector<ReadRow> &rows, BadUnit badUnit, quint64 since) {
    walkRows(
        rows, boxSink(since), badUnit, [this](int id) { runSpecial(id); },
        [this, since] { return stopping() || !unitsHold(since); },
        [this](const ReadRow &row, const ReadOutcome &outcome) {
            if (row.box == Ctl::Text_area) {
                area_ = outcome.value;
            }
        },
        rules_);
}

void ConfigureCore::readUnitsNotKnown() {
    // A unit change halfway reads the codes itself.
    if (unitChangesRunning_ == 0 && !stopping()) {
        unitReadBacks_.readNotKnown([this] { return stopping(); });
    }
}

void ConfigureCore::UpdateCfgScreen() {
    const ui::WindowLife::Handler running(life_);
    const quint64 since = unitChanges_;
    link::Wait_ms(200);
    if (stopping()) {
        return;
    }
    link::pauseRefresh();
    readUnitsNotKnown();
    walk(settingsRows(), BadUnit::KeepBox, since);
}

void ConfigureCore::updateProcessVariables() {
    const ui::WindowLife::Handler running(life_);
    readUnitsNotKnown();
    walk(liveRows(), BadUnit::WriteEmpty, unitChanges_);
}

void ConfigureCore::UpdateFreqValues() {
    const ui::WindowLife::Handler running(life_);
    walk(freqRows(), BadUnit::WriteEmpty, unitChanges_);
}

void ConfigureCore::updateAlarms() {
    if (stopping()) {
        return;  // closed during the live values' reads
    }
    const ui::WindowLife::Handler running(life_);
    using Kind = shared::AlarmReading::Kind;
    bool ok = false;
    const QString reply = exchange(106, &ok);
    const shared::AlarmReading reading = shared::readAlarmReply(ok, reply);
    if (reading.kind == Kind::NoResponse) {
        view_.setControlText(Ctl::lblAlarms0, QStringLiteral("No response"));
        return;
    }
    for (int k = 0; k < kConfigAlarmLines; ++k) {
        view_.setControlText(Ctl::lblAlarms0 + k, QString());
    }
    if (reading.kind == Kind::NoAlarms) {
        view_.setControlText(Ctl::lblAlarms0, QStringLiteral("No alarms"));
        view_.setRed(Ctl::lblAlarms0, false);
    } else if (reading.kind == Kind::Unknown) {
        view_.setControlText(Ctl::lblAlarms0, QStringLiteral("Unknown alarm"));
    } else if (reading.kind == Kind::Word) {
        const QStringList lines =
            shared::alarmConditions(reading.word, configAlarmTexts(), kConfigAlarmLines);
        for (int k = 0; k < lines.size(); ++k) {
            view_.setControlText(Ctl::lblAlarms0 + k, lines.at(k));
            view_.setRed(Ctl::lblAlarms0 + k, true);
        }
    }
}

void ConfigureCore::selectReplyCode(int ctl, int prm, int *store) {
    const ui::ChoiceMark read = ui::ChoiceMark::now();
    bool ok = false;
    const QString reply = exchange(prm, &ok);
    // A failed read, a code that holds no number, or one older than a choice
    // of the user's that went to the meter while the read was on its way
    // leaves the list and the code stored as they were: selecting entry 0
    // would send 0 back to the meter.
    const std::optional<int> code = shared::listCode(ok, reply, prm);
    showCode(ctl, read, code, store);
}

void ConfigureCore::runSpecial(int id) {
    shared::MeterIdentity &meter = shared::meter();
    switch (id) {
        case Special::UnitLists:
            for (int list : kUnitLists) {
                if (const std::optional<int> code = unitReadBacks_.known(unitKind(list))) {
                    selectCode(list, *code);
                }
            }
            break;
        case Special::PipeId: {
            const bool inches = pipeInInches();
            BoxRecipe shown;
            shown.form = ValueForm::Pattern;
            shown.pattern = inches ? QStringLiteral("#.#####") : QStringLiteral("#.######");
            shown.unit = UnitName::PipeLength;
            if (!area_.isNumber()) {
                // No area to take it from: as the area's box says.
                show(Ctl::Text_pipe_id, boxText(shown, area_, area_.text(), rules_));
                break;
            }
            const double area = area_.number();
            if (!unitCodeInTable(UnitName::Area) || area < 0) {
                break;  // no area unit, or no root: the box stays
            }
            if (!rules_.knows(UnitName::PipeLength)) {
                // Inches or millimetres is not known: no diameter to tell.
                show(Ctl::Text_pipe_id, QString());
                break;
            }
            show(Ctl::Text_pipe_id, boxText(shown, pipeIdFromArea(area, inches), rules_));
            break;
        }
        case Special::CurveType:
            selectReplyCode(Ctl::Combo_curve_type, 216, &meter.CurveType);
            break;
        case Special::GasCurve: {
            const bool twoGasCurves = meter.CurveType == 3;
            view_.showControl(Ctl::Label_Gas_Curve_Select, twoGasCurves);
            view_.showControl(Ctl::Combo_curve_select, twoGasCurves);
            if (twoGasCurves) {
                selectReplyCode(Ctl::Combo_curve_select, 211, &meter.CurveSelect);
            }
            break;
        }
        case Special::NamurList:
            selectReplyCode(Ctl::Combo_namur, 249);
            break;
        case Special::SpanLabels: {
            const bool second = meter.CurveType == 3 && meter.CurveSelect == 1;
            const QString tail = second ? QStringLiteral(" (curve #2)") : QString();
            view_.setControlText(Ctl::Label_420_20ma_ch1, QStringLiteral("20 mA CH1") + tail);
            view_.setControlText(Ctl::Label_420_4ma_ch1, QStringLiteral("4 mA CH1") + tail);
            break;
        }
        case Special::InputList:
            selectReplyCode(Ctl::Combo_input_select, 107);
            break;
        case Special::OutputList:
            selectReplyCode(Ctl::cmbOutputSelect, 243);
            break;
        case Special::FreqValues:
            UpdateFreqValues();
            break;
        case Special::KFactor: {
            const int prm = kFactorParam(meter.MeterVersion);
            bool ok = false;
            const QString reply = prm < 0 ? QString() : exchange(prm, &ok);
            // The value with the blank before it, as it came; "---" without one.
            const int column = prm < 0 ? 1 : valueStart(prm, true);
            const link::ReplyValue read = link::ReplyValue::ofRead(ok, reply, column);
            BoxRecipe shown;
            shown.form = ValueForm::RawNumber;
            shown.suffix = QStringLiteral(" %");
            show(Ctl::Text_kfact, read.answered()
                                      ? boxText(shown, read, replyText(reply, column), rules_)
                                      : QStringLiteral("---"));
            break;
        }
        case Special::SecondTotal: {
            const bool shown = meter.CurveType == 3;
            if (view_.controlShown(Ctl::Label_total2) != shown) {
                for (int ctl :
                     {Ctl::Label_total2, Ctl::Text_total2, Ctl::Label_elp2, Ctl::Text_elp2}) {
                    view_.showControl(ctl, shown);
                }
            }
            break;
        }
        default:
            break;
    }
}

// ---- Lists ----

void ConfigureCore::selectCode(int ctl, int code) {
    showCode(ctl, ui::ChoiceMark::now(), code);
}

void ConfigureCore::showCode(int ctl, const ui::ChoiceMark &read, std::optional<int> code,
                             int *store) {
    const ui::ListCodeShown shown = view_.showListCode(ctl, read, code);
    if (ui::listTookCode(shown) && store != nullptr) {
        *store = *code;  // before the handler, whose refresh reads it
    }
    if (shown == ui::ListCodeShown::Selected) {
        listChanged(ctl, *code);
    }
}

void ConfigureCore::applyPulseOption(int option) {
    // Which of the four boxes each pulse option (or none chosen) enables.
    static const bool kEnabled[4][4] = {
        {true, true, false, false},   // 0 "Max Flow & Max Frequency"
        {false, false, true, false},  // 1 "Pulses per Unit"
        {false, false, false, true},  // 2 "Units per Pulses"
        {false, false, false, true},  // no entry chosen
    };
    const int row = option >= 0 && option < 3 ? option : 3;
    for (int i = 0; i < 4; ++i) {
        view_.enableControl(kFreqBoxes[i], kEnabled[row][i]);
    }
}

void ConfigureCore::sendListCode(int ctl, int code) {
    QString reply;
    link::SendSetCommand(
        link::setRequest(listParam(ctl), link::Digits::Plain, QString::number(code)), reply);
}

void ConfigureCore::listChanged(int ctl, int index) {
    if (stopping() || index < 0) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    switch (ctl) {
        case Ctl::cmbOutputSelect:
            if (index == 1) {
                view_.enableControl(Ctl::cmbFrequencyOutput, true);
                applyPulseOption(view_.listIndex(Ctl::cmbFrequencyOutput));
            } else {
                view_.enableControl(Ctl::cmbFrequencyOutput, false);
                for (int box : kFreqBoxes) {
                    view_.enableControl(box, false);
                }
            }
            [[fallthrough]];
        case Ctl::Combo_input_select:
            if (ConfigLoading) {
                return;
            }
            view_.enableControl(ctl, false);
            sendListCode(ctl, index);
            UpdateCfgScreen();
            view_.enableControl(ctl, true);
            return;
        case Ctl::cmbFrequencyOutput:
            applyPulseOption(index);
            return;
        case Ctl::Combo_namur:
        case Ctl::Combo_curve_select:
        case Ctl::Combo_curve_type:
            sendListCode(ctl, index);
            UpdateCfgScreen();
            return;
        case Ctl::Combo_flo_unit:
        case Ctl::Combo_temp_unit:
        case Ctl::Combo_press_unit:
            unitListChanged(ctl, index);
            return;
        default:
            return;
    }
}

void ConfigureCore::listChosen(int ctl, int index) {
    if (ConfigLoading && !stopping() && listGuardedWhileLoading(ctl)) {
        view_.putBackChoice(ctl);
        return;
    }
    listChanged(ctl, index);
}

void ConfigureCore::unitListChanged(int ctl, int code) {
    if (ConfigLoading) {
        return;
    }
    for (int list : kUnitLists) {
        view_.enableControl(list, false);
    }
    // From the set on, readings in the old unit are stale; until UpdateUnits
    // has read the codes, the names are those of before the change.
    ++unitChanges_;
    ++unitChangesRunning_;
    // Until a reading after the set, the code read before it is not the
    // meter's: the list keeps the user's pick and nothing is sent for it.
    unitReadBacks_.setting(unitKind(ctl));
    sendListCode(ctl, code);
    shared::UpdateUnits();
    --unitChangesRunning_;
    if (const std::optional<int> held = unitReadBacks_.known(unitKind(ctl))) {
        // When the meter kept its old code this changes the selection back and
        // runs the handler once more, which sends the meter's own code.
        selectCode(ctl, *held);
    } else if (!stopping()) {
        platform::messageBox(kNoResponseDetected, platform::Buttons::Ok);
    }
    link::Wait_ms(100);
    UpdateCfgScreen();
    for (int list : kUnitLists) {
        view_.enableControl(list, true);
    }
}

// ---- Setters and buttons ----

void ConfigureCore::setterClicked(int box) {
    const SetterRow *row = userSetterRow(box);
    if (row == nullptr || stopping()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    const SetterResult result = runSetter(
        *row, boxSink(unitChanges_), [this] { return stopping(); }, rules_);
    if (result.sent && row->followUp == FollowUp::FreqValues) {
        UpdateFreqValues();
    }
}

void ConfigureCore::resetTotal() {
    if (stopping()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    runAction(2);  // reset total and elapsed time, without confirmation
}

void ConfigureCore::resetCrc() {
    if (stopping()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    const platform::Answer answer = platform::messageBox(
        QStringLiteral("You are about to re-calculate and set the CRC for critical data.  OK to "
                       "proceed ?"),
        platform::Buttons::OkCancel);
    if (answer != platform::Answer::Ok) {
        return;
    }
    runAction(159);  // recalculate the CRC of critical data
}

// ---- Page timer, wait message, close ----

void ConfigureCore::pageTick() {
    // Never nested: a tick due while one runs is skipped.
    if (PageTickRunning) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    PageTickRunning = true;
    if (!ConfigLoading && !stopping()) {
        const qint64 t0 = platform::monotonicMs();
        updateProcessVariables();
        updateAlarms();
        ++pageTicks_;
        pageTickMs_ += double(platform::monotonicMs() - t0);
    }
    if (ConfigClosing) {
        Timer_page_update.setEnabled(false);
    }
    PageTickRunning = false;
}

void ConfigureCore::EnableWaitFlashMessage(int onMs, int offMs) {
    view_.showControl(Ctl::lbl_wait_msg, true);
    FlashOnTime = onMs;
    FlashOffTime = offMs;
    timer_msg_flash.setEnabled(true);
}

void ConfigureCore::DisableWaitFlashMessage() {
    timer_msg_flash.setEnabled(false);
    view_.showControl(Ctl::lbl_wait_msg, false);
    view_.setControlText(Ctl::lbl_wait_msg, QStringLiteral("Please Wait..."));
}

void ConfigureCore::flashTick() {
    if (view_.controlShown(Ctl::lbl_wait_msg)) {
        view_.showControl(Ctl::lbl_wait_msg, false);
        timer_msg_flash.setInterval(FlashOffTime);
    } else {
        view_.showControl(Ctl::lbl_wait_msg, true);
        timer_msg_flash.setInterval(FlashOnTime);
    }
}

void ConfigureCore::requestClose() {
    life_.close();
}

}  // namespace kestiva::config
