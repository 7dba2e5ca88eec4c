#include "verify/VerifyCommon.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "link/Link.h"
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

AnsweredRun::~AnsweredRun() {
    std::vector<AnsweredRun *> &runs = runsUnderWay();
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
}

void noteUnanswered() {
    for (AnsweredRun *run : runsUnderWay()) {
        run->unanswered_ = true;
    }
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
    if (chosen.isEmpty()) {
        if (shared::flags().FileSelectResult != 2) {
            platform::messageBox(
                QStringLiteral("Invalid or Write Protected Path Selected, Try Again"));
        }
        return;
    }
    shared::flags().VerifyLogFilename = chosen;
    const QString path = QDir::fromNativeSeparators(chosen);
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

QString readParam(int prm) {
    QString reply;
    if (!link::MeterTransaction(link::readRequest(prm, link::Digits::Three), reply)) {
        noteUnanswered();
    }
    return reply;
}

bool readLongReply(int prm, QString *reply) {
    *reply = readParam(prm);
    return reply->size() > 6;
}

double paramValue(const QString &reply, int prm) {
    return link::replyNumber(reply, link::valueColumn(prm));
}

double readValue(int prm) {
    return paramValue(readParam(prm), prm);
}

QString temperatureText(const QString &reply012, const QString &reply038) {
    return reply012.mid(4, 5) +
           (link::replyFrom(reply038, link::valueColumn(38)).left(1) == QLatin1String("1")
                ? QStringLiteral(" C")
                : QStringLiteral(" F"));
}

QString readTemperatureText() {
    const QString temperature = readParam(12);
    return temperatureText(temperature, readParam(38));
}

QString readSerial() {
    return link::replyFrom(readParam(34), link::valueColumn(34));
}

void blankIfEmpty(QString &box) {
    if (box.isEmpty()) {
        box = QStringLiteral(" ");
    }
}

QString zeroCommentsField(const QString &box) {
    return box.startsWith(u' ') ? box.mid(1) : box;
}

void takeLoggedBoxes(QString &performedBy, QString &meterTag, QString &comments, CommentsRule rule,
                     VerifyRecord &record) {
    blankIfEmpty(performedBy);
    blankIfEmpty(meterTag);
    blankIfEmpty(comments);
    record.performedBy = performedBy;
    record.tag = meterTag;
    record.comments = rule == CommentsRule::Whole ? comments : zeroCommentsField(comments);
}

bool writeRecord(VerifyRecord record, const QString &firstHeaderName) {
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
