#pragma once
// Readers that turn one meter parameter into a number or display text, and the
// current unit codes and names kept in step with the meter.
//
// Every reader runs one "R" exchange through the meter link and pumps events
// while it waits. A reader works on its own copy of the reply, so an exchange
// started by a handler during the wait or during the NaN question cannot
// hand it another parameter's value.

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "link/Protocol.h"

namespace kestiva::shared {

// The data log's failed-read mark: the number its rows hold for a reading
// that failed or held no number. No reader returns it; readers say what a
// read gave with link::ReplyValue.
constexpr double NoReadingValue = -1e9;

// The readers' failure marks, shown in place of a value: no valid reply, a
// reply without a value, a reply that says NaN. The parameter table's Value
// cells show them too.
inline const QString kNoResponseMark = QStringLiteral("no_resp/");
inline const QString kNoValueMark = QStringLiteral("????");
inline const QString kNaNMark = QStringLiteral("NaN");

// The parameters that hold the meter's unit codes.
namespace UnitCodeParam {
inline constexpr int FlowUnitCode = 22;   // 0-27, index of the four flow-unit tables
inline constexpr int PressUnitCode = 36;  // 0 "mmHG", 1 "Psia", 2 "Bara"
inline constexpr int TempUnitCode = 38;   // 0 "Deg F", 1 "Deg C"
}  // namespace UnitCodeParam

// The three unit codes.
enum class UnitKind { Flow, Temp, Press };

// The current unit codes as the meter last reported them, and the unit names
// that go with them. The names are empty until the first successful
// UpdateUnits; a code outside its table is stored as read while the names keep
// their previous texts.
struct CurrentUnits {
    int FlowUnitIndex = 0;   // the meter's FlowUnitCode
    int TempUnitIndex = 0;   // the meter's TempUnitCode
    int PressUnitIndex = 0;  // the meter's PressUnitCode
    // The count of unit code readings (UpdateUnits) when each code was
    // stored; 0 while it was never read.
    quint64 FlowCodeReading = 0;
    quint64 TempCodeReading = 0;
    quint64 PressCodeReading = 0;
    QString FlowUnitName;
    QString TotalUnitName;
    QString VelocityUnitName;
    QString AreaUnitName;
    QString TempUnitName;
    QString PressUnitName;

    int code(UnitKind kind) const;
    quint64 codeReading(UnitKind kind) const;
};

// The program-wide current units.
CurrentUnits &currentUnits();

// Unit names straight from the unit-name tables by the current unit codes,
// so that a window that rewrites the tables' names shows them at once; ""
// for a code outside its table.
QString flowUnitByCode();
QString totalUnitByCode();
QString velocityUnitByCode();
QString areaUnitByCode();
QString tempUnitByCode();
QString pressUnitByCode();

// Sends "R " and the number without leading zeros and says what the read
// gave, from the text after the reply's second blank ("." as the point
// whatever the locale): a number (its leading number), no number (a value
// that holds none: "NaN", "*", nothing but blanks, or a reply without a
// second blank) or no reply. A reply holding "NaN" first asks the NaN
// question. Whatever shows, plots, logs, stores or sends a value takes
// only a Number.
link::ReplyValue ReadParamValue(int prm);

// A list's code in a read of prm (answered: a reply came): the first
// character where the value stands, as a digit (the ReplyValue of that one
// character, whole). The one rule for every list code read: none for a read
// without reply and for a value that holds no number there ("*", "NaN", a
// blank), so that such a read is never taken for the meter's code.
std::optional<int> listCode(bool answered, const QString &reply, int prm);

// Sends "R " and the number in three digits and returns display text:
//  - "no_resp/" when no valid reply came;
//  - "????" when nothing but blanks follows the reply's second blank;
//  - for a text parameter (catalogue TypeFmt "%s") the value as it came, with
//    its leading blank, without unit;
//  - otherwise the number formatted with the display row's DispFormat (with
//    the locale's decimal separator), or as number text when the row has none,
//    then a blank and the unit of the row's UnitType (UnitType::OwnText: the
//    UnitText of the catalogue row whose index is the display row);
//  - "NaN" when the reply holds "Nan"; that counts one communication error;
//  - for a value that does not start with a number (it is no reading): "NaN"
//    when it holds "NaN" in any case, else what the meter said, without the
//    blanks around it ("*" from a meter that lacks the parameter).
// A parameter or row outside the tables reads as an empty row: a plain number
// without unit.
QString ReadParamText(int prm, int row);

// A value of the main window's kind: the number of a reading formatted by
// its magnitude, or, when no number was read, the reader's failure marker.
struct AutoValue {
    QString text;
    bool failed = false;  // text is ReadParamText's failure marker

