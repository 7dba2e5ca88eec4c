#pragma once
// The setter engine of the configuration windows: one row per value box
// (prompt, requests, value kind, read-back, ParamCache field, box recipe,
// follow-up) and one procedure that runs a row. The windows differ in their
// rows, never in the engine.
//
// runSetter: asks the row's prompt (an empty answer or Cancel ends it with
// nothing sent); turns the answer into the value its kind sends and stores
// it in the row's field; sends the set request (its parameter's, written by
// link::setRequest) with SendSetCommand; takes the
// meter's value from the read-back (MeterTransaction), from the set's own
// reply, or keeps the typed one; stores it and writes the box texts. No
// message is shown. Only a number the meter gave (for a row of a text, a
// text that came) is stored and taken for the meter's value: a read-back
// without reply or without a number leaves the row's field as it was and
// its boxes say so by the window's box rules (ValueText.h: "no response",
// the meter's "NaN" or "*", an empty box of a text).

#include <QString>
#include <functional>

#include "config/ReadRows.h"
#include "config/ValueText.h"

namespace kestiva::config {

enum class ValueKind {
    Number,       // the answer's leading number (0 when none) in number text
    RawText,      // the answer exactly as typed
    TenDecimals,  // the answer's number with ten decimals, "." (fixedDecimals)
    PipeId,       // a diameter: the area it gives is sent with ten decimals
    PipeArea,     // an area with ten decimals; the pipe ID box follows it
};

enum class ReadBack {
    Request,   // the row's read-back request
    SetReply,  // the value of the reply to the set request
    None,      // the typed value stands
    Unused,    // the read-back request goes out, its reply is not looked at:
               // the typed value stands
};

enum class FollowUp { None, FreqValues };

struct SetterRow {
    int box = -1;
    QString prompt;
    QString title;  // empty: the application title
    bool masked = false;
    UnitName promptUnit = UnitName::None;  // its name follows the prompt ("Enter Pipe Id in mm")
    int prm = -1;                          // set and read back: "S 102 " and "R 102"
    link::Digits digits = link::Digits::Three;  // how both write the number
    bool readBackBlank = false;                 // the read-back has a blank after it ("R 027 ")
    int otherPrm = -1;                          // set and read back when the choice holds
    RequestChoice choice;
    ValueKind kind = ValueKind::Number;
    ReadBack from = ReadBack::Request;
    bool withBlank = false;  // the meter's value starts at the blank before it (valueStart)
    int cut = 0;             // at most this many characters of it (0: all)
    double shared::ParamCache::*number = nullptr;
    QString shared::ParamCache::*text = nullptr;
    bool showsTypedFirst = false;  // the box shows the answer (by its recipe) before the set;
                                   // a read-back without a number replaces it
    bool writesBox = true;         // the box shows the meter's value after the set
    BoxRecipe shown;
    int otherBox = -1;  // PipeId: the area box; PipeArea: the pipe ID box
    BoxRecipe otherShown;
    FollowUp followUp = FollowUp::None;  // what the caller runs after the set
};

struct SetterResult {
    bool sent = false;  // false: no answer, nothing sent, no box changed
    QString setRequest;
    QString boxText;  // what the row's box shows now (when written)
    QString otherBoxText;
    bool readBackOk = false;  // the meter's value came as a number (or the typed one stands)
    double value = 0;         // that number (0 when none came)
};

// Runs one setter; box texts go to show as they are written, by the window's
// box rules. When stopped says so after the prompt or after the set (the
// window closed meanwhile), the setter ends there: nothing more is sent or
// shown.
SetterResult runSetter(const SetterRow &row, const BoxSink &show,
                       const std::function<bool()> &stopped = {}, const BoxRules &rules = {});

// The row with its read-back written with a blank after the number ("R 027 ").
SetterRow readBackBlank(SetterRow row);

// The two pipe size rows, both "S 032 " with ten decimals into CfgPipeArea:
// the pipe ID (a diameter in the length unit; its box shows the answer as
// typed, the area box the set reply's area) and the pipe area (read back
// with "R 032"; the pipe ID box follows with the diameter). Each window
// gives its boxes and their recipes.
SetterRow pipeIdSetter(int box, BoxRecipe typed, int areaBox, BoxRecipe areaShown);
SetterRow pipeAreaSetter(int box, UnitName promptUnit, BoxRecipe shown, int pipeIdBox,
                         BoxRecipe pipeIdShown);

// Pipe sizes with pi as the meter's tables use it (3.14159265).
inline constexpr double kPipePi = 3.14159265;
double pipeAreaFromId(double diameter, bool inches);  // Ft^2 from in, M^2 from mm
double pipeIdFromArea(double area, bool inches);      // NaN for a negative area

}  // namespace kestiva::config
