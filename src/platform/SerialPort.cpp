/*
 * Wraps QSerialPort for the meter link. It turns a COM number into a device path (a "Port Map"
 * setting, else the ordered system device list) and a settings text into line parameters. Arriving
 * bytes flow from readyRead through noteArrived, which tells wire_ how many bytes Qt has taken,
 * while readAll and discardInput advance consumed_. Read, write and disappearance errors mark a
 * pending loss; handleLoss closes the device and emits portLost, either inside write or on a
 * queued call guarded by generation_. open must succeed before reads or writes do anything;
 * setSettings also reapplies to a port already open.
 */
#include "platform/SerialPort.h"

#include "platform/Settings.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <optional>

namespace kestiva::platform {

namespace {

struct LineSettings {
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Needs exactly four comma-separated fields; parity is case-insensitive and stop bits must match
// exactly after trimming. For example "19200, E ,7,2" gives 19200 baud, even parity, 7 data bits
// and two stop bits, while "9600.0,n,8,1" fails because toInt rejects the decimal point.
std::optional<LineSettings> parseSettings(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    LineSettings line;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0) {
        return std::nullopt;
    }
    line.baud = baud;

    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n")) {
        line.parity = QSerialPort::NoParity;
    } else if (parity == QLatin1String("e")) {
        line.parity = QSerialPort::EvenParity;
    } else if (parity == QLatin1String("o")) {
        line.parity = QSerialPort::OddParity;
    } else if (parity == QLatin1String("m")) {
        line.parity = QSerialPort::MarkParity;
    } else if (parity == QLatin1String("s")) {
        line.parity = QSerialPort::SpaceParity;
    } else {
        return std::nullopt;
    }

    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8) {
        return std::nullopt;
    }
    // The cast holds because QSerialPort's Data5..Data8 enumerators have the values 5..8, the only
    // ones allowed through above.
    line.dataBits = static_cast<QSerialPort::DataBits>(bits);

    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1")) {
        line.stopBits = QSerialPort::OneStop;
    } else if (stop == QLatin1String("1.5")) {
        line.stopBits = QSerialPort::OneAndHalfStop;
    } else if (stop == QLatin1String("2")) {
        line.stopBits = QSerialPort::TwoStop;
    } else {
        return std::nullopt;
    }
    return line;
}

// "ttyUSB2" before "ttyUSB10": runs of digits compare by value.
bool naturalLess(const QString &a, const QString &b) {
    // Walks both strings together, comparing digit runs as whole numbers and other characters one
    // by one. For "ttyUSB2" against "ttyUSB10", the runs "2" and "10" differ in length after
    // leading zeros are stripped, so the first is less.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ie = i;
            while (ie < a.size() && a.at(ie).isDigit()) {
                ++ie;
            }
            qsizetype je = j;
            while (je < b.size() && b.at(je).isDigit()) {
                ++je;
            }
            // Compare the digit runs by value without converting (no overflow).
            QStringView da = QStringView(a).mid(i, ie - i);
            QStringView db = QStringView(b).mid(j, je - j);
            // At least one digit is kept, so "000" becomes "0" and "007" compares equal in value
            // to "7".
            while (da.size() > 1 && da.front() == QLatin1Char('0')) {
                da = da.mid(1);
            }
            while (db.size() > 1 && db.front() == QLatin1Char('0')) {
                db = db.mid(1);
            }
            if (da.size() != db.size()) {
                return da.size() < db.size();
            }
            if (const int c = da.compare(db); c != 0) {
                return c < 0;
            }
            i = ie;
            j = je;
            continue;
        }
        if (a.at(i) != b.at(j)) {
            return a.at(i) < b.at(j);
        }
        ++i;
        ++j;
    }
    // One string is used up here; the one with less left over comes first. Equal values such as
    // "a01" and "a1" fall back to plain comparison, so distinct names never compare equal.
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    return a < b;
}

// Ranks by file name only; on Windows, names like "COM3" all land in group 2.
int deviceGroup(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("ttyUSB"))) {
        return 0;
    }
    if (name.startsWith(QLatin1String("ttyACM"))) {
        return 1;
    }
    return 2;
}

}  // namespace

