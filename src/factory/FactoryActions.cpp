/*
 * Sets up the factory window's actions: installActions makes one FactoryActions as a child of the
 * FactoryCore, owning the ammeter serial port, and binds each listed button control to one of its
 * members. confirm, tell and waitMs check the core's closing state, so no box or wait starts after
 * a close, and confirm checks again once its box returns. readAfterSecondBlank and noNumberText
 * turn a meter read into a value and a failed one into a message. The service state is a single
 * function-local static, cleared by the program's shared reset.
 */
#include "factory/FactoryActions.h"

#include <QFile>

#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "shared/SharedState.h"

namespace kestiva::factory {

ServiceState &serviceState() {
    static ServiceState state;
    return state;
}

namespace {

// Registered at start-up with the program's one reset.
const shared::StateReset serviceReset("factory-service", [] { serviceState() = ServiceState(); });

}  // namespace

// Only a failed transaction gives noReply; any reply goes through fromText, so a caller such as
// the current calibration can use answered() to tell no response from a reply without a number.
link::ReplyValue readAfterSecondBlank(const QString &request) {
    QString reply;
    if (!link::MeterTransaction(request, reply)) {
        return link::ReplyValue::noReply();
    }
    return link::ReplyValue::fromText(link::valueAfterSecondBlank(reply).value_or(QString()));
}

QString noNumberText(const QString &request) {
    QString shown = request;
    link::StripAtCR(shown);
    return QStringLiteral("The meter's reply to %1 holds no number").arg(shown);
}

FactoryActions::FactoryActions(FactoryCore &core)
    : QObject(&core), core_(core), ammeter_(new platform::SerialPort(this)) {
    chooseFile_ = [](const QString &proposed) {
        const platform::FileChoice choice = platform::prompts().chooseFile(proposed);
        return choice.kind == platform::FileChoice::Kind::Chosen ? choice.path : QString();
    };
    openFile_ = [](const QString &path) -> std::unique_ptr<QIODevice> {
        return std::make_unique<QFile>(path);
    };
    serviceState();  // its reset is registered from the first window on
}

FactoryActions::~FactoryActions() {
    // Closes the ammeter port if a calibration left it open.
    if (ammeter_->isOpen()) {
        ammeter_->close();
    }
}

FactoryActions *FactoryActions::of(FactoryCore &core) {
    // Null when installActions has not run for this core.
    return core.findChild<FactoryActions *>(QString(), Qt::FindDirectChildrenOnly);
}

bool FactoryActions::closing() const {
    return core_.closing();
}

bool FactoryActions::confirm(const QString &text, const QString &title) {
    if (closing()) {
        return false;
    }
    const platform::Answer answer =
        platform::messageBox(text, platform::Buttons::OkCancel, platform::Icon::None, title);
    // Checked again after the box, because the window may close while the modal box pumps events.
    return answer == platform::Answer::Ok && !closing();
}

void FactoryActions::tell(const QString &text) {
    if (!closing()) {
        platform::messageBox(text, platform::Buttons::Ok);
    }
}

bool FactoryActions::waitMs(int ms) {
    if (!closing()) {
        link::ProcedureWait_ms(ms);
    }
    return !closing();
}

void installActions(FactoryCore &core) {
    auto *a = new FactoryActions(core);
    const struct {
        int ctl;
        void (FactoryActions::*run)();
    } kButtons[] = {
        {Ctl::Check_save_cfg, &FactoryActions::SaveCfgToFile},
        {Ctl::Check_recall_cfg, &FactoryActions::RecallCfgFromFile},
        {Ctl::Check_checkCfg, &FactoryActions::CheckCfgAgainstFile},
        {Ctl::Check_reset_total, &FactoryActions::ResetTotal},
        {Ctl::Check_Set_Database_CRC, &FactoryActions::ResetDatabaseCrc},
        {Ctl::Check_clear_maxtemp, &FactoryActions::ClearMaxTemp},
        {Ctl::Check_clear_brgshtdn_cnt, &FactoryActions::ClearShutdownCount},
        {Ctl::Check_generate_crc_error, &FactoryActions::InduceCrcError},
        {Ctl::Check_bridge_control, &FactoryActions::ToggleBridge},
        {Ctl::Command_ee_init, &FactoryActions::InitializeEe},
        {Ctl::Command_sav_ee, &FactoryActions::SaveEe},
        {Ctl::Command_recall_ee, &FactoryActions::RecallEe},
        {Ctl::Check_NV_test, &FactoryActions::NV_Test},
        {Ctl::Check_set_rtd_ratio, &FactoryActions::SetRtdRatio},
        {Ctl::Check_verify_RTD_ratio, &FactoryActions::VerifyRtdRatio},
        {Ctl::Check_420cal, &FactoryActions::Calibrate_4_20mA},
    };
    for (const auto &b : kButtons) {
        // Each handler holds the pointer a; a is a child of core, so it lives as long as the core
        // whose controls call it.
        core.setClickHandler(b.ctl, [a, run = b.run] { (a->*run)(); });
    }
}

}  // namespace kestiva::factory
