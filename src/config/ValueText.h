#pragma once
// The pieces every configuration window builds its box texts from: values
// taken from replies where the parameter's value stands, number forms, unit names
// by the current unit codes, the recipe of a box text (label, value
// form, unit or suffix), and the one rule for what a box shows when a read
// gave no number of the meter's (BoxRules).

#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

#include "link/Protocol.h"
#include "shared/ParamReaders.h"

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
// The unit code a unit's name goes by; none for UnitName::None.
std::optional<shared::UnitKind> unitCodeOf(UnitName unit);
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
    TotalNumber,    // the total form by magnitude of the leading number
    RawNumber,      // a number shown as it was written (the meter's text, the typed answer)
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

// A box of a text (Text, Masked) rather than of a number (every other form).
bool isTextForm(ValueForm form);

// What a window's boxes show where a read gave no number of the meter's, and
// which unit names they may carry. Each window gives its own once; the read
// rows (ReadRows.h) and the setters (Setters.h) apply them to every box by
// what the read gave (link::ReplyValue) and the box's form:
// - no reply: a box of a number shows `noReply`, a box of a text nothing;
//   after the box's label in a window whose boxes keep it (`labelled`);
// - a reply without a number: a box of a number shows its label and what
//   the meter said ("NaN", "*"; the readers' "????" when it said nothing),
//   without unit or suffix, never 0; a box of a text shows the text;
// - a number: the recipe's text, whose unit name it carries only while the
//   window knows that unit's code (`codeKnown`): after a unit set not read
//   back the name last read may not be the meter's, and the value goes
//   without one.
// The default (no word, unlabelled, every code known) empties the boxes of
// a read without reply.
struct BoxRules {
    QString noReply;
    bool labelled = false;
    std::function<bool(shared::UnitKind)> codeKnown;  // empty: every code is known

    // The unit's code is known (a unit without a code always is).
    bool knows(UnitName unit) const;
};

// The box text of a number (the text forms show its number text).
QString boxText(const BoxRecipe &recipe, double value, const BoxRules &rules = {});
// The box text of a value text: the text forms show it as it is, the number
// forms its leading number (0 when none; Total: the text trimmed).
QString boxText(const BoxRecipe &recipe, const QString &valueText, const BoxRules &rules = {});
// The box text of what a read gave, by the window's rules (above); valueText
// is the value's text as it came (what the text forms and RawNumber show).
QString boxText(const BoxRecipe &recipe, const link::ReplyValue &read, const QString &valueText,
                const BoxRules &rules);
// What a box of a number shows for a reply without a number: what the meter
// said, or the readers' "????" when it said nothing.
QString noNumberText(const link::ReplyValue &read);

}  // namespace kestiva::config
