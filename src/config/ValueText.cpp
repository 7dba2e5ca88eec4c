/*
 * Turns a meter reply into the text a configuration box shows: where the value starts, how its
 * number is written and which unit name follows it. The three boxText overloads form a chain. The
 * read overload settles a missing reply, or a reply without a number, by the window's BoxRules.
 * The text overload keeps the text or pulls its leading number. The number overload formats by the
 * recipe's form, and withUnit adds the label, the unit name and the suffix.
 */
#include "config/ValueText.h"

#include <cmath>

#include "link/Protocol.h"
#include "platform/Numbers.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/UnitNames.h"

namespace kestiva::config {

// withBlank moves the start one column left, onto the blank before the value; a value column of 6
// becomes 5.
int valueStart(int prm, bool withBlank) {
    return link::valueColumn(prm) - (withBlank ? 1 : 0);
}

QString replyText(const QString &reply, int column, int cut) {
    const QString text = link::replyFrom(reply, column);
    // A cut of zero or less keeps everything from the column on; a cut of 3 on "12.50" gives
    // "12.".
    return cut > 0 ? text.left(cut) : text;
}

QString fixedDecimals(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString regionalDecimals(double value, int decimals, const QLocale &locale) {
    return locale.toString(value, 'f', decimals);
}

QString maskedText(const QString &text) {
    return QString(text.size(), u'*');
}

// The area name goes by the flow unit code, so the pipe units switch between inches and
// millimetres along with that code.
bool pipeInInches() {
    return shared::areaUnitByCode() == QLatin1String("Ft^2");
}

// Every unit other than None, Temperature and Pressure maps to the flow code, so BoxRules::knows
// asks about the flow code for Area, Velocity, Total and the pipe units.
std::optional<shared::UnitKind> unitCodeOf(UnitName unit) {
    switch (unit) {
        case UnitName::None:
            return std::nullopt;
        case UnitName::Temperature:
            return shared::UnitKind::Temp;
        case UnitName::Pressure:
            return shared::UnitKind::Press;
        default:
            return shared::UnitKind::Flow;  // the flow code names these units
    }
}

QString unitName(UnitName unit) {
    switch (unit) {
        case UnitName::None:
            return QString();
        case UnitName::Flow:
            return shared::flowUnitByCode();
        case UnitName::Temperature:
            return shared::tempUnitByCode();
        case UnitName::Pressure:
            return shared::pressUnitByCode();
        case UnitName::Area:
            return shared::areaUnitByCode();
        case UnitName::Velocity:
            return shared::velocityUnitByCode();
        case UnitName::Total:
            return shared::currentUnits().TotalUnitName;
        case UnitName::PipeLength:
            return pipeInInches() ? QStringLiteral("in") : QStringLiteral("mm");
        case UnitName::PipeArea:
            return pipeInInches() ? QStringLiteral("Ft^2") : QStringLiteral("M^2");
    }
    return QString();
}

bool unitCodeInTable(UnitName unit) {
    const shared::CurrentUnits &u = shared::currentUnits();
    auto within = [](int code, int count) { return code >= 0 && code < count; };
    switch (unit) {
        case UnitName::Flow:
        case UnitName::Area:
        case UnitName::Velocity:
        case UnitName::PipeLength:
        case UnitName::PipeArea:
            return within(u.FlowUnitIndex, shared::kFlowUnitCount);
        case UnitName::Temperature:
            return within(u.TempUnitIndex, shared::kTempUnitCount);
        case UnitName::Pressure:
            return within(u.PressUnitIndex, shared::kPressUnitCount);
        default:
            return true;
    }
}

namespace {

// The unit name is added only when the recipe has a unit and the rules know its code, but the
// suffix is always added: label "Density=", value " 1.2", no unit and suffix " Kg/M3" give
// "Density= 1.2 Kg/M3".
QString withUnit(const BoxRecipe &recipe, const QString &value, const BoxRules &rules) {
    QString text = recipe.label + value;
    if (recipe.unit != UnitName::None && rules.knows(recipe.unit)) {
        text += u' ' + unitName(recipe.unit);
    }
    return text + recipe.suffix;
}

// Text, Masked, RawNumber and NumberText all fall to numberText here; Total prefers the recipe's
// pattern when one is set.
QString numberForm(const BoxRecipe &recipe, double value) {
    switch (recipe.form) {
        case ValueForm::Pattern:
            return shared::formatNumber(value, recipe.pattern);
        case ValueForm::Total:
            return recipe.pattern.isEmpty() ? shared::formatConfigTotal(value)
                                            : shared::formatNumber(value, recipe.pattern);
        case ValueForm::TotalNumber:
            return shared::formatConfigTotal(value);
        case ValueForm::Fixed:
            return fixedDecimals(value, recipe.decimals);
        case ValueForm::RegionalFixed:
            return regionalDecimals(value, recipe.decimals);
        default:
            return shared::numberText(value);
    }
}

}  // namespace

BoxRecipe labelledBox(const QString &label, UnitName unit, const QString &suffix) {
    BoxRecipe r;
    r.label = label;
    r.unit = unit;
    r.suffix = suffix;
    return r;
}

bool isTextForm(ValueForm form) {
    return form == ValueForm::Text || form == ValueForm::Masked;
}

bool BoxRules::knows(UnitName unit) const {
    const std::optional<shared::UnitKind> kind = unitCodeOf(unit);
    return !kind || !codeKnown || codeKnown(*kind);
}

QString boxText(const BoxRecipe &recipe, double value, const BoxRules &rules) {
    return withUnit(recipe, numberForm(recipe, value), rules);
}

QString boxText(const BoxRecipe &recipe, const QString &valueText, const BoxRules &rules) {
    // Text and RawNumber keep the text unchanged, and Total falls back to the trimmed text when no
    // leading number parses. The remaining forms always go through the leading number.
    switch (recipe.form) {
        case ValueForm::Text:
        case ValueForm::RawNumber:
            return withUnit(recipe, valueText, rules);
        case ValueForm::Masked:
            return withUnit(recipe, maskedText(valueText), rules);
        case ValueForm::Total:
            if (const auto number = platform::parseLeadingNumber(valueText)) {
                return boxText(recipe, *number, rules);
            }
            return withUnit(recipe, valueText.trimmed(), rules);
        default:
            return boxText(recipe, platform::LeadingNumber(valueText), rules);
    }
}

QString noNumberText(const link::ReplyValue &read) {
    return read.text().isEmpty() ? shared::kNoValueMark : read.text();
}

QString boxText(const BoxRecipe &recipe, const link::ReplyValue &read, const QString &valueText,
                const BoxRules &rules) {
    // A missing reply is settled first and a number box's reply without a number second, so only
    // numbers (and texts, for the text forms) reach the recipe. With labelled rules and noReply
    // "no response", a number box shows its label and "no response", and a text box shows its
    // label alone.
    const bool text = isTextForm(recipe.form);
    if (!read.answered()) {
        const QString label = rules.labelled ? recipe.label : QString();
        return text ? label : label + rules.noReply;
    }
    if (!read.isNumber() && !text) {
        return recipe.label + noNumberText(read);
    }
    return boxText(recipe, valueText, rules);
}

}  // namespace kestiva::config
