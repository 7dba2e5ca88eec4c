#pragma once
// A stand-in for the meter: serves the meter's ASCII line protocol on a
// pseudo-terminal. Runs inside a test process (in the caller's thread and
// event loop) or as the kx4-emulator program.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace kestiva::emu {

class MeterModel;

enum class Preset { KX4B_V2, KX4_305, KX4_302, KX5, Vr, KX4_G, KX4_S };

enum class Fault {
    None,
    NoReply,            // the meter stays silent
    LateReply,          // the reply comes after 100 ms (lateMs)
    BadChecksum,        // wrong checksum characters
    LowerCaseChecksum,  // right checksum, lower-case hex digits
    WrongVerb,          // reply starts with the other verb
    WrongNumber,        // reply echoes another parameter number
    NoSecondBlank,      // reply without the blank before the value
    OverLong,           // reply longer than 30 characters before the CR
    SplitReply,         // reply written in several pieces
    TrailingGarbage,    // characters after the checksum
    NaN,                // the value reads "NaN"
    LongReply,          // the value padded to `length` characters (a wrong or hostile device)
    SilentAfter,        // no reply from afterMs after the rule was added, for forMs (-1: for good)
};

struct FaultRule {
    Fault fault = Fault::None;
    int everyNth = 1;    // 1: every reply; n: every n-th matching reply
    int param = -1;      // -1: any parameter, else only this one
    int lateMs = 150;    // for LateReply
    int length = 65536;  // for LongReply: characters before the CR
    int afterMs = 0;     // for SilentAfter: quiet from this long after the rule was added
    int forMs = -1;      // for SilentAfter: this long (-1: until the faults are cleared)
    char verb = 0;       // 0: reads and sets alike; else only requests of this verb ('R', 'S')
};

class MeterEmulator : public QObject {
    Q_OBJECT
public:
    explicit MeterEmulator(Preset preset = Preset::KX4B_V2, QObject *parent = nullptr);
    ~MeterEmulator() override;

    // Opens a pseudo-terminal; when linkPath is given a symbolic link to the
    // slave device is made there (replacing a stale link, never a real file).
    // stop() and unplug() remove the link only while it still points at this
    // emulator's device. A request whose lineReceived handler unplugs or stops
    // the emulator is lost with the cable and never answered.
    bool start(const QString &linkPath = QString());
    void stop();
    bool isRunning() const;       // started and not stopped (also while unplugged)
    bool isPlugged() const;       // the pseudo-terminal is open
    QString devicePath() const;   // the link path if given, else the slave device
    QString slaveDevice() const;  // the present slave device ("/dev/pts/N"); empty while unplugged

    // Closes the pseudo-terminal and removes the link, then comes back (with
    // a new pseudo-terminal and the same link) after backAfterMs; a negative
    // time stays away until plugIn().
    void unplug(int backAfterMs = -1);
    void plugIn();

    MeterModel &model();

    void addFault(const FaultRule &rule);
    void clearFaults();
    void setChecksumEnabled(bool on);  // the meter's side of "checksum off"
    void setPacing(bool at9600, int turnaroundMs = 0);

    // Every line received and sent, with a timestamp ("hh:mm:ss.zzz RX|TX text");
    // CR shown as "<CR>". Also appended to the file, when one is set.
    QStringList requestLog() const;
    QStringList receivedLines() const;  // the request lines alone, without CR and checksum
    void clearLog();
    void setLogFile(const QString &path);

    // The line checksum: XOR of the character codes up to and including the
    // first CR (all of them without a CR), as two upper-case hex digits.
    static QByteArray lineChecksum(const QByteArray &bytes);
    // Fault names for the command line: "no-reply", "late-reply", "bad-checksum",
    // "lower-case-checksum", "wrong-verb", "wrong-number", "no-second-blank",
    // "over-long", "split-reply", "trailing-garbage", "nan", "long-reply",
    // "silent-after". parseFault also takes the enum's spelling in any case
    // ("NoReply") and the form NAME[:everyN[:param[:ms[:forMs]]]] (param -1 or
    // empty: any parameter); ms is lateMs for late-reply, the length for
    // long-reply and afterMs for silent-after; forMs only for silent-after.
    static QString faultName(Fault fault);
    static QStringList faultNames();
    static bool parseFault(const QString &spec, FaultRule *rule);

signals:
    void lineReceived(const QString &line);
    void replySent(const QString &reply);
    void pluggedChanged(bool plugged);  // after unplug() and after coming back

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kestiva::emu
