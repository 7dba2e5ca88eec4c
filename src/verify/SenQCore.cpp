#include "verify/SenQCore.h"

#include <QScopeGuard>
#include <cmath>
#include <optional>

#include "link/Link.h"
#include "platform/Numbers.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/Folders.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"
#include "verify/VerifyCommon.h"

namespace kestiva::verify {

namespace {

using Box = ProcedureView::Box;

int &giveUpMs() {
    static int ms = kSenQGiveUpMs;
    return ms;
}

// Registered at start-up with the program's one reset.
const shared::StateReset giveUpReset("verify.senQGiveUp", [] { giveUpMs() = kSenQGiveUpMs; });

QString percentText(double value, const QString &pattern) {
    return shared::formatNumber(value, pattern) + u'%';
}

}  // namespace

void setSenQGiveUpMs(int ms) {
    giveUpMs() = ms;
}

int senQGiveUpMs() {
    return giveUpMs();
}

bool senQPasses(double deviation) {
    return std::fabs(deviation) < 5;
}

SenQCore::SenQCore(SenQView &view, QObject *parent) : ProcedureCore(view, parent), view_(view) {}

void SenQCore::showAll() {
    showLoggedBoxes();
    view_.testTypeList().selectQuietly(testType_);
    view_.showSetButtons(false, false);
    view_.showVerifyButtons(true, false);
}

void SenQCore::load() {
    view_.showSetButtons(platform::codeMatches(shared::access().EnteredPassword,
                                               platform::accessCodes().factoryAccessCode),
                         false);
    setLogFilename(loadVerifyLogFilename(shared::settings::verifyLogFileForSenQ()));

    const ui::ChoiceMark read = ui::ChoiceMark::now();
    const link::Reply reply = link::transaction(link::readRequest(248));
    const std::optional<int> code = shared::listCode(reply.ok, reply.text, 248);
    if (ui::listShowsCode(
            ui::showListCode(view_.testTypeList(), read, code, ui::OutsideCode::KeepList))) {
        chooseTestType(*code);  // the selection sends it back, as a click would
    }
}

void SenQCore::chooseTestType(int index) {
    const ui::WindowLife::Handler running(life_);
    testType_ = index;
    view_.testTypeList().selectQuietly(index);
    QString reply;
    link::SendSetCommand(link::setRequest(248, link::Digits::Three, QString::number(index)), reply);
}

void SenQCore::setVerifyRunning(bool running) {
    view_.showVerifyButtons(!running, running);
}

void SenQCore::setSetRunning(bool running) {
    view_.showSetButtons(!running, running);
}

void SenQCore::showValue(const QString &text) {
    view_.showBox(Box::Value, text);
}

SenQCore::WaitEnd SenQCore::waitWhileBusy(int valueParam, double &value,
                                          const std::function<void()> &show) {
    int status = kSenQBusyBit;
    int pass = 0;
    ProgressWatch progress(giveUpMs());
    while ((status & kSenQBusyBit) != 0) {
        show();
        if (++pass > 10) {
            pass = 0;
            // A status word or value that holds no number is a failed read:
            // the wait goes on with what it had (and the run is marked).
            if (const std::optional<int> word = readParam(106).whole()) {
                status = *word;
                progress.reading((status & kSenQBusyBit) != 0);
            }
            if (const std::optional<double> read = readParam(valueParam).toNumber()) {
                value = *read;
            }
            if ((status & kSenQBusyBit) != 0 && progress.givenUp()) {
                return WaitEnd::GaveUp;
            }
        }
        if (link::exitStarted()) {
            return WaitEnd::ProgramEnds;  // no request goes out any more
        }
        link::ProcedureWait_ms(500);
    }
    // The first status word comes some five seconds after the action: a
    // meter that runs the action is busy for minutes.
    return progress.overAtFirstReading() ? WaitEnd::NotStarted : WaitEnd::Done;
}

void SenQCore::SEN_Q_Verify() {
    const ui::WindowLife::Handler running(life_);
    if (!shared::CheckFileFolder(shared::flags().VerifyLogFilename)) {
        return;
    }
    const auto idleAgain = qScopeGuard([this] { setVerifyRunning(false); });
    if (platform::messageBox(kSenQProceedText, platform::Buttons::YesNo) != platform::Answer::Yes) {
        return;
    }
    const AnsweredRun answered;
    if (!sendAction(161)) {
        platform::messageBox(kNoResponse);
        return;
    }
    setVerifyRunning(true);
    view_.showBox(Box::Result, QString());  // an earlier run's verdict is not this one's
    double deviation = 0;
    const auto show = [this, &deviation] {
        showValue(percentText(deviation, QStringLiteral("0.##")));
    };
    const WaitEnd end = waitWhileBusy(239, deviation, show);
    if (end == WaitEnd::ProgramEnds) {
        return;
    }
    // A meter that went unanswered during the verify cannot vouch for it:
    // its deviation is not read again, nor judged. A wait that gave up had
    // no status word with a number for all that time: it failed too. A
    // meter idle at the first status word did not run the verify: the
    // deviation it holds is an earlier one's.
    if (end == WaitEnd::GaveUp || answered.meterWentUnanswered()) {
        showNoResult(Box::Result);
        return;
    }
    if (end == WaitEnd::NotStarted) {
        setVerifyRunning(false);
        showNotStarted(Box::Result);
        return;
    }
    if (const std::optional<double> last = readParam(239).toNumber()) {
        deviation = *last;
        show();
    }
    if (answered.meterWentUnanswered()) {
        showNoResult(Box::Result);
        return;
    }
    recordVerify(deviation, answered);
}

void SenQCore::recordVerify(double deviation, const AnsweredRun &answered) {
    VerifyRecord record;
    const std::optional<QString> serial = readSerial();
    const std::optional<double> reference =
        serial && !answered.meterWentUnanswered() ? readParam(232).toNumber() : std::nullopt;
    if (!reference || answered.meterWentUnanswered()) {
        showNoResult(Box::Result);
        return;
    }
    record.serial = *serial;
    record.ref = shared::formatNumber(*reference, QStringLiteral("0.00"));
    const bool pass = senQPasses(deviation);
    view_.showBox(Box::Result, pass ? kSenQPassText : kSenQFailText);
    takeBoxes(CommentsRule::Whole, record);
    record.type = Kind::SenQCheck;
    record.value = QStringLiteral("-----");
    record.verify = percentText(deviation, QStringLiteral("0.00"));
    record.passFail = pass ? QStringLiteral("SEN-Q CHK PASS") : QStringLiteral("SEN-Q CHK FAIL");
    record.temp = QStringLiteral("-----");
    writeRecord(record, kSenQHeaderName);
}

void SenQCore::SEN_Q_Set() {
    const ui::WindowLife::Handler running(life_);
    const auto idleAgain = qScopeGuard([this] { setSetRunning(false); });
    if (platform::messageBox(kSenQProceedText, platform::Buttons::YesNo) != platform::Answer::Yes) {
        return;
    }
    const AnsweredRun answered;
    if (!sendAction(160)) {
        platform::messageBox(kNoResponse);
        return;
    }
    setSetRunning(true);
    double reference = 0;
    const auto show = [this, &reference](const QString &label) {
        showValue(label + shared::formatNumber(reference, QStringLiteral("0.##")));
    };
    const WaitEnd end =
        waitWhileBusy(232, reference, [&show] { show(QStringLiteral("SEN-Q  Set: ")); });
    if (end == WaitEnd::ProgramEnds) {
        return;
    }
    // The value the set leaves, unless the meter went unanswered meanwhile
    // or gave the wait no status word with a number: then it cannot vouch
    // for the set, and the value box says so. A meter idle at the first
    // status word did not run the set: the value it holds is an earlier one.
    if (end == WaitEnd::GaveUp || answered.meterWentUnanswered()) {
        showNoResult(Box::Value);
    } else if (end == WaitEnd::NotStarted) {
        setSetRunning(false);
        showNotStarted(Box::Value);
    } else {
        show(QStringLiteral("SEN-Q Set: "));
    }
}

}  // namespace kestiva::verify
