#include "shared/ParamReaders.h"

#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "link/Link.h"
#include "platform/Numbers.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"
#include "shared/UnitNames.h"

namespace kestiva::shared {

namespace {

// The unit name that a display row's unit kind appends; false when the kind
// appends nothing (an empty name still gets its blank).
bool unitForRow(int row, QString *unit) {
    const ParamTables &tables = paramTables();
    const CurrentUnits &units = currentUnits();
    switch (tables.scan(row).UnitType) {
        case UnitType::Flow:
            *unit = units.FlowUnitName;
            return true;
        case UnitType::Total:
            *unit = units.TotalUnitName;
            return true;
        case UnitType::Temperature:
            *unit = units.TempUnitName;
            return true;
        case UnitType::Velocity:
            *unit = units.VelocityUnitName;
            return true;
        case UnitType::Area:
            *unit = units.AreaUnitName;
            return true;
        case UnitType::OwnText:
            // The catalogue row with the display row's index, not the unit
            // text of the display row itself.
            *unit = tables.prm(row).UnitText;
            return true;
        case UnitType::Pressure:
            *unit = units.PressUnitName;
            return true;
        default:
            return false;
    }
}

// The unit code in the first two characters of the value of a reply to prm;
// none when they hold no number ("*", "NaN").
std::optional<int> unitCodeOfReply(const QString &reply, int prm) {
    return link::ReplyValue::fromReply(reply, link::valueColumn(prm), 2).whole();
}

}  // namespace

CurrentUnits &currentUnits() {
    static CurrentUnits units;
    return units;
}

QString flowUnitByCode() {
    return unitNames().flowName(currentUnits().FlowUnitIndex);
}

QString totalUnitByCode() {
    return unitNames().totalName(currentUnits().FlowUnitIndex);
}

QString velocityUnitByCode() {
    return unitNames().velocityName(currentUnits().FlowUnitIndex);
}

QString areaUnitByCode() {
    return unitNames().areaName(currentUnits().FlowUnitIndex);
}

QString tempUnitByCode() {
    return unitNames().tempName(currentUnits().TempUnitIndex);
}

QString pressUnitByCode() {
    return unitNames().pressName(currentUnits().PressUnitIndex);
}

bool askNanQuestion(const QString &reply, int prm, QString (*questionFor)(int)) {
    static bool questionOpen = false;
    if (flags().NanDetectOff || questionOpen || !reply.contains(kNaNMark)) {
        return false;
    }
    questionOpen = true;
    const auto closed = qScopeGuard([] { questionOpen = false; });
    const platform::Answer answer =
        platform::messageBox(questionFor(prm), platform::Buttons::YesNo);
    if (answer == platform::Answer::Yes) {
        flags().NanDetectOff = true;
    }
    return true;
}

QString nanQuestionText(int prm) {
    return QStringLiteral("Invalid value detected (NaN), Index =") + numberText(prm) +
           QStringLiteral("     Do you want to disable Nan Detect ?");
}

bool replyValueText(const QString &reply, QString *valueText) {
    const std::optional<QString> value = link::valueAfterSecondBlank(reply);
    if (!value) {
        valueText->clear();
        return false;
    }
    *valueText = QLatin1Char(' ') + *value;  // the second blank
    return std::any_of(value->cbegin(), value->cend(), [](QChar c) { return c != u' '; });
}

link::ReplyValue ReadParamValue(int prm) {
    QString reply;
    if (!link::MeterTransaction(link::readRequest(prm, link::Digits::Plain), reply)) {
        return link::ReplyValue::noReply();
    }
    askNanQuestion(reply, prm, nanQuestionText);

    QString valueText;
    const bool hasValue = replyValueText(reply, &valueText);
    link::ClearInputLen();
    return link::ReplyValue::fromText(hasValue ? valueText : QString());
}

std::optional<int> listCode(bool answered, const QString &reply, int prm) {
    return link::ReplyValue::ofRead(answered, reply, link::valueColumn(prm), 1).whole();
}

namespace {

// ReadParamText's text, and whether it is a failure marker.
AutoValue readText(int prm, int row) {
    QString reply;
    const QString request = link::readRequest(prm, link::Digits::Three);
    if (!link::MeterTransaction(request, reply)) {
        // The reply of a failed exchange is empty.
        return {kNoResponseMark + reply, true};
    }
    askNanQuestion(reply, prm, nanQuestionText);

    QString valueText;
    if (!replyValueText(reply, &valueText)) {
        link::ClearInputLen();
        return {kNoValueMark, true};
    }

    const ParamTables &tables = paramTables();
    AutoValue result;
    if (tables.prmByNumber(prm).isText()) {
        result.text = valueText;
    } else if (reply.contains(QLatin1String("Nan"))) {
        result = {kNaNMark, true};
        link::countCommError(QStringLiteral("Nan"));
    } else if (const std::optional<double> value = platform::parseLeadingNumber(valueText)) {
        const QString &pattern = tables.scan(row).DispFormat;
        result.text = pattern.isEmpty() ? numberText(*value) : formatNumber(*value, pattern);
        if (QString unit; unitForRow(row, &unit)) {
            result.text += QLatin1Char(' ') + unit;
        }
    } else {
        // A value that is no number is no reading: what the meter said
        // shows in its place ("*": a parameter it lacks), never a number.
        result = {
            valueText.contains(kNaNMark, Qt::CaseInsensitive) ? kNaNMark : valueText.trimmed(),
            true};
    }
    link::ClearInputLen();
    return result;
}

}  // namespace

QString ReadParamText(int prm, int row) {
    return readText(prm, row).text;
}

AutoValue ReadParamDisplay(int prm, int row) {
    return readText(prm, row);
}

QString AutoValue::withUnit(const QString &unit) const {
    return failed ? text : text + QLatin1Char(' ') + unit;
}

AutoValue ReadParamAuto(int prm, int row) {
    AutoValue value = readText(prm, row);
    if (value.failed) {
        return value;
    }
    // ReadParamText writes the locale's decimal separator; read it back as
    // the point. Its plain number text already uses the point.
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String(".")) {
        value.text.replace(separator, QLatin1String("."));
    }
    value.text = formatMainValue(platform::LeadingNumber(value.text));
    return value;
}

