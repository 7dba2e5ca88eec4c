#include "portwindow/PortSearch.h"

#include "link/Link.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedState.h"

namespace kestiva::portwindow {

namespace {

bool inSearchRange(int p) {
    return p >= 1 && p <= kLastSearchedPort;
}

void tellInvalidPort() {
    platform::messageBox(QStringLiteral("Invalid Port !"), platform::Buttons::Ok,
                         platform::Icon::Critical, QStringLiteral("Com Port Error"));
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

bool askMeterModelOn(int p) {
    if (!link::openPort(p)) {
        return false;
    }
    // The search runs before the checksum setting is applied: the link still
    // sends checksum characters, so a meter with checksum off is not found.
    QString reply;
    link::MeterTransaction(link::readRequest(59), reply);
    link::closePort();
    return reply.contains(QStringLiteral("KX"));
}

int FindUsbPort(int start, const std::function<bool()> &stop) {
    // A stored text that is not a port of the search reads as none remembered.
    const int remembered = shared::settings::usbPort().readInt();
    const int found = searchMeterPort(remembered, start, askMeterModelOn, stop);
    link::closePort();
    if (found == kSearchAbandoned) {
        return found;
    }
    if (found == kPortNotFound) {
        platform::messageBox(QStringLiteral("KX4B USB Port was not found"));
    }
    shared::settings::usbPort().write(QString::number(found));
    return found;
}

bool OpenChosenPort(int number, bool checksumOff) {
    if (number < 1 || !link::openPort(number)) {
        tellInvalidPort();
        return false;
    }
    shared::settings::commPort().write(QString::number(number));
    link::setChecksumDisabled(checksumOff);
    shared::settings::checksumDisabled().write(checksumOff ? QStringLiteral("1")
                                                           : QStringLiteral("0"));
    // Open once more with the final settings, as the link will use it.
    if (!link::openPort(number)) {
        tellInvalidPort();
        return false;
    }
    shared::flags().CommEnabled = true;
    return true;
}

}  // namespace kestiva::portwindow
