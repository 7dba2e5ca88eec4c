// libFuzzer target: arbitrary bytes as the meter's side of one exchange, fed
// in pieces through the link's receive handler, then through the reply wait
// (checksum check, logging) and the echo check, exactly as a transaction runs
// them. It must never crash or hang, and it must never accept a reply that
// breaks the rules; the rules are re-checked here independently of the link.
//
// Input layout:
//   byte 0   flags: bit 0 checksum off; bits 1-3 request from the table below;
//            bit 4 the request is taken from the input instead
//   [byte 1  request length (low 5 bits), then that many request bytes]  (bit 4)
//   then     pieces: a length byte (low 5 bits + 1) and that many bytes

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/Link.h"
#include "link/LinkTesting.h"

using namespace kestiva::link;

namespace {

struct KnownRequest {
    const char *text;
    char verb;
    int number;
};

const KnownRequest kRequests[8] = {
    {"R 023\r", 'R', 23},  {"S 57 2\r", 'S', 57},     {"R 000\r", 'R', 0},
    {"R 106\r", 'R', 106}, {"S 024 pw\r", 'S', 24},   {"R 042\r", 'R', 42},
    {"R 300\r", 'R', 300}, {"S 102 5.5\r", 'S', 102},
};

[[noreturn]] void fail(const char *what, const QString &text) {
    std::fprintf(stderr, "invariant broken: %s: [%s]\n", what, text.toLatin1().toHex().constData());
    std::abort();
}

std::string latin1(const QString &text) {
    return text.toLatin1().toStdString();
}

bool oracleChecksumOk(const std::string &raw) {
    if (raw.size() < 5) {
        return false;
    }
    unsigned x = 0;
    for (const char c : raw) {
        x ^= static_cast<unsigned char>(c);
        if (c == '\r') {
            break;
        }
    }
    static const char kHex[] = "0123456789ABCDEF";
    return raw[raw.size() - 2] == kHex[(x >> 4) & 0xF] && raw[raw.size() - 1] == kHex[x & 0xF];
}

// An accepted reply line: the request's verb, a blank, the number, a blank at
// column 4 to 6, at most 30 characters, no CR. A number written in plain
// digits must be the requested one.
void checkAcceptedEcho(const QString &reply, char verb, int number) {
    const std::string r = latin1(reply);
    if (r.empty() || r.size() > 30) {
        fail("accepted reply length", reply);
    }
    if (r.find('\r') != std::string::npos) {
        fail("accepted reply holds a CR", reply);
    }
    if (r[0] != verb || r.size() < 2 || r[1] != ' ') {
        fail("accepted reply verb or first blank", reply);
    }
    const std::size_t second = r.find(' ', 2);
    if (second == std::string::npos || second < 3 || second > 5) {
        fail("accepted reply second blank", reply);
    }
    const std::string field = r.substr(2, second - 2);
    if (field.find_first_not_of("0123456789") == std::string::npos) {
        if (field.size() > 9 || std::stoi(field) != number) {
            fail("accepted reply echoes another number", reply);
        }
    }
}

// A request that passes the checks cannot put a second line on the wire.
void checkValidRequest(const QString &request, double number) {
    const std::string q = latin1(request);
    if (request.size() > 30 || q.size() < 3 || q[1] != ' ' || q[0] == ' ') {
        fail("valid request form", request);
    }
    const std::size_t body = q.back() == '\r' ? q.size() - 1 : q.size();
    for (std::size_t i = 0; i < body; ++i) {
        const unsigned char c = static_cast<unsigned char>(q[i]);
        if (c < 0x20 || c > 0x7E) {
            fail("valid request holds a control character", request);
        }
    }
    if (!(number <= 300)) {
        fail("valid request number above 300", request);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    testing::clearReception();  // makes the port (never opened) and the timers
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::size_t pos = 0;
    const uint8_t flags = data[pos++];
    const bool checksumOn = (flags & 1) == 0;

    QString request;
    char verb = 0;
    double number = 0;
    bool requestValid = true;
    if (flags & 0x10) {
        const std::size_t len = pos < size ? (data[pos++] & 0x1F) : 0;
        const std::size_t take = len < size - pos ? len : size - pos;
        request = QString::fromLatin1(reinterpret_cast<const char *>(data + pos), qsizetype(take));
        pos += take;
        requestValid = RequestIsValid(request, &number);
        if (requestValid) {
            checkValidRequest(request, number);
            verb = request.toLatin1().at(0);
        }
    } else {
        const KnownRequest &known = kRequests[(flags >> 1) & 7];
        request = QString::fromLatin1(known.text);
        if (!RequestIsValid(request, &number) || number != known.number) {
            fail("table request rejected", request);
        }
        verb = known.verb;
    }

    setChecksumDisabled(!checksumOn);
    testing::clearReception();

    // The meter's side, piece by piece, as the receive notifications bring it.
    QString sent;
    while (pos < size) {
        const std::size_t len = (data[pos++] & 0x1F) + 1;
        const std::size_t take = len < size - pos ? len : size - pos;
        const QString piece =
            QString::fromLatin1(reinterpret_cast<const char *>(data + pos), qsizetype(take));
        pos += take;
        sent += piece;
        const bool complete = testing::receiveText(piece);
        const qsizetype cr = sent.indexOf(u'\r');
        const bool oracleComplete = cr >= 0 && (!checksumOn || sent.size() - cr - 1 >= 2);
        if (complete != oracleComplete) {
            fail("completion rule", sent);
        }
        if (complete) {
            // At most 30 characters of the line are kept; the CR and, with
            // checksum on, two characters complete it; the rest is dropped.
            const QString kept = sent.left(std::min<qsizetype>(cr, kMaxLineLength)) + u'\r' +
                                 sent.mid(cr + 1, checksumOn ? 2 : 0);
            const testing::Reception r = testing::reception();
            if (r.reply != kept || !r.buffer.isEmpty() || !r.complete ||
                r.dropped != std::max<qsizetype>(0, cr - kMaxLineLength)) {
                fail("complete reply not handed over", sent);
            }
            break;  // the handler drops whatever follows a complete reply
        }
    }

    // The reply wait (the time-out is not running, so it returns at once).
    const QString raw = testing::reception().reply;
    const qsizetype sentCr = sent.indexOf(u'\r');
    const QString fullRaw =
        sentCr < 0 ? sent : sent.left(sentCr + 1) + sent.mid(sentCr + 1, checksumOn ? 2 : 0);
    QString reply = QStringLiteral("untouched");
    const bool received = WaitForReply(reply);
    if (testing::reception().complete) {
        fail("reception state left set", raw);
    }
    if (!received) {
        if (reply != QStringLiteral("untouched")) {
            fail("failed wait changed the reply", raw);
        }
        return 0;
    }
    if (raw.indexOf(u'\r') < 0) {
        fail("reply accepted without CR", raw);
    }
    if (checksumOn && !oracleChecksumOk(latin1(fullRaw))) {
        fail("reply accepted with a bad checksum", raw);
    }
    if (reply != raw.left(raw.indexOf(u'\r'))) {
        fail("reply is not the line up to its CR", raw);
    }
    if (requestValid && EchoMatches(reply, QChar::fromLatin1(verb), number)) {
        checkAcceptedEcho(reply, verb, int(number));
    }
    return 0;
}
