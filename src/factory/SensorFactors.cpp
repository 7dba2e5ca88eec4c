#include "factory/SensorFactors.h"

#include <optional>

#include "factory/FactoryActions.h"
#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "factory/FactoryTables.h"
#include "link/Link.h"
#include "platform/Numbers.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"

namespace kestiva::factory {

namespace {

const QString kNoResponse = QStringLiteral("No response detected");
const QString kMeasuredVoltageZero =
    QStringLiteral("Cannot calculate new ADC factor because the measured CSV voltage is zero");
const QString kEnteredVoltageZero = QStringLiteral("The entered voltage must not be zero");
const QString kDefaultRatio = QStringLiteral("0.2");
constexpr int kLiveResistance = 120;

struct Entry {
    double value = 0;
    bool offset = false;  // the text holds a sign somewhere (also "2.5e-1")
};

// The typed entry; none when cancelled or left empty, or when the window
// closed meanwhile.
std::optional<Entry> askEntry(FactoryCore &core, const QString &prompt, const QString &title) {
    const platform::InputAnswer answer = platform::inputBox(prompt, title);
    if (answer.cancelled || answer.text.isEmpty() || core.closing()) {
        return std::nullopt;
    }
    return Entry{platform::LeadingNumber(answer.text),
                 answer.text.contains(u'+') || answer.text.contains(u'-')};
}

enum class Outcome { Ok, NoResponse, NotANumber, Closed };

Outcome outcome(FactoryCore &core, bool ok) {
    if (core.closing()) {
        return Outcome::Closed;
    }
    return ok ? Outcome::Ok : Outcome::NoResponse;
}

// A read whose number the operation takes: a reply without a number ends
// it as a failed read does, with its own box (told how it ends: after a
// read the calculation starts from, nothing was written). value is set only
// for a number.
Outcome readNumber(FactoryCore &core, const QString &request, double &value,
                   const QString &noNumberEnd = QString()) {
    const link::ReplyValue read = readAfterSecondBlank(request);
    const Outcome o = outcome(core, read.answered());
    if (o != Outcome::Ok) {
        return o;
    }
    if (!read.isNumber()) {
        platform::messageBox(noNumberText(request) + noNumberEnd);
        return Outcome::NotANumber;
    }
    value = read.number();
    return Outcome::Ok;
}

// A reading a calculation writes from.
Outcome readInput(FactoryCore &core, const QString &request, double &value) {
    return readNumber(core, request, value, QStringLiteral("; nothing was written."));
}

Outcome sendSet(FactoryCore &core, const QString &request) {
    QString reply;
    return outcome(core, link::SendSetCommand(request, reply));
}

// True when the operation ends at this exchange: silently once the window
// has closed, with the no-response box when the meter did not answer.
bool endsHere(Outcome o) {
    if (o == Outcome::NoResponse) {
        platform::messageBox(kNoResponse);
    }
    return o != Outcome::Ok;
}

// The reads and sets of the ratios and points write their numbers plainly.
QString readRequest(int prm) {
    return link::readRequest(prm, link::Digits::Plain);
}

// What a calculation starts from: the entry, then the meter's measured
// voltage and its present value; none when the operation ends there.
struct Start {
    Entry entry;
    double measured = 0;
    double present = 0;
};

std::optional<Start> start(FactoryCore &core, const QString &prompt, const QString &title,
                           const QString &voltageRead, const QString &presentRead) {
    const std::optional<Entry> entry = askEntry(core, prompt, title);
    if (!entry) {
        return std::nullopt;
    }
    Start s{*entry};
    if (endsHere(readInput(core, voltageRead, s.measured)) ||
        endsHere(readInput(core, presentRead, s.present))) {
        return std::nullopt;
    }
    return s;
}

}  // namespace

FactorRecord adcFactor() {
    return {QStringLiteral("Enter actual CVS voltage or offset with +/- sign"),
            QStringLiteral("Calculate CSV factor"),
            15,
            47,
            Ctl::Text_adc_factor,
            QStringLiteral("AdcF=")};
}

FactorRecord adc24Factor() {
    return {QStringLiteral("Enter actual CVS voltage or offset with a +/-sign"),
            QStringLiteral("Calculate CSV factor"),
            234,
            235,
            Ctl::Text_adc24_cv,
            QStringLiteral("Adc24F=")};
}

RatioRecord tsiRatio() {
    RatioRecord r;
    r.prompt = QStringLiteral("Enter actual TSI voltage");
    r.title = QStringLiteral("Calculate TSI ratio");
    r.voltagePrm = 117;
    r.ratioPrm = 126;
    r.defaultQuestion = QStringLiteral(
        "Cannot calculate new Tsi ratio because Tsi volt is zero, do you want to set a default TSi "
        "ratio to 0.2 ?");
    r.computedField = &shared::ParamCache::CfgTsiRatio;
    r.box = Ctl::Text_tsi_ratio;
    r.label = QStringLiteral("TsiRatio=");
    return r;
}

RatioRecord rtd9Ratio() {
    const bool kx5 = versionHas("KX5");
    RatioRecord r;
    r.prompt = QStringLiteral("Enter actual RTD9 voltage");
    r.title = QStringLiteral("Calculate RTD9 ratio");
    r.voltagePrm = kx5 ? 244 : 149;
    r.ratioPrm = kx5 ? 245 : 150;
    r.defaultWhenRatioZero = true;
    r.defaultQuestion = QStringLiteral(
        "Cannot calculate new rtd9 ratio because the old rtd9 ratio or the old rtd9 volt is zero, "
        "do you want to set a default rtd9 ratio to 0.2 ?");
    r.box = Ctl::Text_rtd9_ratio;
    r.label = QStringLiteral("RTD9Ratio=");
    r.oneBlank = true;
    return r;
}

SampleRecord hiResPoint() {
    return {109, Ctl::Text_hires, QStringLiteral("Hi res=")};
}

SampleRecord loResPoint() {
    return {110, Ctl::Text_lores, QStringLiteral("Lo res=")};
}

void calcFactor(FactoryCore &core, const FactorRecord &record) {
    const QString factorRead = link::readRequest(record.factorPrm);
    const std::optional<Start> s =
        start(core, record.prompt, record.title, link::readRequest(record.voltagePrm), factorRead);
    if (!s) {
        return;
    }
    if (s->measured == 0) {
        platform::messageBox(kMeasuredVoltageZero);
        return;
    }
    const double x = s->entry.value;
    const double next =
        s->entry.offset ? s->present + s->present * x / s->measured : x / s->measured * s->present;
    double held = 0;
    const QString set =
        link::setRequest(record.factorPrm, link::Digits::Three, shared::numberText(next));
    if (endsHere(sendSet(core, set)) || endsHere(readNumber(core, factorRead, held))) {
        return;
    }
    shared::paramCache().CfgAdcFactor = held;  // either ADC's factor
    core.show(record.box, record.label + shared::numberText(held));
    link::resumeRefresh();
}

void calcRatio(FactoryCore &core, const RatioRecord &record) {
    const std::optional<Start> s =
        start(core, record.prompt, record.title, readRequest(record.voltagePrm),
              readRequest(record.ratioPrm));
    if (!s) {
        return;
    }
    const double measured = s->measured;
    const double ratio = s->present;
    // The set's outcome is not looked at: the read-back says what the meter
    // holds, and one that fails or holds no number ends the operation.
    double held = 0;
    if (measured == 0 || (record.defaultWhenRatioZero && ratio == 0)) {
        if (platform::messageBox(record.defaultQuestion, platform::Buttons::YesNo) !=
            platform::Answer::Yes) {
            link::resumeRefresh();
            return;
        }
        if (core.closing()) {
            return;
        }
        if (sendSet(core, link::setRequest(record.ratioPrm, link::Digits::Plain, kDefaultRatio)) ==
                Outcome::Closed ||
            endsHere(readNumber(core, readRequest(record.ratioPrm), held))) {
            return;
        }
    } else {
        if (s->entry.value == 0) {
            platform::messageBox(kEnteredVoltageZero);
            return;
        }
        const double next = measured / s->entry.value * ratio;
        const QString value =
            record.oneBlank ? shared::plainNumberText(next) : shared::numberText(next);
        if (sendSet(core, link::setRequest(record.ratioPrm, link::Digits::Plain, value)) ==
                Outcome::Closed ||
            endsHere(readNumber(core, readRequest(record.ratioPrm), held))) {
            return;
        }
        if (record.computedField != nullptr) {
            shared::paramCache().*record.computedField = held;
        }
    }
    core.show(record.box, record.label + shared::numberText(held));
    link::resumeRefresh();
}

void sampleResistance(FactoryCore &core, const SampleRecord &record) {
    double resistance = 0;
    if (endsHere(readInput(core, readRequest(kLiveResistance), resistance))) {
        return;
    }
    const QString value = shared::numberText(resistance);
    const QString set = link::setRequest(record.pointPrm, link::Digits::Plain, value);
    // The read-back is the set request with "R" for "S", its value text kept.
    const QString readBack =
        link::request(link::Verb::Read, record.pointPrm, link::Digits::Plain, value);
    double held = 0;
    if (endsHere(sendSet(core, set)) || endsHere(readNumber(core, readBack, held))) {
        return;
    }
    core.show(record.box, record.label + shared::numberText(held) + QStringLiteral(" Ohm"));
}

void installFactorHandlers(FactoryCore &core) {
    core.setClickHandler(Ctl::Check_adcf_calc, [&core] { calcFactor(core, adcFactor()); });
    core.setClickHandler(Ctl::Check_adc24_cal, [&core] { calcFactor(core, adc24Factor()); });
    core.setClickHandler(Ctl::Check_tsi_calc, [&core] { calcRatio(core, tsiRatio()); });
    core.setClickHandler(Ctl::Check_rtd9_ratio_cal, [&core] { calcRatio(core, rtd9Ratio()); });
    core.setClickHandler(Ctl::Check_hiressmpl, [&core] { sampleResistance(core, hiResPoint()); });
    core.setClickHandler(Ctl::Check_loressmpl, [&core] { sampleResistance(core, loResPoint()); });
}

}  // namespace kestiva::factory
