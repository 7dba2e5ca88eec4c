/*
 * Runs one setter row. It prompts for a value, converts it by the row's kind and sends the set. It
 * takes the meter's value from the set reply, a read-back or the typed answer, stores only what
 * the meter gave, then writes the row's box and its companion box. The pipe helpers convert
 * between a diameter and an area for the two pipe-size rows, which both set parameter 32 into
 * CfgPipeArea and keep each other's box in step.
 */
#include "config/Setters.h"

#include <cmath>

#include "link/Link.h"
#include "platform/Numbers.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"

namespace kestiva::config {

namespace {

constexpr int kPipeAreaParam = 32;

// The read-back of a row for the parameter its set went to.
QString readBackRequest(const SetterRow &row, int prm) {
    // The row's digits apply to the read-back as well as to the set, so both name the parameter
    // the same way.
    return row.readBackBlank ? link::readRequestWithBlank(prm, row.digits)
                             : link::readRequest(prm, row.digits);
}

}  // namespace

double pipeAreaFromId(double diameter, bool inches) {
    // Inches become feet and millimetres become metres: 100 mm gives 0.1 m and an area of 0.1 *
    // 0.1 * 3.14159265 / 4 ≈ 0.0078539816 m².
    const double metres = diameter / (inches ? 12.0 : 1000.0);
    return metres * metres * kPipePi / 4.0;
}

double pipeIdFromArea(double area, bool inches) {
    // A negative area has no real diameter. runSetter calls this only for a value of 0 or more.
    if (area < 0) {
        return std::nan("");
    }
    // The inverse of pipeAreaFromId: 0.0078539816 m² gives sqrt(0.01) = 0.1 m, that is 100 mm.
    return std::sqrt(area * 4.0 / kPipePi) * (inches ? 12.0 : 1000.0);
}

SetterRow readBackBlank(SetterRow row) {
    row.readBackBlank = true;
    return row;
}

SetterRow pipeIdSetter(int box, BoxRecipe typed, int areaBox, BoxRecipe areaShown) {
    SetterRow r;
    r.box = box;
    r.prompt = QStringLiteral("Enter Pipe Id in ");
    r.promptUnit = UnitName::PipeLength;
    r.prm = kPipeAreaParam;
    r.kind = ValueKind::PipeId;
    r.from = ReadBack::SetReply;
    r.number = &shared::ParamCache::CfgPipeArea;
    r.showsTypedFirst = true;
    // The ID box keeps the typed answer and only a read without a number replaces it; the area box
    // is filled from the set reply.
    r.writesBox = false;
    r.shown = std::move(typed);
    r.otherBox = areaBox;
    r.otherShown = std::move(areaShown);
    return r;
}

SetterRow pipeAreaSetter(int box, UnitName promptUnit, BoxRecipe shown, int pipeIdBox,
                         BoxRecipe pipeIdShown) {
    SetterRow r;
    r.box = box;
    r.prompt = QStringLiteral("Enter Pipe Area in ");
    r.promptUnit = promptUnit;
    r.prm = kPipeAreaParam;
    r.kind = ValueKind::PipeArea;
    r.number = &shared::ParamCache::CfgPipeArea;
    r.shown = std::move(shown);
    r.otherBox = pipeIdBox;
    r.otherShown = std::move(pipeIdShown);
    return r;
}

SetterResult runSetter(const SetterRow &row, const BoxSink &show,
                       const std::function<bool()> &stopped, const BoxRules &rules) {
    SetterResult result;
    QString prompt = row.prompt;
    if (row.promptUnit != UnitName::None) {
        prompt += unitName(row.promptUnit);
    }
    const platform::InputAnswer answer =
        platform::inputBox(prompt, row.title, QString(), row.masked);
    // Cancel, an empty answer or a close during the prompt leaves sent false, with nothing sent or
    // shown.
    if (answer.cancelled || answer.text.isEmpty() || (stopped && stopped())) {
        return result;
    }
    const bool inches = pipeInInches();
    const bool textKind = row.kind == ValueKind::RawText;
    // Both None and Unused keep the typed value as the meter's, so it is stored in the cache
    // before the set goes out.
    const bool typedStands = row.from == ReadBack::None || row.from == ReadBack::Unused;
    shared::ParamCache &cache = shared::paramCache();

    // The value as it goes out.
    double value = 0;
    QString text;
    switch (row.kind) {
        case ValueKind::RawText:
            text = answer.text;
            break;
        case ValueKind::PipeId:
            // PipeId sends the area, not the diameter, so value holds the area from here on.
            value = pipeAreaFromId(platform::LeadingNumber(answer.text), inches);
            text = fixedDecimals(value, 10);
            break;
        case ValueKind::TenDecimals:
        case ValueKind::PipeArea:
            value = platform::LeadingNumber(answer.text);
            text = fixedDecimals(value, 10);
            break;
        case ValueKind::Number:
            value = platform::LeadingNumber(answer.text);
            text = shared::numberText(value);
            break;
    }
    if (typedStands) {  // the typed value is the one stored
        if (row.number != nullptr) {
            cache.*row.number = value;
        }
        if (row.text != nullptr) {
            cache.*row.text = answer.text;
        }
    }
    if (row.showsTypedFirst) {
        result.boxText = boxText(row.shown, answer.text, rules);
        show(row.box, result.boxText);
    }

    // Set and read-back both use this parameter, so the other parameter gets its own read-back and
    // value column.
    const int prm = row.choice.takesOther() ? row.otherPrm : row.prm;
    result.setRequest = link::setRequest(prm, row.digits, text);
    result.sent = true;
    QString setReply;
    const bool setAnswered = link::SendSetCommand(result.setRequest, setReply);
    // A close during the set ends here: the cache may already hold the typed value, but no
    // read-back goes out and no further box is written.
    if (stopped && stopped()) {
        return result;
    }

    // The meter's value: the typed one, or what the read-back gave.
    link::ReplyValue read;
    if (typedStands) {
        if (row.from == ReadBack::Unused) {
            QString unused;
            link::MeterTransaction(readBackRequest(row, prm), unused);
        }
    } else {
        // SetReply reuses the set's own reply, while Request discards it and reads again.
        QString reply = setReply;
        bool answered = setAnswered;
        if (row.from == ReadBack::Request) {
            reply.clear();
            answered = link::MeterTransaction(readBackRequest(row, prm), reply);
        }
        const int column = valueStart(prm, row.withBlank);
        text = replyText(reply, column, row.cut);
        read = link::ReplyValue::ofRead(answered, reply, column, row.cut);
        // result.value carries this number; readBackOk tells callers whether it counts as the
        // meter's.
        value = read.number();
        // Only what the meter gave is stored: a number, a text that came.
        if (row.number != nullptr && read.isNumber()) {
            cache.*row.number = value;
        }
        if (row.text != nullptr && read.answered()) {
            cache.*row.text = text;
        }
    }
    const bool meterNumber = typedStands || read.isNumber();
    result.readBackOk = meterNumber;
    result.value = value;

    // A writesBox row shows the meter's reply by the failure rules, or the typed value when that
    // stands; a row that showed the typed answer first replaces it only when the meter gave no
    // number.
    if (row.writesBox) {
        if (!typedStands) {
            result.boxText = boxText(row.shown, read, text, rules);
        } else {
            result.boxText =
                textKind ? boxText(row.shown, text, rules) : boxText(row.shown, value, rules);
        }
        show(row.box, result.boxText);
    } else if (row.showsTypedFirst && !meterNumber) {
        // The answer it shows is not the meter's.
        result.boxText = boxText(row.shown, read, text, rules);
        show(row.box, result.boxText);
    }
    if (row.otherBox >= 0) {
        // Without a meter number the companion box gets the failure text. Otherwise PipeId shows
        // the area from the set reply and PipeArea the diameter derived from the area. A negative
        // area leaves the text empty and the companion box untouched.
        if (!meterNumber) {
            result.otherBoxText = boxText(row.otherShown, read, text, rules);
        } else if (row.kind == ValueKind::PipeId) {
            result.otherBoxText = boxText(row.otherShown, value, rules);
        } else if (row.kind == ValueKind::PipeArea && value >= 0) {
            result.otherBoxText = boxText(row.otherShown, pipeIdFromArea(value, inches), rules);
        }
        if (!result.otherBoxText.isEmpty()) {
            show(row.otherBox, result.otherBoxText);
        }
    }
    return result;
}

}  // namespace kestiva::config
