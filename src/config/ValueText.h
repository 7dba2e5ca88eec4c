#pragma once
// The pieces every configuration window builds its box texts from: values
// taken from replies where the parameter's value stands, number forms, unit names
// by the current unit codes, and the recipe of a box text (label, value
// form, unit or suffix).

#include <QLocale>
#include <QString>
#include <optional>

namespace kestiva::config {

// ---- Reply values ----

// The column a table row takes the value of a reply to prm from:
// link::valueColumn(prm), or the blank before it when withBlank (the blank
// then shows in a text and counts in a cut, as the meter's tables have it
// for some rows).
int valueStart(int prm, bool withBlank = false);
// The reply from its column-th character (1-based), at most cut characters
// of it (0: to the end). Empty for an empty (failed) reply.
QString replyText(const QString &reply, int column, int cut = 0);
// The leading number of that text, leading blanks skipped, "." as the point
// whatever the locale; 0 when it holds none.
double replyValue(const QString &reply, int column, int cut = 0);

// ---- Numbers ----

// Exactly `decimals` digits after the point, a 0 before it, no sign blank,
// "." whatever the locale: (0.00785398163, 10) -> "0.0078539816". The form
// of the pipe area in "S 032 " requests.
QString fixedDecimals(double value, int decimals);
// The same in the user's regional form (decimal separator and digit
// grouping of the locale): the pipe area boxes.
QString regionalDecimals(double value, int decimals, const QLocale &locale = QLocale());
// One asterisk per character: how a password is shown.
QString maskedText(const QString &text);

// ---- Units ----

enum class UnitName {
    None,
    Flow,         // FlowUnitNames at the flow unit code
    Temperature,  // TempUnitNames at the temperature unit code
    Pressure,     // PressUnitNames at the pressure unit code
    Area,         // AreaUnitNames at the flow unit code
    Velocity,     // VelocityUnitNames at the flow unit code
    Total,        // the current total unit name (TotalUnitName)
    PipeLength,   // "in" when the area unit is "Ft^2", otherwise "mm"
    PipeArea,     // "Ft^2" with the length unit "in", otherwise "M^2"
};
// The name now; "" for a unit code outside its table.
QString unitName(UnitName unit);
// False when the unit's code lies outside its table (its name is then "").
bool unitCodeInTable(UnitName unit);
// True when pipe sizes are in inches (the area unit is "Ft^2").
bool pipeInInches();

// ---- Box texts ----

enum class ValueForm {
    NumberText,     // shared::numberText: " 12.5", " .5", "-3"
    Pattern,        // shared::formatNumber with the recipe's pattern
    Total,          // the configuration total form by magnitude, or the
                    // recipe's pattern when it has one; a text that is no
                    // number is shown trimmed
    TotalNumber,    // the total form by magnitude of the leading number (0 when none)
    Text,           // the text as it came
    Masked,         // one asterisk per character
    Fixed,          // `decimals` decimals, "." (fixedDecimals)
    RegionalFixed,  // `decimals` decimals in the user's form (regionalDecimals)
};

struct BoxRecipe {
    QString label;  // before the value ("Max Freq=")
    ValueForm form = ValueForm::NumberText;
    QString pattern;                 // Pattern, Total
    int decimals = 0;                // Fixed, RegionalFixed
    UnitName unit = UnitName::None;  // a blank and the unit's name after the value
    QString suffix;                  // after the value and unit (" Kg/M3", " Hrs")
};

// The recipe of a labelled box: the label, the value's number text, a blank
// and the unit's name (when it has one), the suffix.
BoxRecipe labelledBox(const QString &label, UnitName unit = UnitName::None,
                      const QString &suffix = QString());

// The box text of a number (the text forms show its number text).
QString boxText(const BoxRecipe &recipe, double value);
// The box text of a value text: the text forms show it as it is, the number
// forms its leading number (0 when none; Total: the text trimmed).
QString boxText(const BoxRecipe &recipe, const QString &valueText);

}  // namespace kestiva::config
