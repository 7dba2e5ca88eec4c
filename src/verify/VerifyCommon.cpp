/*
 * Holds the shared helpers of the verification windows: the certificate hooks, the register of
 * procedure runs that failed exchanges mark, the progress watch, the meter reads, the log-path
 * handling and the record writing. Each AnsweredRun adds itself to a static list when it is built
 * and leaves it when destroyed, so a failed sendAction, readParam or readSerial marks every run
 * alive at that moment. The hooks are function-local statics that the setters fill and runHook
 * reads, so a certificate asked for before its setter ran shows its missing text.
 */
#include "verify/VerifyCommon.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "shared/Folders.h"
#include "shared/Formats.h"
#include "shared/SharedState.h"

namespace kestiva::verify {

namespace {

std::function<void()> &senQHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &zeroHook() {
    static std::function<void()> hook;
    return hook;
}

// Without an installed hook the user gets the missing text in a box instead of a certificate.
void runHook(const std::function<void()> &hook, const QString &missing) {
    if (hook) {
        const std::function<void()> call = hook;  // the hook may be replaced while it runs
        call();
    } else {
        platform::messageBox(missing);
    }
}

// The procedures' runs under way, outermost first.
std::vector<AnsweredRun *> &runsUnderWay() {
    static std::vector<AnsweredRun *> runs;
    return runs;
}

}  // namespace

AnsweredRun::AnsweredRun() {
    runsUnderWay().push_back(this);
}

// Erases by pointer rather than popping the back, so runs that end out of order still leave the
// right ones behind.
AnsweredRun::~AnsweredRun() {
    std::vector<AnsweredRun *> &runs = runsUnderWay();
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
}

// Outer runs are marked too: a failure during an inner run also happened during every run that
// encloses it.
void noteUnanswered() {
    for (AnsweredRun *run : runsUnderWay()) {
        run->unanswered_ = true;
    }
}

// The give-up time counts from construction until the first reading comes.
ProgressWatch::ProgressWatch(int giveUpMs)
    : giveUpMs_(giveUpMs), lastReadingAt_(platform::monotonicMs()) {}

void ProgressWatch::reading(bool running) {
    lastReadingAt_ = platform::monotonicMs();
    // Only the first reading sets the optional. A first reading with running true stores false,
    // and a later one with running false leaves it false.
    if (!overAtFirst_) {
        overAtFirst_ = !running;
    }
}

bool ProgressWatch::givenUp() const {
    // With giveUpMs 30000 and the last reading at 10000 ms, the watch gives up at 40000 ms, since
    // 30000 >= 30000.
    return platform::monotonicMs() - lastReadingAt_ >= giveUpMs_;
}

bool sendAction(int action) {
    QString reply;
    if (link::SendSetCommand(link::actionRequest(action), reply)) {
        return true;
    }
    noteUnanswered();
    return false;
}

QString loadVerifyLogFilename(const shared::settings::TextKey &key) {
    QString path = key.read();
    if (path.isEmpty()) {
        path = key.defaultValue;
    }
    shared::flags().VerifyLogFilename = path;
    return path;
}

void applyBrowsedLogFile(const QString &chosen) {
    // An empty choice keeps the previous path; the warning is skipped when FileSelectResult is 2.
    if (chosen.isEmpty()) {
        if (shared::flags().FileSelectResult != 2) {
            platform::messageBox(
                QStringLiteral("Invalid or Write Protected Path Selected, Try Again"));
        }
        return;
    }
    shared::flags().VerifyLogFilename = chosen;
    const QString path = QDir::fromNativeSeparators(chosen);
    // For "C:/logs/v.txt" the folder is "C:/logs/". For "v.txt", lastIndexOf gives -1, so the
    // folder is empty and the current directory is checked.
    const QString folder = path.left(path.lastIndexOf(u'/') + 1);
    if (platform::folderExists(folder.isEmpty() ? QStringLiteral(".") : folder)) {
        return;
    }
    if (platform::messageBox(QStringLiteral("Directory Does Dot Exist, Create a new one?"),
                             platform::Buttons::YesNo) != platform::Answer::Yes) {
        return;  // the next procedure offers it again
    }
    const int code = shared::CreateFolderPath(folder);
    if (code == shared::FolderResult::Done && chosen.size() > 2) {
        return;
    }
    platform::messageBox(QStringLiteral("Error in Creating Folder, Err =") +
                         shared::formatNumber(code, QStringLiteral("0000")));
}

link::ReplyValue readParam(int prm) {
    QString reply;
    const bool answered =
        link::MeterTransaction(link::readRequest(prm, link::Digits::Three), reply);
    // Anything that is not a number counts as a failed read for every run under way.
    const link::ReplyValue value = link::ReplyValue::ofParam(answered, reply, prm);
    if (!value.isNumber()) {
        noteUnanswered();
    }
    return value;
}

QString temperatureText(const link::ReplyValue &temperature, const link::ReplyValue &unit) {
    // Temperature "23.456" with unit "1" gives " 23.4 C"; any other unit code gives " F".
    return u' ' + temperature.text().left(4) +
           (unit.text().startsWith(u'1') ? QStringLiteral(" C") : QStringLiteral(" F"));
}

QString serialText(const QString &reply034) {
    return link::replyFrom(reply034, link::valueColumn(34));
}

std::optional<QString> readSerial() {
    QString reply;
    const bool answered = link::MeterTransaction(link::readRequest(34, link::Digits::Three), reply);
    // The serial is text: any value but the meter's marks of a value it
    // does not have or cannot give.
    const QString said = link::ReplyValue::ofParam(answered, reply, 34).text();
    if (!answered || said.isEmpty() || said == QLatin1String("*") ||
        said.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) {
        noteUnanswered();
        return std::nullopt;
    }
    return serialText(reply);
}

void blankIfEmpty(QString &box) {
    if (box.isEmpty()) {
        box = QStringLiteral(" ");
    }
}

QString zeroCommentsField(const QString &box) {
    // " abc" becomes "abc"; "abc" and "" pass unchanged.
    return box.startsWith(u' ') ? box.mid(1) : box;
}

void takeLoggedBoxes(QString &performedBy, QString &meterTag, QString &comments, CommentsRule rule,
                     VerifyRecord &record) {
    // The references reach the caller's strings, so an empty box is also left holding a blank.
    blankIfEmpty(performedBy);
    blankIfEmpty(meterTag);
    blankIfEmpty(comments);
    record.performedBy = performedBy;
    record.tag = meterTag;
    record.comments = rule == CommentsRule::Whole ? comments : zeroCommentsField(comments);
}

bool writeRecord(VerifyRecord record, const QString &firstHeaderName) {
    // The record is a copy, so stamping the date and time does not change the caller's record.
    const QDateTime now = recordClock();
    record.date = recordDate(now);
    record.time = recordTime(now);
    if (AppendVerifyLogRecord(recordLine(record), firstHeaderName)) {
        return true;
    }
    platform::messageBox(notWrittenText(shared::flags().VerifyLogFilename));
    return false;
}

void setSenQCertificateHook(std::function<void()> hook) {
    senQHook() = std::move(hook);
}

void setZeroCheckCertificateHook(std::function<void()> hook) {
    zeroHook() = std::move(hook);
}

void runSenQCertificate() {
    runHook(senQHook(), kSenQCertificateMissing);
}

void runZeroCheckCertificate() {
    runHook(zeroHook(), kZeroCertificateMissing);
}

}  // namespace kestiva::verify
