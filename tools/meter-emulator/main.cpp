// kx4-emulator: serves an emulated meter on a pseudo-terminal until SIGTERM or
// SIGINT; SIGUSR1 pulls the meter's USB cable and plugs it in again later.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include "platform/Clock.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "MeterEmulator.h"
#include "MeterModel.h"

using kestiva::emu::AccessCodes;
using kestiva::emu::FaultRule;
using kestiva::emu::MeterEmulator;
using kestiva::emu::MeterModel;
using kestiva::emu::Preset;

namespace {

// The self-pipe: onSignal writes the signal number into index 1, and a QSocketNotifier on index 0
// handles it later in the event loop. Both ends stay -1 until pipe() succeeds.
int signalPipe[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe, errno left as the interrupted code had it.
void onSignal(int sig) {
    // write may change errno, so it is saved and restored for the interrupted code.
    const int savedErrno = errno;
    const unsigned char c = static_cast<unsigned char>(sig);
    // The write end is non-blocking, so a full pipe drops the byte rather than blocking inside the
    // handler.
    const ssize_t ignored = ::write(signalPipe[1], &c, 1);
    (void)ignored;
    errno = savedErrno;
}

// One static stream serves all stdout messages; each message ends with Qt::endl, which flushes it.
QTextStream &out() {
    static QTextStream s(stdout);
    return s;
}

// Every startup error goes through here, so each one exits with code 2.
int fail(const QString &message) {
    QTextStream(stderr) << "kx4-emulator: " << message << Qt::endl;
    return 2;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx4-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Emulated KX4 family meter on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Symbolic link to the serial device (required)."),
                                  QStringLiteral("path"));
    const QCommandLineOption preset(QStringLiteral("preset"),
                                    QStringLiteral("Meter model: %1.")
                                        .arg(MeterModel::presetNames().join(QStringLiteral(", "))),
                                    QStringLiteral("name"), QStringLiteral("KX4B_V2"));
    const QCommandLineOption accessFile(QStringLiteral("access-file"),
                                        QStringLiteral("INI file with the [Access] codes."),
                                        QStringLiteral("path"));
    const QCommandLineOption factoryCode(QStringLiteral("factory-code"),
                                         QStringLiteral("Factory access code (level 3)."),
                                         QStringLiteral("code"));
    const QCommandLineOption userPassword(QStringLiteral("user-password"),
                                          QStringLiteral("Default user password (level 1)."),
                                          QStringLiteral("code"));
    const QCommandLineOption fieldCode(QStringLiteral("field-code"),
                                       QStringLiteral("Field service code (level 2)."),
                                       QStringLiteral("code"));
    const QCommandLineOption param(QStringLiteral("param"),
                                   QStringLiteral("Parameter value, repeatable."),
                                   QStringLiteral("N=TEXT"));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral(
            "Fault NAME[:everyN[:param[:ms[:forMs]]]], repeatable; ms: the delay of late-reply, "
            "the length of long-reply, the start of silent-after; forMs: how long "
            "silent-after lasts. Names: %1.")
            .arg(MeterEmulator::faultNames().join(QStringLiteral(", "))),
        QStringLiteral("spec"));
    const QCommandLineOption checksumOff(QStringLiteral("checksum-off"),
                                         QStringLiteral("Requests and replies without checksum."));
    const QCommandLineOption pace(QStringLiteral("pace"),
                                  QStringLiteral("Receive and send at the pace of 9600 baud."));
    const QCommandLineOption turnaround(QStringLiteral("turnaround"),
                                        QStringLiteral("Delay before each reply."),
                                        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption logFile(QStringLiteral("log"),
                                     QStringLiteral("Append the request log to this file."),
                                     QStringLiteral("file"));
    const QCommandLineOption unplugAfter(QStringLiteral("unplug-after"),
                                         QStringLiteral("Unplug once after this time."),
                                         QStringLiteral("ms"));
    const QCommandLineOption backAfter(QStringLiteral("back-after"),
                                       QStringLiteral("Time until an unplugged meter comes back."),
                                       QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption senQSeconds(
        QStringLiteral("senq-seconds"),
        QStringLiteral("How long the SEN-Q set and verify actions keep the meter busy."),
        QStringLiteral("s"), QStringLiteral("240"));
    parser.addOptions({link, preset, accessFile, factoryCode, userPassword, fieldCode, param, fault,
                       checksumOff, pace, turnaround, logFile, unplugAfter, backAfter});
    parser.addOption(senQSeconds);
    const QCommandLineOption steady(
        QStringLiteral("steady"),
        QStringLiteral("Hold the sensor counts and voltages still (they drift by default)."));
    parser.addOption(steady);
    // Handles --help and unknown options by exiting before any of the checks below run.
    parser.process(app);

    if (!parser.isSet(link))
        return fail(QStringLiteral("--link is required"));
    // The preset option defaults to "KX4B_V2", so a value is always present; presetFromName
    // matches it case-insensitively.
    Preset p = Preset::KX4B_V2;
    if (!MeterModel::presetFromName(parser.value(preset), &p))
        return fail(QStringLiteral("unknown preset ") + parser.value(preset));
    bool ok = false;
    const int turnaroundMs = parser.value(turnaround).toInt(&ok);
    if (!ok || turnaroundMs < 0)
        return fail(QStringLiteral("bad --turnaround"));
    const int backMs = parser.value(backAfter).toInt(&ok);
    if (!ok || backMs < 0)
        return fail(QStringLiteral("bad --back-after"));
    // Writing !(senQSecs >= 0) rejects NaN as well as negatives, so the accepted range is 0 to
    // 86400 seconds.
    const double senQSecs = parser.value(senQSeconds).toDouble(&ok);
    if (!ok || !(senQSecs >= 0) || senQSecs > 86400)
        return fail(QStringLiteral("bad --senq-seconds"));
    // -1 means no timed unplug; only an explicit --unplug-after sets a time.
    int unplugMs = -1;
    if (parser.isSet(unplugAfter)) {
        unplugMs = parser.value(unplugAfter).toInt(&ok);
        if (!ok || unplugMs < 0)
            return fail(QStringLiteral("bad --unplug-after"));
    }

    // The model reference is used for all setup below and lives inside the emulator.
    MeterEmulator emulator(p);
    MeterModel &model = emulator.model();

    // The codes start empty. The access file fills them first, then each code given on the command
    // line replaces its own field. Empty codes never match.
    AccessCodes codes;
    if (parser.isSet(accessFile) && !kestiva::emu::readAccessFile(parser.value(accessFile), &codes))
        return fail(QStringLiteral("cannot read access file ") + parser.value(accessFile));
    if (parser.isSet(factoryCode))
        codes.factoryAccessCode = parser.value(factoryCode);
    if (parser.isSet(userPassword))
        codes.defaultUserPassword = parser.value(userPassword);
    if (parser.isSet(fieldCode))
        codes.fieldServiceCode = parser.value(fieldCode);
    model.setAccessCodes(codes);
    // Copies the whole behaviour and changes only its duration, so setValue and verifyDeviation
    // keep their defaults.
    MeterModel::SenQBehaviour senQ = model.senQBehaviour();
    senQ.seconds = senQSecs;
    model.setSenQBehaviour(senQ);
    // Drift is on unless --steady is given.
    model.setDrift(!parser.isSet(steady));

    // Each --param N=TEXT needs N in 0..300 before the first '='. The text after it is stored as
    // given, even if empty or containing '='. For example, "42=abc" stores "abc" in 42 and "=5" is
    // rejected. setParam skips access checks and pins a live parameter.
    for (const QString &spec : parser.values(param)) {
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        // When there is no '=' or it comes first, n is -1 and ok is not updated, but eq <= 0
        // already rejects the spec.
        const int n = eq > 0 ? spec.left(eq).trimmed().toInt(&ok) : -1;
        if (eq <= 0 || !ok || n < 0 || n > MeterModel::kMaxParam)
            return fail(QStringLiteral("bad --param ") + spec);
        model.setParam(n, spec.mid(eq + 1));
    }
    // Faults are parsed and added in the order they are given.
    for (const QString &spec : parser.values(fault)) {
        FaultRule rule;
        if (!MeterEmulator::parseFault(spec, &rule))
            return fail(QStringLiteral("bad --fault ") + spec);
        emulator.addFault(rule);
    }
    emulator.setChecksumEnabled(!parser.isSet(checksumOff));
    emulator.setPacing(parser.isSet(pace), turnaroundMs);
    if (parser.isSet(logFile))
        emulator.setLogFile(parser.value(logFile));

    // The pipe is created before the handlers are installed, so onSignal never writes to
    // descriptor -1.
    if (::pipe(signalPipe) != 0)
        return fail(QStringLiteral("cannot create the signal pipe"));
    // FD_CLOEXEC keeps child processes from inheriting the pipe.
    for (int fd : signalPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGUSR1})
        ::sigaction(sig, &sa, nullptr);

    // Each activation reads one byte, and the notifier fires again while more bytes are waiting.
    // SIGUSR1 unplugs the meter for backMs; SIGTERM and SIGINT stop the emulator and leave the
    // event loop.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        unsigned char sig = 0;
        if (::read(signalPipe[0], &sig, 1) != 1)
            return;
        if (sig == SIGUSR1) {
            out() << "unplugged; back in " << backMs << " ms" << Qt::endl;
            emulator.unplug(backMs);
            return;
        }
        emulator.stop();
        QCoreApplication::quit();
    });

    // Starting comes after the signal handling is ready, so a signal that arrives while serving is
    // handled through the pipe.
    if (!emulator.start(parser.value(link)))
        return fail(QStringLiteral("cannot serve the meter at ") + parser.value(link));
    out() << "device: " << emulator.slaveDevice() << Qt::endl;
    out() << "link: " << emulator.devicePath() << Qt::endl;
    out() << "preset: " << MeterModel::presetName(p) << " (" << MeterModel::versionText(p) << ")"
          << Qt::endl;

    // Report each return of the meter with its new device.
    QObject::connect(&emulator, &MeterEmulator::pluggedChanged, &app, [&](bool plugged) {
        // Only plugging in is reported, since each new pseudo-terminal gets a new slave name.
        if (plugged)
            out() << "device: " << emulator.slaveDevice() << Qt::endl;
    });

    // A single timed unplug, run on a timer owned by the emulator; the meter then comes back after
    // backMs like the SIGUSR1 path.
    if (unplugMs >= 0) {
        kestiva::platform::ClockTimer::singleShot(unplugMs, &emulator, [&] {
            out() << "unplugged; back in " << backMs << " ms" << Qt::endl;
            emulator.unplug(backMs);
        });
    }

    const int rc = app.exec();
    // Stops the emulator after the event loop ends, whichever way it ended.
    emulator.stop();
    return rc;
}
