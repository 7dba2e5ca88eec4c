#include "PortSearch.h"

#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"

namespace kestiva::link {

namespace {

const QString kSection = QStringLiteral("Comm Settings");
const QString kLineSettings = QStringLiteral("9600,n,8,1");

bool inSearchRange(int p) {
    return p >= 1 && p <= kLastSearchedPort;
}

}  // namespace

int searchMeterPort(int remembered, int start, const std::function<bool(int)> &meterAnswersOn,
                    const std::function<bool()> &stop) {
    int p = inSearchRange(remembered) ? remembered : (inSearchRange(start) ? start : 1);
    while (p < kPortNotFound) {
        if (stop && stop()) {
            return kSearchAbandoned;
        }
        if (meterAnswersOn(p)) {
            return p;
        }
        if (p == remembered) {
            remembered = 0;  // it was not there after all: from the first port on
            p = 1;
        } else {
            ++p;
        }
    }
    return kPortNotFound;
}

bool askMeterModelOn(platform::SerialPort &port, int p) {
    if (port.isOpen()) {
        port.close();
    }
    if (!port.setSettings(kLineSettings)) {
        return false;
    }
    port.setPortNumber(p);
    if (!port.open()) {
        return false;
    }
    // The search runs before the checksum setting is applied: the link still
    // sends checksum characters, so a meter with checksum off is not found.
    QString reply;
    MeterTransaction(QStringLiteral("R 059\r"), reply);
    port.close();
    return reply.contains(QStringLiteral("KX"));
}

int FindUsbPort(platform::SerialPort &port, int start, const std::function<bool()> &stop) {
    // A stored text that is not a port of the search reads as none remembered.
    const int remembered =
        platform::Settings::getInt(kSection, QStringLiteral("USBPort"), 0, 1, kLastSearchedPort);
    const int found = searchMeterPort(
        remembered, start, [&port](int p) { return askMeterModelOn(port, p); }, stop);
    if (port.isOpen()) {
        port.close();
    }
    if (found == kSearchAbandoned) {
        return found;
    }
    if (found == kPortNotFound) {
        platform::messageBox(QStringLiteral("KX4B USB Port was not found"));
    }
    platform::Settings::set(kSection, QStringLiteral("USBPort"), QString::number(found));
    return found;
}

}  // namespace kestiva::link
