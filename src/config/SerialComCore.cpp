#include "config/SerialComCore.h"

#include <cmath>

#include "link/Link.h"
#include "platform/EventLoop.h"
#include "shared/Formats.h"

namespace kestiva::config {

namespace {

using link::Digits;

// A whole number as the window keeps it (32 bits; 0 beyond them).
int wholeNumber(double v) {
    const double r = std::nearbyint(v);
    return std::isfinite(r) && std::fabs(r) < 2147483647.0 ? static_cast<int>(r) : 0;
}

// A list choice goes out as its code in number text: two blanks before it.
QString listSetRequest(int prm, int code) {
    return link::setRequest(prm, Digits::Three, shared::numberText(code));
}

}  // namespace

SerialComCore::SerialComCore(ui::ControlView &view, QObject *parent)
    : QObject(parent), view_(view) {
    Timer1.setSingleShot(true);
    Timer1.setInterval(kLoadGuardMs);
    connect(&life_, &ui::WindowLife::closing, &Timer1, &platform::ClockTimer::stop);
}

void SerialComCore::select(int ctl, int index) {
    if (index < 0 || index >= view_.listCount(ctl)) {
        index = -1;
    }
    view_.setListIndex(ctl, index);
}

void SerialComCore::EnableBusFields(int busType) {
    for (int ctl : busFields()) {
        view_.enableControl(ctl, busFieldEnabled(busType, ctl));
    }
}

void SerialComCore::showAddress(bool replied, double value) {
    // Without a reply the box is emptied and the current address stays.
    if (!replied) {
        view_.setControlText(SerialCtl::Text_Address, QString());
        return;
    }
    Address = wholeNumber(value);
    view_.setControlText(SerialCtl::Text_Address, QString::number(Address));
}

// ---- Load ----

void SerialComCore::load() {
    const ui::WindowLife::Handler running(life_);
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    struct Ended {
        const ui::WindowLife::StillOpen &open;
        bool &ended;
        ~Ended() {
            if (open) {
                ended = true;
            }
        }
    } ended{open, loadEnded_};

    Timer1.start();
    platform::pumpPending();
    if (!open) {
        return;
    }
    QString reply;
    // The load takes the code from the first character of the reply's value alone.
    if (!link::MeterTransaction(link::readRequest(121), reply) || !open) {
        return;  // a silent meter: nothing selected, enabled or disabled
    }
    BaudCode = replyCode(reply, 121).value_or(0);
    select(SerialCtl::Combo_baud, BaudCodeToIndex(BaudCode));

    link::MeterTransaction(link::readRequest(122), reply);
    if (!open) {
        return;
    }
    ParityCode = replyCode(reply, 122).value_or(0);
    select(SerialCtl::Combo_parity, ParityCode);

    link::MeterTransaction(link::readRequest(125), reply);
    if (!open) {
        return;
    }
    BusTypeCode = replyCode(reply, 125).value_or(0);
    select(SerialCtl::Combo_bus_type, BusTypeCode);
    ReadBusAddress();
    if (!open) {
        return;
    }
    if (BusTypeCode == BusType::BACnet) {
        walkRows(
            bacnetReadRows(),
            [this, &open](int box, const QString &text) {
                if (open) {
                    view_.setControlText(box, text);
                }
            },
            BadUnit::WriteEmpty, [](int) {}, [&open] { return !open; });
        if (!open) {
            return;
        }
    }
    EnableBusFields(BusTypeCode);
}

void SerialComCore::ReadBusAddress() {
    const BusAddress *address = busAddress(BusTypeCode);
    if (address == nullptr) {
        return;  // no address on this bus: the box keeps its text
    }
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    QString reply;
    const bool replied = link::MeterTransaction(link::readRequest(address->setter.prm), reply);
    if (open) {
        showAddress(replied, link::replyNumber(reply, link::valueColumn(address->setter.prm)));
    }
}

// ---- Choices ----

void SerialComCore::listChosen(int ctl, int index) {
    if (closed()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    if (Timer1.isActive()) {
        view_.putBackChoice(ctl);  // ignored: the list shows what it did
        return;
    }
    switch (ctl) {
        case SerialCtl::Combo_bus_type:
            busTypeChosen(index);
            break;
        case SerialCtl::Combo_baud:
            baudChosen(index);
            break;
        case SerialCtl::Combo_parity:
            parityChosen(index);
            break;
        default:
            break;
    }
}

std::optional<int> SerialComCore::sendCode(int prm, int code) {
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    QString reply;
    link::SendSetCommand(listSetRequest(prm, code), reply);
    if (!open) {
        return std::nullopt;
    }
    link::MeterTransaction(link::readRequest(prm), reply);
    if (!open) {
        return std::nullopt;
    }
    return link::replyInt(reply, link::valueColumn(prm));
}

void SerialComCore::busTypeChosen(int index) {
    const std::optional<int> held = sendCode(125, index);
    if (!held) {
        return;
    }
    BusTypeCode = *held;
    select(SerialCtl::Combo_bus_type, BusTypeCode);
    EnableBusFields(BusTypeCode);
    ReadBusAddress();  // the BACnet boxes are not read here
}

void SerialComCore::baudChosen(int index) {
    const std::optional<int> code = busBaudCode(BusTypeCode, baudCodeAt(index));
    if (!code) {
        return;  // nothing sent; the choice stays
    }
    const std::optional<int> held = sendCode(121, *code);
    if (!held) {
        return;
    }
    BaudCode = *held;
    select(SerialCtl::Combo_baud, BaudCodeToIndex(BaudCode));
}

void SerialComCore::parityChosen(int index) {
    const std::optional<int> held = sendCode(122, index);
    if (!held) {
        return;
    }
    ParityCode = *held;
    select(SerialCtl::Combo_parity, ParityCode);
}

// ---- Boxes ----

void SerialComCore::boxClicked(int box) {
    if (closed()) {
        return;
    }
    const bool address = box == SerialCtl::Text_Address;
    const BusAddress *bus = busAddress(BusTypeCode);
    const SetterRow *row = !address ? bacnetSetter(box) : bus != nullptr ? &bus->setter : nullptr;
    if (row == nullptr) {
        return;  // the address box on a bus without an address
    }
    const ui::WindowLife::Handler running(life_);
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    const SetterResult result = runSetter(
        *row,
        [this, &open](int ctl, const QString &text) {
            if (open) {
                view_.setControlText(ctl, text);
            }
        },
        [&open] { return !open; });
    if (open && address && result.sent) {
        showAddress(result.readBackOk, result.value);
    }
}

}  // namespace kestiva::config