    // The number text, a blank and unit; the failure marker alone.
    QString withUnit(const QString &unit) const;
};

// The leading number of ReadParamText (read with the locale's decimal
// separator, which ReadParamText writes), formatted by its magnitude like the
// main window's values ("0" above 10000 ... "0.00000" at 1 and below), without
// the unit. A read that gives a failure marker ("no_resp/", "????", "NaN")
// gives that marker: a failed read never shows as a number.
AutoValue ReadParamAuto(int prm, int row);

// ReadParamText's text as it is, telling its failure marker from a reading:
// a box that shows it with a unit or suffix shows a marker alone.
AutoValue ReadParamDisplay(int prm, int row);

// Waits 100 ms, then reads the flow, temperature and pressure unit codes
// ("R 022", "R 038", "R 036") into currentUnits() and sets the names from the
// unit-name tables. A failed flow-unit read (no reply, or a value without a
// number: "*", "NaN") changes nothing and reads no more; a failed
// temperature or pressure read keeps that code and name.
// stopped, when given, is asked after the wait and after each read: true
// ends it there. A reply that comes back after another UpdateUnits (run
// inside its wait) has stored codes is older than those: it is dropped, and
// so are this one's reads after it (the meter may have changed its unit in
// between). Each code stored counts one more reading (CurrentUnits'
// codeReading): a code whose reading is higher than before was read since.
void UpdateUnits(const std::function<bool()> &stopped = {});

// The unit codes a window has set and not read back since. A code that could
// not be read back is not the meter's: from a set of its kind on, known() has
// none of that kind until UpdateUnits reads one after the set, so that the
// window's unit list keeps the user's pick and nothing is sent on the
// strength of the code read before.
class UnitReadBacks {
public:
    // A set of the code of that kind goes out now.
    void setting(UnitKind kind);
    // The code of that kind in currentUnits(), unless none was read since the
    // last set of that kind.
    std::optional<int> known(UnitKind kind);
    // When a code of any kind is not known, reads the codes again
    // (UpdateUnits with stopped); nothing otherwise.
    void readNotKnown(const std::function<bool()> &stopped = {});

private:
    // Per kind: the count of unit code readings when a set went out whose
    // code has not been read since.
    std::array<std::optional<quint64>, 3> setAt_;
};

// The text of the NaN question for a parameter.
QString nanQuestionText(int prm);

// The NaN question, one open in the whole program at a time: when reply
// holds "NaN", the question is on (NanDetectOff clear) and no NaN question is
// open anywhere, asks questionFor(prm) (the text made only then) in a Yes/No
// box; Yes switches the question off for the rest of the run. Every reader of
// every window asks through here, so while one question is open the others go
// on as with the question off. The box pumps events: the caller must hold its
// own copy of the reply. True when it asked.
bool askNanQuestion(const QString &reply, int prm, QString (*questionFor)(int));

// The value text of a reply line (without CR): from its second blank, the
// blank included, to the end. False when a blank is missing or nothing but
// blanks follows the second blank.
bool replyValueText(const QString &reply, QString *valueText);

}  // namespace kestiva::shared
