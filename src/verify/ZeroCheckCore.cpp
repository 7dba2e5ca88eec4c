#include "verify/ZeroCheckCore.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <optional>

#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/Folders.h"
#include "shared/Formats.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "verify/VerifyCommon.h"

namespace kestiva::verify {

namespace {

using Box = ProcedureView::Box;

int &giveUpMs() {
    static int ms = kZeroGiveUpMs;
    return ms;
}

// Registered at start-up with the program's one reset.
const shared::StateReset giveUpReset("verify.zeroGiveUp", [] { giveUpMs() = kZeroGiveUpMs; });

QString fmt(double value, const char *pattern) {
    return shared::formatNumber(value, QLatin1String(pattern));
}

// The record's fields both zero procedures read from the meter, in this
// order: the serial, the zero signal (261), the baseline (265 or 274) and
// the temperature (012 and its unit 038). False, with nothing more read, at
// the first read that failed or once voided says the run counts no more.
bool readZeroRecord(VerifyRecord &record, int baselinePrm, const std::function<bool()> &voided) {
    const std::optional<QString> serial = readSerial();
    if (!serial || voided()) {
        return false;
    }
    record.serial = *serial;
    const std::optional<double> signal = readParam(261).toNumber();
    if (!signal || voided()) {
        return false;
    }
    record.value = fmt(*signal, "0.00000");
    const std::optional<double> baseline = readParam(baselinePrm).toNumber();
    if (!baseline || voided()) {
        return false;
    }
    record.ref = fmt(*baseline, "0.00000");
    const link::ReplyValue temperature = readParam(12);
    if (!temperature.isNumber() || voided()) {
        return false;
    }
    const link::ReplyValue unit = readParam(38);
    if (!unit.isNumber() || voided()) {
        return false;
    }
    record.temp = temperatureText(temperature, unit);
    return true;
}

}  // namespace

void setZeroGiveUpMs(int ms) {
    giveUpMs() = ms;
}

int zeroGiveUpMs() {
    return giveUpMs();
}

bool baselineAllowed(const QString &enteredPassword, bool inBottle) {
    const platform::AccessCodes codes = platform::accessCodes();
    return (platform::codeMatches(enteredPassword, codes.fieldServiceCode) && !inBottle) ||
           platform::codeMatches(enteredPassword, codes.factoryAccessCode);
}

ZeroCheckCore::ZeroCheckCore(ZeroCheckView &view, QObject *parent)
    : ProcedureCore(view, parent), view_(view) {
    boxes_.performedBy = boxes_.meterTag = boxes_.comments = QStringLiteral(" ");
}

void ZeroCheckCore::showAll() {
    showLoggedBoxes();
    view_.showMode(mode_);
    view_.showInBottle(inBottle_);
    applyGate();
    view_.showStop(!idle_);
}

void ZeroCheckCore::load() {
    showResult(QString());
    setLogFilename(loadVerifyLogFilename(shared::settings::verifyLogFileForZeroCheck()));
    applyGate();
    mode_ = ZeroMode::InSitu;
    idle_ = true;
    view_.showMode(mode_);
}

void ZeroCheckCore::applyGate() {
    view_.showBaselineOption(baselineAllowed(shared::access().EnteredPassword, inBottle_));
}

void ZeroCheckCore::selectMode(int mode) {
    mode_ = mode;
    view_.showMode(mode);
}

void ZeroCheckCore::setInBottle(bool checked) {
    inBottle_ = checked;
    view_.showInBottle(checked);
    applyGate();
}

void ZeroCheckCore::showReading(const QString &value, const QString &timeRemaining) {
    view_.showBox(Box::Value, value);
    view_.showBox(Box::TimeRemaining, timeRemaining);
}

void ZeroCheckCore::showResult(const QString &result) {
    view_.showBox(Box::Result, result);
}

void ZeroCheckCore::startOrStop() {
    const ui::WindowLife::Handler running(life_);
    switch (mode_) {
        case ZeroMode::SetBaseline:
            Set_Baseline();
            break;
        case ZeroMode::OutOfPipe:
            setInBottle(true);
            Zero_Check_Verify();
            break;
        default:
            setInBottle(false);
            Zero_Check_Verify();
            break;
    }
}

ZeroCheckCore::PollEnd ZeroCheckCore::pollUntilDone(const std::function<void(int)> &show,
                                                    const std::function<void()> &fourthPass) {
    int remaining = 1;
    int pass = 0;
    ProgressWatch progress(zeroGiveUpMs());
    while (remaining > 0) {
        if (const std::optional<int> left = readParam(268).whole()) {
            remaining = *left;
            progress.reading(remaining > 0);
        }
        show(remaining);
        if (++pass > 3) {
            pass = 0;
            fourthPass();
        }
        if (link::exitStarted()) {
            return PollEnd::ProgramEnds;
        }
        if (remaining > 0 && progress.givenUp()) {
            return PollEnd::GaveUp;
        }
        link::ProcedureWait_ms(500);
    }
    show(remaining);
    return progress.overAtFirstReading() ? PollEnd::NoneLeftAtFirstPoll : PollEnd::Done;
}

void ZeroCheckCore::endZeroCheck() {
    idle_ = true;
    view_.showStop(false);
}

void ZeroCheckCore::Zero_Check_Verify() {
    if (!idle_) {
        // Stop: the meter ends its procedure; the interrupted checks poll on
        // until it says so, and then leave no result.
        QString reply;
        link::SendSetCommand(link::actionRequest(174), reply);
        for (Run *run : checks_) {
            run->aborted = true;
        }
        endZeroCheck();
        return;
    }
    if (!shared::CheckFileFolder(shared::flags().VerifyLogFilename)) {
        return;
    }
    if (platform::messageBox(kZeroCheckPrompt, platform::Buttons::OkCancel) !=
        platform::Answer::Ok) {
        endZeroCheck();
        return;
    }
    idle_ = false;
    view_.showStop(true);
    showResult(QString());

    Run run;
    checks_.push_back(&run);
    const auto forget = qScopeGuard([this] { checks_.pop_back(); });

    // The check's own kind, from its start: what its record names, the
    // deviation it polls and the baseline it records.
    const bool outOfPipe = inBottle_;
    const int deviationPrm = outOfPipe ? 276 : 266;

    const AnsweredRun answered;
    sendAction(outOfPipe ? 176 : 173);

    std::optional<double> deviation;
    const auto show = [this, outOfPipe, &deviation](int remaining) {
        const QString prefix =
            outOfPipe ? QStringLiteral("Out of Pipe: ") : QStringLiteral("In Situ: ");
        showReading(prefix + fmt(deviation.value_or(0), "0.##") + u'%',
                    prefix + fmt(remaining, "000"));
    };
    const auto poll = [&deviation, deviationPrm] {
        readParam(106);
        if (const std::optional<double> value = readParam(deviationPrm).toNumber()) {
            deviation = value;
        }
    };
    const PollEnd end = pollUntilDone(show, poll);
    if (end == PollEnd::ProgramEnds || run.aborted) {
        endZeroCheck();
        return;
    }

    // A meter that went unanswered during the check may have lost it (a
    // meter powered up afresh reports no time remaining): nothing it says
    // now vouches for a verdict. The verdict and the record's fields are
    // read only from a meter that answered throughout, each only while the
    // run still counts: a failed read among them, or a Stop taken meanwhile,
    // ends it there, without a record (a stopped check without a word).
    // A poll that gave up had no time remaining with a number all that
    // time: it failed too.
    const auto voided = [&] { return run.aborted || answered.meterWentUnanswered(); };
    const auto endVoided = [&] {
        if (!run.aborted) {
            showNoResult(Box::Result);
        }
        endZeroCheck();
    };
    if (end == PollEnd::GaveUp || voided()) {
        endVoided();
        return;
    }
    if (end == PollEnd::NoneLeftAtFirstPoll) {
        // The meter took the action but never counted: it did not run the
        // check.
        endZeroCheck();
        showNotStarted(Box::Result);
        return;
    }
    const std::optional<int> status = readParam(247).whole();
    if (!status || voided()) {
        endVoided();
        return;
    }
    if (!deviation) {
        // A check shorter than four polls: its deviation as it ended.
        deviation = readParam(deviationPrm).toNumber();
        if (!deviation || voided()) {
            endVoided();
            return;
        }
    }
    VerifyRecord record;
    record.type = outOfPipe ? Kind::ZeroOutPipeCheck : Kind::ZeroInPipeCheck;
    if (!readZeroRecord(record, outOfPipe ? 274 : 265, voided)) {
        endVoided();
        return;
    }
    const bool fail = (*status & kZeroCheckFailBit) != 0;
    showResult(fail ? QStringLiteral("ZERO CHECK Fail") : QStringLiteral("ZERO CHECK Pass"));
    record.verify = fmt(*deviation, "0.00") + u'%';
    record.passFail = fail ? QStringLiteral("ZRO CHK FAIL ") : QStringLiteral("ZRO CHK PASS ");
    takeBoxes(CommentsRule::DropLeadingBlank, record);
    writeRecord(record, kZeroHeaderName);
    endZeroCheck();
}

void ZeroCheckCore::Set_Baseline() {
    if (!shared::CheckFileFolder(shared::flags().VerifyLogFilename)) {
        return;
    }
    setInBottle(false);
    platform::messageBox(kBaselinePrompt);
    idle_ = false;
    showResult(QString());
    const auto idleAgain = qScopeGuard([this] { idle_ = true; });

    // The zero check's abort (a Stop, or Start of a check meanwhile) stops
    // the set too: the meter sets nothing, so the run records nothing.
    Run run;
    checks_.push_back(&run);
    const auto forget = qScopeGuard([this] { checks_.pop_back(); });

    const AnsweredRun answered;
    if (!sendAction(172)) {
        platform::messageBox(kNoResponse);
        return;
    }
    double zeroSignal = 0;
    const auto show = [this, &zeroSignal](int remaining) {
        const QString prefix = QStringLiteral("Zero Check Set: ");
        showReading(prefix + fmt(zeroSignal, "0.#####") + QStringLiteral("V    "),
                    prefix + fmt(remaining, "000"));
    };
    const auto poll = [&zeroSignal] {
        readParam(106);
        if (const std::optional<double> value = readParam(261).toNumber()) {
            zeroSignal = *value;
        }
    };
    const PollEnd end = pollUntilDone(show, poll);
    if (end == PollEnd::ProgramEnds || run.aborted) {
        return;  // a stopped set ends without a word, as a stopped check
    }
    // As the check's: only a meter that answered throughout vouches for the
    // set, and a failed read of its value or of the record's fields leaves
    // no result, with nothing more read (a Stop meanwhile ends it without
    // a word); a set the meter never counted down did not run (one not
    // logged in refuses it).
    const auto voided = [&answered, &run] { return run.aborted || answered.meterWentUnanswered(); };
    const auto endVoided = [this, &run] {
        if (!run.aborted) {
            showNoResult(Box::Result);
        }
    };
    if (end == PollEnd::GaveUp || voided()) {
        showNoResult(Box::Result);
        return;
    }
    if (end == PollEnd::NoneLeftAtFirstPoll) {
        idle_ = true;
        showNotStarted(Box::Result);
        return;
    }
    const std::optional<double> setSignal = readParam(261).toNumber();
    if (!setSignal || voided()) {
        endVoided();
        return;
    }
    zeroSignal = *setSignal;

    // In-Bottle checked meanwhile: the record names the out-of-pipe set and
    // the factory baseline.
    VerifyRecord record;
    const bool outOfPipe = inBottle_;
    record.type = outOfPipe ? Kind::ZeroOutPipeSet : Kind::ZeroInPipeSet;
    if (!readZeroRecord(record, outOfPipe ? 274 : 265, voided)) {
        endVoided();
        return;
    }
    showResult(QStringLiteral("ZERO SET COMPLETED: ") + fmt(zeroSignal, "0.#####"));
    takeBoxes(CommentsRule::DropLeadingBlank, record);
    const bool appended = isPlainFile(shared::flags().VerifyLogFilename);
    record.verify = appended ? QStringLiteral("----") : QStringLiteral("-----");
    record.passFail = appended ? QStringLiteral("---------") : QStringLiteral("------");
    writeRecord(record, kZeroHeaderName);
}

}  // namespace kestiva::verify
