#pragma once
// The setter engine of the configuration windows: one row per value box
// (prompt, requests, value kind, read-back, ParamCache field, box recipe,
// follow-up) and one procedure that runs a row. The windows differ in their
// rows, never in the engine.
//
// runSetter: asks the row's prompt (an empty answer or Cancel ends it with
// nothing sent); turns the answer into the value its kind sends and stores
// it in the row's field; sends the set request with SendSetCommand; takes the
// meter's value from the read-back (MeterTransaction), from the set's own
// reply, or keeps the typed one; stores it and writes the box texts. No
// message is shown; a failed exchange counts as an empty reply (the value 0,
// an empty text).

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
};

enum class FollowUp { None, FreqValues };

struct SetterRow {
    int box = -1;
    QString prompt;
    QString title;  // empty: the application title
    bool masked = false;
    UnitName promptUnit = UnitName::None;  // its name follows the prompt ("Enter Pipe Id in mm")
    QString setPrefix;                     // "S 102 " exactly as written
    QString readBack;                      // "R 102" or "R 027 " exactly as written
    QString otherSetPrefix;                // when the choice takes the other pair
    QString otherReadBack;
    RequestChoice choice;
    ValueKind kind = ValueKind::Number;
    ReadBack from = ReadBack::Request;
    int column = 6;  // the meter's value starts at this character of its reply
    int cut = 0;     // at most this many characters of it (0: all)
    double shared::ParamCache::*number = nullptr;
    QString shared::ParamCache::*text = nullptr;
    bool showsTypedFirst = false;   // the box shows the answer (by its recipe) before the set
    bool writesBox = true;          // the box shows the meter's value after the set
    bool emptyWhenNoReply = false;  // a read-back without reply empties the box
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
    bool readBackOk = false;  // the meter's value came (from a reply, or the typed one stands)
    double value = 0;         // the meter's value as a number
};

// Runs one setter; box texts go to show as they are written. stillOpen,
// when given, is asked once the prompt is answered and again before the
// read-back: false ends the setter there, sending nothing more.
SetterResult runSetter(const SetterRow &row, const BoxSink &show,
                       const std::function<bool()> &stillOpen = {});

// Pipe sizes with pi as the meter's tables use it (3.14159265).
inline constexpr double kPipePi = 3.14159265;
double pipeAreaFromId(double diameter, bool inches);  // Ft^2 from in, M^2 from mm
double pipeIdFromArea(double area, bool inches);      // NaN for a negative area

}  // namespace kestiva::config
