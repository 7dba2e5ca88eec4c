#include "config/SerialComCore.h"

#include <cmath>

#include "link/Link.h"
#include "platform/EventLoop.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"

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

bool SerialComCore::showCode(int ctl, const ui::ChoiceMark &read, std::optional<int> code,
                             int *store, int (*toIndex)(int)) {
    const std::optional<int> index = code && toIndex != nullptr ? toIndex(*code) : code;
    if (!ui::listTookCode(view_.showListCode(ctl, read, index))) {
        return false;
    }
    *store = *code;
    return true;
}

void SerialComCore::EnableBusFields(int busType) {
    for (int ctl : busFields()) {
        view_.enableControl(ctl, busFieldEnabled(busType, ctl));
    }
}

void SerialComCore::showAddress(bool replied, double value) {
    // Without a reply, or a number in it, the box is emptied and the current
    // address stays.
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
    // Each code is the first character of the reply's value; a read that
    // gives none leaves its list and the code stored as they were.
    ui::ChoiceMark read = ui::ChoiceMark::now();
    QString reply;
    if (!link::MeterTransaction(link::readRequest(121), reply) || !open) {
        return;  // a silent meter: nothing selected, enabled or disabled
    }
    showCode(SerialCtl::Combo_baud, read, shared::listCode(true, reply, 121), &BaudCode,
             &BaudCodeToIndex);

    read = ui::ChoiceMark::now();
    bool ok = link::MeterTransaction(link::readRequest(122), reply);
    if (!open) {
        return;
    }
    showCode(SerialCtl::Combo_parity, read, shared::listCode(ok, reply, 122), &ParityCode);

    read = ui::ChoiceMark::now();
    ok = link::MeterTransaction(link::readRequest(125), reply);
    if (!open) {
        return;
    }
    showCode(SerialCtl::Combo_bus_type, read, shared::listCode(ok, reply, 125), &BusTypeCode);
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
        // A reply without a number ("*", "NaN") is no address, as none is.
        const link::ReplyValue value =
            link::ReplyValue::ofParam(replied, reply, address->setter.prm);
        showAddress(value.isNumber(), value.number());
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

bool SerialComCore::sendCode(int ctl, int prm, int code, int *store, int (*toIndex)(int)) {
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    QString reply;
    link::SendSetCommand(listSetRequest(prm, code), reply);
    if (!open) {
        return false;
    }
    const ui::ChoiceMark read = ui::ChoiceMark::now();
    const bool ok = link::MeterTransaction(link::readRequest(prm), reply);
    if (!open) {
        return false;
    }
    return showCode(ctl, read, shared::listCode(ok, reply, prm), store, toIndex);
}

void SerialComCore::busTypeChosen(int index) {
    busTypeRead_ = sendCode(SerialCtl::Combo_bus_type, 125, index, &BusTypeCode);
    if (busTypeRead_) {
        EnableBusFields(BusTypeCode);
        ReadBusAddress();  // the BACnet boxes are not read here
    }
}

bool SerialComCore::busTypeKnown() {
    if (busTypeRead_) {
        return true;
    }
    const ui::WindowLife::StillOpen open = life_.stillOpen();
    const ui::ChoiceMark read = ui::ChoiceMark::now();
    QString reply;
    const bool ok = link::MeterTransaction(link::readRequest(125), reply);
    if (!open) {
        return false;
    }
    busTypeRead_ =
        showCode(SerialCtl::Combo_bus_type, read, shared::listCode(ok, reply, 125), &BusTypeCode);
    if (busTypeRead_) {
        EnableBusFields(BusTypeCode);
    }
    return busTypeRead_;
}

void SerialComCore::baudChosen(int index) {
    if (!busTypeKnown()) {
        view_.putBackChoice(SerialCtl::Combo_baud);  // nothing sent
        return;
    }
    const std::optional<int> code = busBaudCode(BusTypeCode, baudCodeAt(index));
    if (!code) {
        return;  // nothing sent; the choice stays
    }
    sendCode(SerialCtl::Combo_baud, 121, *code, &BaudCode, &BaudCodeToIndex);
}

void SerialComCore::parityChosen(int index) {
    sendCode(SerialCtl::Combo_parity, 122, index, &ParityCode);
}

// ---- Boxes ----

void SerialComCore::boxClicked(int box) {
    if (closed()) {
        return;
    }
    const ui::WindowLife::Handler running(life_);
    const bool address = box == SerialCtl::Text_Address;
    if (address && !busTypeKnown()) {
        return;  // which address the box sets depends on the bus
    }
    const BusAddress *bus = busAddress(BusTypeCode);
    const SetterRow *row = !address ? bacnetSetter(box) : bus != nullptr ? &bus->setter : nullptr;
    if (row == nullptr) {
        return;  // the address box on a bus without an address
    }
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