QStringList orderSerialDevices(QStringList devices) {
    // The sort is stable, so paths with the same file name but different folders keep their input
    // order.
    std::stable_sort(devices.begin(), devices.end(), [](const QString &a, const QString &b) {
        const int ga = deviceGroup(a);
        const int gb = deviceGroup(b);
        if (ga != gb) {
            return ga < gb;
        }
        return naturalLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    // Runs after sorting and keeps the first of each repeated path.
    devices.removeDuplicates();
    return devices;
}

QStringList systemSerialDevices() {
    QStringList devices;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        devices << info.portName();
#else
        devices << info.systemLocation();
#endif
    }
    return orderSerialDevices(devices);
}

QStringList resolvePortDevices(int count) {
    QStringList devices;
#ifndef Q_OS_WIN
    // Reads the system list once for all numbers, where resolvePortDevice reads it again on each
    // call.
    const QStringList system = systemSerialDevices();
#endif
    // The count is clamped to 0..255; COMn takes system entry n-1, and an unmapped number still
    // adds an empty entry, so the list has one entry per number.
    for (int number = 1; number <= qBound(0, count, 255); ++number) {
        QString device =
            Settings::get(QStringLiteral("Port Map"), QStringLiteral("COM%1").arg(number))
                .trimmed();
        if (device.isEmpty()) {
#ifdef Q_OS_WIN
            device = QStringLiteral("COM%1").arg(number);
#else
            device = number <= system.size() ? system.at(number - 1) : QString();
#endif
        }
        devices << device;
    }
    return devices;
}

QString resolvePortDevice(int number) {
    // Numbers outside 1..255 resolve to nothing, even if a "Port Map" entry exists for them.
    if (number < 1 || number > 255) {
        return QString();
    }
    const QString mapped =
        Settings::get(QStringLiteral("Port Map"), QStringLiteral("COM%1").arg(number)).trimmed();
    if (!mapped.isEmpty()) {
        return mapped;
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    const QStringList devices = systemSerialDevices();
    return number <= devices.size() ? devices.at(number - 1) : QString();
#endif
}

// port_ is a child of this object, so it is deleted with it.
SerialPort::SerialPort(QObject *parent) : QObject(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, [this] {
        // Runs before received is emitted, so wire_ learns of the bytes before any handler reads
        // them.
        noteArrived();
        emit received();
    });
    connect(port_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(static_cast<int>(error)); });
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::setPortNumber(int number) {
    number_ = number;
}

int SerialPort::portNumber() const {
    return number_;
}

bool SerialPort::setSettings(const QString &settings) {
    if (!parseSettings(settings)) {
        return false;
    }
    // The trimmed text is stored only after it parses; the result of applying it to an open port
    // is not reported.
    settings_ = settings.trimmed();
    if (port_->isOpen()) {
        applySettings();
    }
    return true;
}

QString SerialPort::settings() const {
    return settings_;
}

QString SerialPort::portLabel() const {
    // For number 3 opened on "/dev/ttyUSB0" this gives "COM3 (/dev/ttyUSB0)"; before any open it
    // gives "COM3".
    return device_.isEmpty() ? QStringLiteral("COM%1").arg(number_)
                             : QStringLiteral("COM%1 (%2)").arg(number_).arg(device_);
}

bool SerialPort::applySettings() {
    const std::optional<LineSettings> line = parseSettings(settings_);
    if (!line) {
        return false;
    }
    // Every setter runs even after one fails, and the result is true only if all succeed; flow
    // control is always off.
    bool ok = port_->setBaudRate(line->baud);
    ok = port_->setParity(line->parity) && ok;
    ok = port_->setDataBits(line->dataBits) && ok;
    ok = port_->setStopBits(line->stopBits) && ok;
    ok = port_->setFlowControl(QSerialPort::NoFlowControl) && ok;
    return ok;
}

bool SerialPort::open() {
    // The number is resolved on each open, so a changed "Port Map" takes effect on the next open.
    // A port already open on the same device with no pending loss is kept as it is.
    const QString device = resolvePortDevice(number_);
    if (port_->isOpen() && !lossPending_) {
        if (device == device_) {
            return true;
        }
    }
    close();
    if (device.isEmpty()) {
        device_.clear();
        lastError_ = QStringLiteral(
                         "COM%1 is not mapped to a serial device (no such port; "
                         "a \"Port Map\" settings entry can name one)")
                         .arg(number_);
        return false;
    }
    device_ = device;
    port_->setPortName(device);
    // Tells onError to ignore errors raised while the device opens and its settings are applied.
    opening_ = true;
    if (!port_->open(QIODevice::ReadWrite)) {
        opening_ = false;
        lastError_ = QStringLiteral("Cannot open %1: %2").arg(portLabel(), port_->errorString());
        port_->clearError();
        return false;
    }
    // The counters restart because they count bytes of this opening only.
    wire_.attach(device);
    taken_ = 0;
    consumed_ = 0;
    if (!applySettings()) {
        opening_ = false;
        lastError_ = QStringLiteral("Cannot set %1 to %2: %3")
                         .arg(portLabel(), settings_, port_->errorString());
        closeDevice();
        port_->clearError();
        return false;
    }
    // RTS stays low; a pseudo-terminal has no modem lines, which is fine.
    port_->setRequestToSend(false);
    opening_ = false;
    port_->clearError();
    // Invalidates any loss report queued before this open.
    ++generation_;
    lossPending_ = false;
    lossReason_.clear();
    lastError_.clear();
    return true;
}

void SerialPort::close() {
    // Bumping the generation keeps a loss report queued earlier from closing a later opening.
    ++generation_;
    lossPending_ = false;
    lossReason_.clear();
    closeDevice();
    port_->clearError();
}

void SerialPort::closeDevice() {
    if (port_->isOpen()) {
        port_->close();
    }
    wire_.detach();
}

void SerialPort::noteArrived() {
    // Bytes taken so far equal those read plus those waiting. With consumed_ 10, 5 waiting and
    // taken_ 12, wire_ is told of 3 more bytes and taken_ becomes 15; the count never goes
    // backwards.
    const qint64 taken = consumed_ + (port_->isOpen() ? port_->bytesAvailable() : 0);
    if (taken > taken_) {
        wire_.read(taken - taken_);
        taken_ = taken;
    }
}

bool SerialPort::isOpen() const {
    // Reports closed while a loss is pending, although QSerialPort itself is still open.
    return port_->isOpen() && !lossPending_;
}

int SerialPort::bytesWaiting() const {
    return port_->isOpen() ? static_cast<int>(port_->bytesAvailable()) : 0;
}

QByteArray SerialPort::readAll() {
    if (!port_->isOpen()) {
        return QByteArray();
    }
    noteArrived();
    const QByteArray data = port_->readAll();
    consumed_ += data.size();
    return data;
}

QString SerialPort::readAllText() {
    return QString::fromLatin1(readAll());
}

void SerialPort::discardInput() {
    if (!port_->isOpen()) {
        return;
    }
    noteArrived();
    // Discarded bytes count as consumed, so the next noteArrived counts only bytes that arrive
    // afterwards.
    consumed_ += port_->bytesAvailable();  // thrown away below
    port_->clear(QSerialPort::Input);
    consumed_ += port_->readAll().size();  // whatever the driver had already handed over
    taken_ = consumed_;
    wire_.dropped();
}

bool SerialPort::write(const QByteArray &data) {
    // A loss reported by Qt but not yet handled makes every write fail.
    if (lossPending_) {
        handleLoss();  // seen by Qt, not handled yet: report it now
        return false;
    }
    if (!isOpen()) {
        lastError_ = QStringLiteral("%1 is not open").arg(portLabel());
        return false;
    }
    // While set, onError leaves the loss for this method to handle before it returns.
    inWrite_ = true;
    const qint64 written = port_->write(data);
    // A partial write counts as a failure, and it becomes a loss even when Qt raised no error.
    const bool queued = written == data.size();
    if (queued && !data.isEmpty()) {
        // Hand the bytes to the driver now, so a device that has gone shows at once.
        port_->flush();
    }
    inWrite_ = false;
    if (!queued && !lossPending_) {
        lossPending_ = true;
        lossReason_ = QStringLiteral("writing to the device failed");
    }
    if (lossPending_) {
        handleLoss();
        return false;
    }
    // wire_ hears of written bytes only after the write succeeded.
    wire_.wrote(written);
    return true;
}

bool SerialPort::writeText(const QString &text) {
    return write(text.toLatin1());
}

QString SerialPort::devicePath() const {
    return device_;
}

QString SerialPort::lastError() const {
    return lastError_;
}

void SerialPort::onError(int error) {
    const auto code = static_cast<QSerialPort::SerialPortError>(error);
    if (code == QSerialPort::NoError || opening_) {
        return;
    }
    if (code != QSerialPort::ResourceError && code != QSerialPort::ReadError &&
        code != QSerialPort::WriteError) {
        return;  // time-outs, unsupported line settings: the port stays usable
    }
    // Only the first error of a loss is recorded; later ones are dropped until the loss has been
    // handled.
    if (!port_->isOpen() || lossPending_) {
        return;
    }
    // A read or write error on a serial device does not heal: when the device
    // has gone, Qt reports a read error on every pass of the event loop while
    // the port stays open. Qt's error text is not reliable here (errno is often
    // unset), so the reason is ours. The port is closed outside Qt's own
    // notification, on the next pass of the event loop.
    lossPending_ = true;
    switch (code) {
        case QSerialPort::ResourceError:
            lossReason_ = QStringLiteral("the device disappeared");
            break;
        case QSerialPort::ReadError:
            lossReason_ = QStringLiteral("reading from the device failed");
            break;
        default:
            lossReason_ = QStringLiteral("writing to the device failed");
            break;
    }
    // The queued call holds a copy of the generation, so it does nothing if the port was closed,
    // reopened or already handled in the meantime.
    if (!inWrite_) {
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_) {
                    handleLoss();
                }
            },
            Qt::QueuedConnection);
    }
}

// Clears the pending state before emitting, so a handler that reopens the port starts clean.
// lastError then reads, for example, "COM3 (/dev/ttyUSB0) was lost: the device disappeared", since
// closeDevice keeps device_.
void SerialPort::handleLoss() {
    if (!lossPending_) {
        return;
    }
    const QString reason = lossReason_.isEmpty() ? QStringLiteral("device error") : lossReason_;
    lossPending_ = false;
    lossReason_.clear();
    ++generation_;
    closeDevice();
    port_->clearError();
    lastError_ = QStringLiteral("%1 was lost: %2").arg(portLabel(), reason);
    emit portLost(lastError_);
}

}  // namespace kestiva::platform
