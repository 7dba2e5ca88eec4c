#include "verify/ZeroCheckCore.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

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

QString fmt(double value, const char *pattern) {
    return shared::formatNumber(value, QLatin1String(pattern));
}

}  // namespace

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

bool ZeroCheckCore::pollUntilDone(const std::function<void(int)> &show,
                                  const std::function<void()> &fourthPass) {
    int remaining = 1;
    int pass = 0;
    while (remaining > 0) {
        QString reply;
        if (readLongReply(268, &reply)) {
            remaining = link::replyInt(reply, link::valueColumn(268));
        }
        show(remaining);
        if (++pass > 3) {
            pass = 0;
            fourthPass();
        }
        if (link::exitStarted()) {
            return false;
        }
        link::ProcedureWait_ms(500);
    }
    show(remaining);
    return true;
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

    const AnsweredRun answered;
    sendAction(inBottle_ ? 176 : 173);

    double deviation = 0;
    QString kind;
    const auto show = [this, &deviation](int remaining) {
        const QString prefix =
            inBottle_ ? QStringLiteral("Out of Pipe: ") : QStringLiteral("In Situ: ");
        showReading(prefix + fmt(deviation, "0.##") + u'%', prefix + fmt(remaining, "000"));
    };
    const auto poll = [this, &deviation, &kind] {
        readParam(106);
        kind = inBottle_ ? Kind::ZeroOutPipeCheck : Kind::ZeroInPipeCheck;
        const int deviationPrm = inBottle_ ? 276 : 266;
        QString value;
        if (readLongReply(deviationPrm, &value)) {
            deviation = paramValue(value, deviationPrm);
        }
    };
    if (!pollUntilDone(show, poll) || run.aborted) {
        endZeroCheck();
        return;
    }

    // A meter that went unanswered during the check may have lost it (a
    // meter powered up afresh reports no time remaining): nothing it says
    // now vouches for a verdict. The verdict and the record's fields are
    // read only from a meter that answered throughout, and a failed read
    // among them leaves no result either.
    const auto noResult = [this] {
        showNoResult(Box::Result);
        endZeroCheck();
    };
    QString status;
    if (answered.meterWentUnanswered() || !readLongReply(247, &status)) {
        noResult();
        return;
    }
    VerifyRecord record;
    record.serial = readSerial();
    record.value = fmt(readValue(261), "0.00000");
    record.ref = fmt(readValue(kind.contains(Kind::ZeroOutPipeCheck) ? 274 : 265), "0.00000");
    record.temp = readTemperatureText();
    if (answered.meterWentUnanswered()) {
        noResult();
        return;
    }
    const bool fail = (link::replyInt(status, link::valueColumn(247)) & kZeroCheckFailBit) != 0;
    showResult(fail ? QStringLiteral("ZERO CHECK Fail") : QStringLiteral("ZERO CHECK Pass"));
    record.type = kind;
    record.verify = fmt(deviation, "0.00") + u'%';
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
        QString value;
        if (readLongReply(261, &value)) {
            zeroSignal = paramValue(value, 261);
        }
    };
    if (!pollUntilDone(show, poll)) {
        return;
    }
    // As the check's: only a meter that answered throughout vouches for the set.
    if (answered.meterWentUnanswered()) {
        showNoResult(Box::Result);
        return;
    }
    if (QString value; readLongReply(261, &value)) {
        zeroSignal = paramValue(value, 261);
    }

    // An abort with Out of Pipe selected checks In-Bottle meanwhile: the
    // record then names the out-of-pipe set and the factory baseline.
    VerifyRecord record;
    record.serial = readSerial();
    record.value = fmt(readValue(261), "0.00000");
    const bool outOfPipe = inBottle_;
    record.ref = fmt(readValue(outOfPipe ? 274 : 265), "0.00000");
    record.type = outOfPipe ? Kind::ZeroOutPipeSet : Kind::ZeroInPipeSet;
    record.temp = readTemperatureText();
    if (answered.meterWentUnanswered()) {
        showNoResult(Box::Result);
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
