// libFuzzer target: arbitrary bytes as a configuration backup file, read
// line by line, checked, replayed into and compared with a stand-in meter that answers or
// stays silent as the input's bytes say, with every box answered OK or
// Cancel in turn. It must never crash or hang, and no request may ever
// carry a control character before its final CR or name the login (024) or
// the action parameter (057), nor a set a value without a number (the host
// here knows no text parameter); every request is re-checked here
// independently of the module.
//
// Input layout: byte 0 steers the stand-in meter (bit 0: read-backs fail,
// bit 1: the read-back echoes another value, bit 2: boxes answer Cancel,
// bit 3: the factory window's replay policy, bit 4: read-backs answer "*");
// the rest is the file.

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "config/backupfile/BackupLines.h"
#include "config/backupfile/BackupOperations.h"
#include "platform/Prompts.h"

using namespace kestiva;
using namespace kestiva::backupfile;

namespace {

[[noreturn]] void fail(const char *what, const QString &text) {
    std::fprintf(stderr, "invariant broken: %s: [%s]\n", what, text.toLatin1().toHex().constData());
    std::abort();
}

// A request: verb, blank, digits, then anything printable, and one final CR.
void checkRequest(const QString &request, char verb) {
    if (!request.endsWith(u'\r')) {
        fail("request without its CR", request);
    }
    const QString body = request.left(request.size() - 1);
    for (const QChar ch : body) {
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) {
            fail("request with a control character", request);
        }
    }
    if (body.size() < 3 || body[0] != QLatin1Char(verb) || body[1] != u' ') {
        fail("request verb", request);
    }
    qsizetype i = 2;
    int number = 0;
    while (i < body.size() && body[i].isDigit()) {
        number = number * 10 + body[i].digitValue();
        ++i;
    }
    if (i == 2 || i > 5) {
        fail("request number", request);
    }
    if (number == 24 || number == 57 || number > 300) {
        fail("request for a refused parameter", request);
    }
}

class StandInMeter : public MeterPort {
public:
    explicit StandInMeter(unsigned flags) : flags_(flags) {}
    bool read(const QString &request, QString &reply) override {
        checkRequest(request, 'R');
        if (flags_ & 1u) {
            reply.clear();
            return false;
        }
        const char *value = (flags_ & 16u) ? " *" : (flags_ & 2u) ? " 1" : " 0";
        reply = request.left(request.size() - 1) + QLatin1String(value);
        return true;
    }
    bool set(const QString &request, QString &reply) override {
        checkRequest(request, 'S');
        if (!valueOf(request.left(request.size() - 1)).isNumber()) {
            fail("a set without a number", request);
        }
        reply = request.left(request.size() - 1);
        return true;
    }
    void wait(int ms) override {
        if (ms < 0 || ms > 1000) {
            fail("wait", QString::number(ms));
        }
    }

private:
    unsigned flags_;
};

class Boxes : public platform::PromptService {
public:
    explicit Boxes(bool cancel) : cancel_(cancel) {}
    platform::Answer message(const QString &, const QString &, platform::Buttons buttons,
                             platform::Icon) override {
        if (buttons == platform::Buttons::Ok) {
            return platform::Answer::Ok;
        }
        return cancel_ ? platform::Answer::Cancel : platform::Answer::Ok;
    }
    platform::InputAnswer input(const QString &, const QString &, const QString &, bool) override {
        return {QString(), true};
    }

private:
    bool cancel_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const unsigned flags = data[0];
    QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // Every line a reader finds: accepted ones build checked requests.
    for (const FileLine &line : readLines(file)) {
        const ReplayLine replay = checkReplayLine(line);
        if (replay.verdict == LineVerdict::Replay) {
            checkRequest(replay.setRequest, 'S');
            checkRequest(replay.readBackRequest, 'R');
        } else if (!replay.setRequest.isEmpty() || !replay.readBackRequest.isEmpty()) {
            fail("requests built for a refused line", line.text);
        }
        (void)setErrorText(line.text, line.text);
    }

    // The replay itself.
    Boxes boxes((flags & 4u) != 0);
    platform::setPromptService(&boxes);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    StandInMeter meter(flags);
    OperationHost host;
    // Either window's policy (the factory one compares within 0.01 %).
    const ReplayPolicy policy =
        (flags & 8u) != 0 ? ReplayPolicy::factoryWindow() : ReplayPolicy::userWindow();
    (void)replayLines(buffer, QStringLiteral("fuzz.txt"), policy, host, meter);

    // The compare of the same file: a compare that stopped at a line never
    // reports a match.
    buffer.seek(0);
    const CompareResult compared = compareLines(buffer, host, meter);
    const QString last = compareEndText(compared, QStringLiteral("fuzz.txt"));
    if (compared.end == CompareResult::End::LineFault &&
        (last.contains(QStringLiteral("Match")) || compared.stoppedAt < 1)) {
        fail("a stopped compare's last box", last);
    }
    platform::setPromptService(nullptr);
    return 0;
}
