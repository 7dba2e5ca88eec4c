// The serial port layer against pseudo-terminals: the test holds the master
// side and plays the meter; SerialPort opens the slave, mapped to COM1 through
// the "Port Map" settings section. On the real clock: the test's side of
// the line tells the one clock nothing of its bytes.

#include "platform/EventLoop.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "support/TempSettings.h"

#include "meter-emulator/MeterEmulator.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using kestiva::platform::pumpUntil;
using kestiva::platform::SerialPort;
using kestiva::platform::Settings;

namespace {

// One pseudo-terminal; the slave is left for SerialPort to open by name.
class Pty {
public:
    Pty() {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
            master_ = -1;
            return;
        }
        slavePath_ = QString::fromLocal8Bit(name);
        ::close(slave);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int master() const { return master_; }

    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    bool send(const QByteArray &bytes) const {
        return ::write(master_, bytes.constData(), bytes.size()) == bytes.size();
    }

    // What the port sent, gathered until count bytes came or timeoutMs passed.
    QByteArray receive(int count, int timeoutMs = 2000) const {
        QByteArray got;
        const qint64 deadline = kestiva::platform::monotonicMs() + timeoutMs;
        while (got.size() < count && kestiva::platform::monotonicMs() < deadline) {
            kestiva::platform::pumpPending();  // lets the port hand its buffer to the driver
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[512];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, n);
                }
            }
        }
        return got;
    }

private:
    int master_ = -1;
    QString slavePath_;
};

QByteArray allBytes() {
    QByteArray bytes;
    for (int c = 0; c < 256; ++c) {
        bytes.append(static_cast<char>(c));
    }
    return bytes;
}

}  // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void init() {
        settings_ = std::make_unique<kestiva::test::TempSettings>();
        QVERIFY(settings_->isValid());
    }
    void cleanup() { settings_.reset(); }

    void orderOfSystemDevices_data();
    void orderOfSystemDevices();
    void settingsText_data();
    void settingsText();
    void unmappedPortFailsAtOnce_data();
    void unmappedPortFailsAtOnce();
    void lineIsRawWithoutFlowControl();
    void latin1RoundTrip();
    void bytesWaitingAndDiscard();
    void masterClosedWhileIdle();
    void writeAfterMasterClosed();
    void emulatorUnpluggedAndBack();

private:
    static void mapCom1(const QString &device) {
        Settings::set(QStringLiteral("Port Map"), QStringLiteral("COM1"), device);
    }
    std::unique_ptr<kestiva::test::TempSettings> settings_;
};

