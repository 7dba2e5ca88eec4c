#pragma once
// A stand-in for the bench ammeter: a digital multimeter with its leads on
// one of the meter's current outputs, speaking SCPI on a pseudo-terminal of
// its own. Runs inside a test process, in the caller's thread and event loop.
//
// Commands are lines ended by LF (a CR before the LF is ignored), in long or
// short form and any case: "SYSTem:REMote", "SYSTem:LOCal", "READ?". Only
// READ? is answered: the current in amperes in exponent form, CR and LF
// ("+4.00350000E-03\r\n"), after the reply delay. The reading is taken when
// READ? arrives; replies go out in the order asked, so a late one holds back
// the ones after it. Other commands get no answer (they are logged).

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace kestiva::emu {

class MeterModel;

class AmmeterEmulator : public QObject {
    Q_OBJECT
public:
    static constexpr double kOverload = 9.9e37;  // what an overloaded range reads
    static constexpr int kDefaultReplyDelayMs = 50;

    // meter: whose output currents are measured (not owned; may be null: 0 A).
    explicit AmmeterEmulator(MeterModel *meter = nullptr, QObject *parent = nullptr);
    ~AmmeterEmulator() override;

    // Opens a pseudo-terminal; with linkPath a symbolic link to it is made
    // there (replacing a stale link, never a real file). stop() drops replies
    // still due and removes the link.
    bool start(const QString &linkPath = QString());
    void stop();
    bool isRunning() const;
    QString devicePath() const;  // the link path if given, else the slave device

    void setMeter(MeterModel *meter);
    // The output the leads are on: MeterModel::kFlowOutput (the default) or kTempOutput.
    void setOutput(int output);
    int output() const;

    // Switches; each holds until changed.
    void setReplyDelay(int ms);
    // Adds a uniform error of up to +-amps to each measured reading (not to
    // fixed or scripted ones), from a generator seeded with seed.
    void setNoise(double amps, quint32 seed = 1);
    void setSilent(bool silent);  // READ? goes unanswered
    // Every everyNth reply (counting answered READ?s) comes lateMs after its
    // delay; 0 turns it off.
    void setLateReplies(int everyNth, int lateMs = 1000);
    void setOutOfRange(bool on);  // every reply reads kOverload
    // Every reading is amps instead of the meter's current.
    void setFixedReading(double amps);
    void clearFixedReading();
    // The next READ?s read these, one each, before the fixed or measured reading.
    void setScriptedReadings(const QList<double> &amps);
    int scriptedReadingsLeft() const;

    bool isRemote() const;     // after SYSTem:REMote, until SYSTem:LOCal
    int readRequests() const;  // READ?s received since start or clearLog

    // Every line received and sent, "hh:mm:ss.zzz RX|TX|-- text", LF shown as <LF>.
    QStringList requestLog() const;
    QStringList receivedLines() const;  // the command lines, without CR and LF
    void clearLog();

    // A reading as the ammeter sends it, without CR LF: "+4.00350000E-03".
    static QString readingText(double amps);

signals:
    void lineReceived(const QString &line);
    void replySent(const QString &reply);  // without CR LF

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kestiva::emu
