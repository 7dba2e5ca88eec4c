#include "portwindow/PortSearch.h"

#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "shared/SettingsKeys.h"

namespace kestiva::portwindow {

namespace {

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
    if (!port.setSettings(link::kLineSettings)) {
        return false;
    }
    port.setPortNumber(p);
    if (!port.open()) {
        return false;
    }
    // The search runs before the checksum setting is applied: the link still
    // sends checksum characters, so a meter with checksum off is not found.
    QString reply;
    link::MeterTransaction(link::readRequest(59), reply);
    port.close();
    return reply.contains(QStringLiteral("KX"));
}

int FindUsbPort(platform::SerialPort &port, int start, const std::function<bool()> &stop) {
    // A stored text that is not a port of the search reads as none remembered.
    const int remembered = shared::settings::usbPort().readInt();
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
    shared::settings::usbPort().write(QString::number(found));
    return found;
}

}  // namespace kestiva::portwindow