void TestSerialPort::orderOfSystemDevices_data() {
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("ordered");
    QTest::newRow("usb before acm before others")
        << QStringList{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0"}
        << QStringList{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"};
    QTest::newRow("natural order of numbers")
        << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyUSB1"}
        << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QTest::newRow("each group in natural order")
        << QStringList{"/dev/ttyS10",  "/dev/ttyACM11", "/dev/ttyS9",
                       "/dev/ttyUSB3", "/dev/ttyACM2",  "/dev/rfcomm0"}
        << QStringList{"/dev/ttyUSB3", "/dev/ttyACM2", "/dev/ttyACM11",
                       "/dev/rfcomm0", "/dev/ttyS9",   "/dev/ttyS10"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TestSerialPort::orderOfSystemDevices() {
    QFETCH(QStringList, found);
    QFETCH(QStringList, ordered);
    QCOMPARE(kestiva::platform::orderSerialDevices(found), ordered);
}

void TestSerialPort::settingsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("meter line") << "9600,n,8,1" << true;
    QTest::newRow("ammeter line") << "9600,n,8,2" << true;
    QTest::newRow("upper case parity") << "19200,E,7,1" << true;
    QTest::newRow("one and a half stop bits") << "4800,o,5,1.5" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("baud only") << "9600" << false;
    QTest::newRow("no stop bits") << "9600,n,8" << false;
    QTest::newRow("extra field") << "9600,n,8,1,x" << false;
    QTest::newRow("baud not a number") << "fast,n,8,1" << false;
    QTest::newRow("zero baud") << "0,n,8,1" << false;
    QTest::newRow("negative baud") << "-9600,n,8,1" << false;
    QTest::newRow("unknown parity") << "9600,x,8,1" << false;
    QTest::newRow("nine data bits") << "9600,n,9,1" << false;
    QTest::newRow("three stop bits") << "9600,n,8,3" << false;
    QTest::newRow("semicolons") << "9600;n;8;1" << false;
}

void TestSerialPort::settingsText() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    SerialPort port;
    QVERIFY(port.setSettings("1200,e,7,2"));
    QCOMPARE(port.setSettings(text), valid);
    QCOMPARE(port.settings(), valid ? text : QStringLiteral("1200,e,7,2"));
}

void TestSerialPort::unmappedPortFailsAtOnce_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("mappedTo");
    QTest::newRow("COM0") << 0 << QString();
    QTest::newRow("COM256") << 256 << QString();
    QTest::newRow("COM255 with no such device") << 255 << QString();
    QTest::newRow("mapped to a missing device") << 1 << "/nonexistent/ttyKestiva";
}

void TestSerialPort::unmappedPortFailsAtOnce() {
    QFETCH(int, number);
    QFETCH(QString, mappedTo);
    if (!mappedTo.isEmpty()) {
        mapCom1(mappedTo);
    }
    SerialPort port;
    QSignalSpy lost(&port, &SerialPort::portLost);
    port.setPortNumber(number);
    const qint64 start = kestiva::platform::monotonicMs();
    QVERIFY(!port.open());
    QVERIFY(kestiva::platform::monotonicMs() - start < 1000);
    QVERIFY(!port.isOpen());
    QVERIFY2(port.lastError().contains(QStringLiteral("COM%1").arg(number)),
             qPrintable(port.lastError()));
    QCOMPARE(port.devicePath(), mappedTo);
    // Nothing to write to and nothing waiting; the program carries on.
    QVERIFY(!port.writeText("R 023\r"));
    QCOMPARE(port.bytesWaiting(), 0);
    QVERIFY(port.readAll().isEmpty());
    QCOMPARE(lost.count(), 0);
}

void TestSerialPort::lineIsRawWithoutFlowControl() {
    Pty pty;
    QVERIFY(pty.isValid());
    mapCom1(pty.slavePath());
    SerialPort port;
    QVERIFY(port.setSettings("9600,n,8,2"));
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QCOMPARE(port.devicePath(), pty.slavePath());

    // Master and slave of a pseudo-terminal share one set of line settings.
    termios tio{};
    QCOMPARE(::tcgetattr(pty.master(), &tio), 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(tio.c_cflag & CSTOPB);
    QVERIFY(!(tio.c_cflag & PARENB));
    QVERIFY(!(tio.c_cflag & CRTSCTS));
    QVERIFY(!(tio.c_iflag & (IXON | IXOFF)));
    QVERIFY(!(tio.c_lflag & ICANON));

    // Changing the settings of an open port applies them at once. (A
    // pseudo-terminal keeps 8 data bits and no parity whatever it is told.)
    QVERIFY(port.setSettings("9600,n,8,1"));
    QCOMPARE(::tcgetattr(pty.master(), &tio), 0);
    QVERIFY(!(tio.c_cflag & CSTOPB));
    QVERIFY(port.isOpen());
}

void TestSerialPort::latin1RoundTrip() {
    Pty pty;
    QVERIFY(pty.isValid());
    mapCom1(pty.slavePath());
    SerialPort port;
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    const QByteArray bytes = allBytes();  // XON/XOFF, CR, LF and 0x80-0xFF included

    QVERIFY(port.writeText(QString::fromLatin1(bytes)));
    QCOMPARE(pty.receive(bytes.size()), bytes);

    QSignalSpy received(&port, &SerialPort::received);
    QVERIFY(pty.send(bytes));
    QString text;
    QVERIFY(pumpUntil(
        [&] {
            text += port.readAllText();
            return text.size() >= bytes.size();
        },
        2000));
    QVERIFY(received.count() > 0);
    QCOMPARE(text, QString::fromLatin1(bytes));
    QCOMPARE(text.at(0xE9), QChar(0xE9));

    // Plain bytes go out unchanged too.
    QVERIFY(port.write(QByteArray("R 023\r", 6)));
    QCOMPARE(pty.receive(6), QByteArray("R 023\r"));
}

void TestSerialPort::bytesWaitingAndDiscard() {
    Pty pty;
    QVERIFY(pty.isValid());
    mapCom1(pty.slavePath());
    SerialPort port;
    QVERIFY2(port.open(), qPrintable(port.lastError()));

    QVERIFY(pty.send("stale"));
    QVERIFY(pumpUntil([&] { return port.bytesWaiting() == 5; }, 2000));
    port.discardInput();
    QCOMPARE(port.bytesWaiting(), 0);
    QVERIFY(port.readAll().isEmpty());

    QVERIFY(pty.send("R 23 1\r"));
    QVERIFY(pumpUntil([&] { return port.bytesWaiting() == 7; }, 2000));
    QCOMPARE(port.readAll(), QByteArray("R 23 1\r"));
    QCOMPARE(port.bytesWaiting(), 0);
}

// What Qt 6.4 reports when the other end of a pseudo-terminal goes away (the
// nearest thing to pulling a USB serial adapter): the slave's descriptor turns
// readable and read() returns 0 (end of file). QSerialPort then emits
// errorOccurred(QSerialPort::ReadError) with a meaningless text (errno is not
// set: "Unknown error" or whatever failed last), keeps isOpen() true and leaves
// its read notifier on, so the same ReadError comes again on every pass of the
// event loop: a busy loop for as long as the port stays open. No ResourceError
// and no readyRead come. SerialPort therefore takes a read error as the loss of
// the device: it closes the port on the next pass of the event loop and emits
// portLost once.
// Writing straight after the master has gone (before any event is pumped)
// fails inside QSerialPort::flush(): write(2) on the slave gives EIO, which Qt
// reports as ResourceError; write() then returns false and portLost comes at once.
void TestSerialPort::masterClosedWhileIdle() {
    auto pty = std::make_unique<Pty>();
    QVERIFY(pty->isValid());
    mapCom1(pty->slavePath());
    SerialPort port;
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    auto *qtPort = port.findChild<QSerialPort *>();
    QVERIFY(qtPort != nullptr);
    QSignalSpy qtErrors(qtPort, &QSerialPort::errorOccurred);
    QSignalSpy lost(&port, &SerialPort::portLost);

    pty->closeMaster();
    QVERIFY(pumpUntil([&] { return lost.count() > 0; }, 2000));
    QVERIFY(!qtErrors.isEmpty());
    QCOMPARE(qtErrors.first().first().value<QSerialPort::SerialPortError>(),
             QSerialPort::ReadError);
    QVERIFY(!port.isOpen());
    QVERIFY(!qtPort->isOpen());
    QCOMPARE(lost.count(), 1);
    QVERIFY(lost.first().first().toString().contains("COM1"));
    QCOMPARE(port.lastError(), lost.first().first().toString());
    QVERIFY(!port.writeText("R 023\r"));

    // Nothing more comes, and no spinning on a dead descriptor.
    const std::clock_t cpu = std::clock();
    pumpUntil([] { return false; }, 100);
    QCOMPARE(lost.count(), 1);
    QVERIFY((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC < 50);

    // A new device under the same port number opens and works.
    pty = std::make_unique<Pty>();
    QVERIFY(pty->isValid());
    mapCom1(pty->slavePath());
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QVERIFY(port.isOpen());
    QVERIFY(port.lastError().isEmpty());
    QVERIFY(port.writeText("R 023\r"));
    QCOMPARE(pty->receive(6), QByteArray("R 023\r"));
    QVERIFY(pty->send("R 23 x\r"));
    QVERIFY(pumpUntil([&] { return port.bytesWaiting() == 7; }, 2000));
    QCOMPARE(port.readAllText(), QStringLiteral("R 23 x\r"));

    // Gone again; a write made as soon as Qt has seen the error (handled by
    // then or not) fails, and the loss is reported exactly once.
    qtErrors.clear();
    pty->closeMaster();
    QVERIFY(pumpUntil([&] { return !qtErrors.isEmpty(); }, 2000));
    QVERIFY(!port.writeText("R 023\r"));
    QCOMPARE(lost.count(), 2);
    QVERIFY(!port.isOpen());
    pumpUntil([] { return false; }, 30);
    QCOMPARE(lost.count(), 2);
}

void TestSerialPort::writeAfterMasterClosed() {
    auto pty = std::make_unique<Pty>();
    QVERIFY(pty->isValid());
    mapCom1(pty->slavePath());
    SerialPort port;
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    auto *qtPort = port.findChild<QSerialPort *>();
    QVERIFY(qtPort != nullptr);
    QSignalSpy qtErrors(qtPort, &QSerialPort::errorOccurred);
    QSignalSpy lost(&port, &SerialPort::portLost);

    pty->closeMaster();
    QVERIFY(!port.writeText("S 57 2\r"));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!qtErrors.isEmpty());  // (closing the port adds a NoError)
    QCOMPARE(qtErrors.first().first().value<QSerialPort::SerialPortError>(),
             QSerialPort::ResourceError);
    QVERIFY(!port.isOpen());
    QVERIFY(!port.lastError().isEmpty());
    pumpUntil([] { return false; }, 50);
    QCOMPARE(lost.count(), 1);  // the error Qt reported on the way is not a second loss

    // A closed port is opened again by its user. (Whether the vanished
    // device's path can be opened is not asked here: the system may hand the
    // same pts number to another pseudo-terminal at once, e.g. to a test
    // running in parallel.)
    pty = std::make_unique<Pty>();
    mapCom1(pty->slavePath());
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QVERIFY(port.writeText("ok\r"));
    QCOMPARE(pty->receive(3), QByteArray("ok\r"));
}

// The way the program meets the emulated meter: COM1 mapped to the emulator's
// symbolic link. Pulling the cable removes the link; the open port reports the
// loss once, opening fails while the meter is away, and the same port number
// opens the meter's new pseudo-terminal once it is back.
void TestSerialPort::emulatorUnpluggedAndBack() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("meter"));
    kestiva::emu::MeterEmulator meter;
    QVERIFY(meter.start(link));
    mapCom1(link);
    SerialPort port;
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QCOMPARE(port.devicePath(), link);

    const auto exchange = [&port] {
        QByteArray got;
        if (!port.writeText(QStringLiteral("R 023\r4E"))) {
            return got;
        }
        pumpUntil(
            [&] {
                got += port.readAll();
                const qsizetype cr = got.indexOf('\r');
                return cr >= 0 && got.size() >= cr + 3;
            },
            2000);
        return got;
    };
    QCOMPARE(exchange(), QByteArray("R 23 KX4B V2.10\r50"));

    QSignalSpy lost(&port, &SerialPort::portLost);
    meter.unplug(50);
    QVERIFY(pumpUntil([&] { return lost.count() > 0; }, 2000));
    QVERIFY(!port.isOpen());
    QVERIFY(exchange().isEmpty());
    // The meter cannot come back before events are pumped again.
    QVERIFY(!meter.isPlugged());
    QVERIFY(!port.open());
    QVERIFY(!port.lastError().isEmpty());

    QVERIFY(pumpUntil([&] { return meter.isPlugged(); }, 2000));
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QCOMPARE(exchange(), QByteArray("R 23 KX4B V2.10\r50"));
    QCOMPARE(lost.count(), 1);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
