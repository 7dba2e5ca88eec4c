#include "config/ValueText.h"

#include <cmath>

#include "link/Protocol.h"
#include "platform/Numbers.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/UnitNames.h"

namespace kestiva::config {

int valueStart(int prm, bool withBlank) {
    return link::valueColumn(prm) - (withBlank ? 1 : 0);
}

QString replyText(const QString &reply, int column, int cut) {
    const QString text = link::replyFrom(reply, column);
    return cut > 0 ? text.left(cut) : text;
}

double replyValue(const QString &reply, int column, int cut) {
    return cut > 0 ? link::replyNumber(replyText(reply, column, cut), 1)
                   : link::replyNumber(reply, column);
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

bool pipeInInches() {
    return shared::areaUnitByCode() == QLatin1String("Ft^2");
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

QString withUnit(const BoxRecipe &recipe, const QString &value) {
    QString text = recipe.label + value;
    if (recipe.unit != UnitName::None) {
        text += u' ' + unitName(recipe.unit);
    }
    return text + recipe.suffix;
}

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

QString boxText(const BoxRecipe &recipe, double value) {
    return withUnit(recipe, numberForm(recipe, value));
}

QString boxText(const BoxRecipe &recipe, const QString &valueText) {
    switch (recipe.form) {
        case ValueForm::Text:
            return withUnit(recipe, valueText);
        case ValueForm::Masked:
            return withUnit(recipe, maskedText(valueText));
        case ValueForm::Total:
            if (const auto number = platform::parseLeadingNumber(valueText)) {
                return boxText(recipe, *number);
            }
            return withUnit(recipe, valueText.trimmed());
        default:
            return boxText(recipe, platform::LeadingNumber(valueText));
    }
}

}  // namespace kestiva::config