namespace {

// Every store of unit codes by UpdateUnits. A reply that comes back after
// another UpdateUnits stored codes during its wait is older than those codes.
quint64 unitStores = 0;

}  // namespace

int CurrentUnits::code(UnitKind kind) const {
    return kind == UnitKind::Flow   ? FlowUnitIndex
           : kind == UnitKind::Temp ? TempUnitIndex
                                    : PressUnitIndex;
}

quint64 CurrentUnits::codeReading(UnitKind kind) const {
    return kind == UnitKind::Flow   ? FlowCodeReading
           : kind == UnitKind::Temp ? TempCodeReading
                                    : PressCodeReading;
}

void UnitReadBacks::setting(UnitKind kind) {
    setAt_[static_cast<size_t>(kind)] = unitStores;
}

std::optional<int> UnitReadBacks::known(UnitKind kind) {
    const CurrentUnits &units = currentUnits();
    std::optional<quint64> &setAt = setAt_[static_cast<size_t>(kind)];
    if (setAt && units.codeReading(kind) <= *setAt) {
        return std::nullopt;
    }
    setAt.reset();
    return units.code(kind);
}

void UnitReadBacks::readNotKnown(const std::function<bool()> &stopped) {
    for (const UnitKind kind : {UnitKind::Flow, UnitKind::Temp, UnitKind::Press}) {
        if (!known(kind)) {
            UpdateUnits(stopped);
            return;
        }
    }
}

void UpdateUnits(const std::function<bool()> &stopped) {
    CurrentUnits &units = currentUnits();
    auto stop = [&stopped] { return stopped && stopped(); };
    link::Wait_ms(100);
    if (stop()) {
        return;
    }

    const UnitNameTables &names = unitNames();
    QString reply;
    std::optional<int> code;
    // One read; false (and the rest left) when the caller stopped it, or a
    // newer reading was stored while it waited. A read without reply, or
    // whose value holds no number, failed: it gives no code.
    const auto read = [&](int prm, bool *failed) {
        const quint64 before = unitStores;
        const bool ok = link::MeterTransaction(link::readRequest(prm), reply);
        if (stop() || unitStores != before) {
            return false;
        }
        code = ok ? unitCodeOfReply(reply, prm) : std::nullopt;
        *failed = !code;
        return true;
    };
    // The code read, stored with its reading.
    const auto store = [&](int *stored, quint64 *reading) {
        *stored = *code;
        *reading = ++unitStores;
    };

    bool failed = false;
    if (!read(22, &failed) || failed) {
        return;
    }
    store(&units.FlowUnitIndex, &units.FlowCodeReading);
    if (units.FlowUnitIndex >= 0 && units.FlowUnitIndex < kFlowUnitCount) {
        units.FlowUnitName = names.flowName(units.FlowUnitIndex);
        units.TotalUnitName = names.totalName(units.FlowUnitIndex);
        units.VelocityUnitName = names.velocityName(units.FlowUnitIndex);
        units.AreaUnitName = names.areaName(units.FlowUnitIndex);
    }

    // A failed read keeps the code and name the meter last reported.
    if (!read(38, &failed)) {
        return;
    }
    if (!failed) {
        store(&units.TempUnitIndex, &units.TempCodeReading);
        if (units.TempUnitIndex >= 0 && units.TempUnitIndex < kTempUnitCount) {
            units.TempUnitName = names.tempName(units.TempUnitIndex);
        }
    }
    if (read(36, &failed) && !failed) {
        store(&units.PressUnitIndex, &units.PressCodeReading);
        if (units.PressUnitIndex >= 0 && units.PressUnitIndex < kPressUnitCount) {
            units.PressUnitName = names.pressName(units.PressUnitIndex);
        }
    }
}

}  // namespace kestiva::shared
