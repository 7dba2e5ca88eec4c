#pragma once
// Serial port of the meter link: a thin layer on QSerialPort that speaks in
// the terms the link uses (port number, settings text, waiting characters).
// Text on the wire is 8-bit (Latin-1). A port that cannot be opened or
// written, or that disappears, never ends the program: the call reports
// failure, the port is closed and can be opened again later.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/Clock.h"

class QSerialPort;

namespace kestiva::platform {

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    // COM1..COM255 as the meter's users know them; see resolvePortDevice.
    void setPortNumber(int number);
    int portNumber() const;

    // "9600,n,8,1" style: baud, parity (n/e/o/m/s), data bits, stop bits.
    // Returns false (and keeps the old settings) when the text is malformed.
    bool setSettings(const QString &settings);
    QString settings() const;

    bool open();  // false when the number is unmapped or the device refuses
    void close();
    bool isOpen() const;

    int bytesWaiting() const;             // characters waiting in the input
    QByteArray readAll();                 // every waiting character
    QString readAllText();                // the same as Latin-1 text
    void discardInput();                  // throws away what is waiting
    bool write(const QByteArray &data);   // false when closed or the write fails
    bool writeText(const QString &text);  // Latin-1

    QString devicePath() const;  // the device the number resolved to at open
    QString lastError() const;   // human-readable reason of the last failure

signals:
    void received();                    // characters have arrived
    void portLost(const QString &why);  // the device went away; the port is closed

private:
    void onError(int error);
    void handleLoss();
    bool applySettings();
    void closeDevice();
    void noteArrived();
    QString portLabel() const;
    QSerialPort *port_;
    // The virtual clock's view of the device (an emulated meter in a test):
    // what Qt has taken from the device so far, and how much of it was read.
    WireEnd wire_{WireEnd::Side::Host};
    qint64 taken_ = 0;
    qint64 consumed_ = 0;
    int number_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    QString device_;
    QString lastError_;
    quint64 generation_ = 0;  // counts opens and closes; stale loss reports are dropped
    bool opening_ = false;    // errors of optional line settings during open are ignored
    bool inWrite_ = false;    // a loss seen inside write() is handled before it returns
    bool lossPending_ = false;
    QString lossReason_;
};

// The device behind COMn: the settings entry "Port Map"/"COMn" wins; otherwise
// the system's serial devices in order (ttyUSB*, then ttyACM*, then the
// others, each in natural order) are COM1, COM2, ... Empty when unmapped.
// On Windows COMn is itself.
QString resolvePortDevice(int number);
// The devices of COM1..COMcount at once (one look at the system's devices);
// an empty entry where the number is unmapped.
QStringList resolvePortDevices(int count);
QStringList systemSerialDevices();
// The ordering above applied to a list of device paths.
QStringList orderSerialDevices(QStringList devices);

}  // namespace kestiva::platform
