#pragma once
// The refresh walker of the configuration windows: a table of read rows, each
// one exchange whose value is stored (in ParamCache when the row names a
// field) and then shown in the row's box by its recipe and the window's box
// rules (ValueText.h: what a box shows for a read without reply or without a
// number, and which unit names it may carry); between them, steps of the
// window's own (a list selection, a computed box) that the walker hands back
// to the caller by their id.

#include <QString>
#include <functional>
#include <vector>

#include "config/ValueText.h"
#include "link/Protocol.h"
#include "shared/SharedState.h"
#include "ui/ListCodes.h"

namespace kestiva::config {

// Which of a row's two requests goes out: the first, or the other one when
// the condition holds now.
struct RequestChoice {
    enum class When {
        Never,           // always the first request
        VersionHasTag,   // MeterVersion contains `tag` (case-sensitive)
        SecondGasCurve,  // CurveType is 3 and CurveSelect is 1
    };
    When when = When::Never;
    QString tag;

    bool takesOther() const;
};

struct ReadRow {
    int special = -1;  // >= 0: a step of the caller's own instead of a read
    int box = -1;      // the control the row writes
    int prm = -1;      // the parameter read: "R 029" is 29
    link::Digits digits = link::Digits::Three;  // how the read writes it ("R 23": Plain)
    int otherPrm = -1;                          // read instead when the choice holds
    RequestChoice choice;
    int textPrm = -1;  // >= 0: read as shared::ReadParamText(textPrm, displayRow) reads it;
                       // its failure marker shows alone
    int displayRow = 0;
    bool withBlank = false;  // the value's text starts at the blank before it (valueStart)
    int cut = 0;             // at most this many characters of it (0: all)
    double shared::ParamCache::*number = nullptr;  // takes only a number the meter gave
    QString shared::ParamCache::*text = nullptr;   // takes the text of a reply that came
    BoxRecipe shown;
    QString failText;            // a live box's own text for a read without reply, shown
                                 // alone; empty: the window's rules (BoxRules)
    std::function<bool()> when;  // empty: always
};

// At most ten characters of a row's value, as the meter's tables take them:
// from the reply's sixth character (for a three-digit parameter the blank
// before the value and nine characters of it).
ReadRow cutToTen(ReadRow row);

// A box text for a control.
using BoxSink = std::function<void(int box, const QString &text)>;

// What a unit code outside its table does to a box: the unit name is then
// empty (WriteEmpty), or the box keeps its text (KeepBox: the step fails as
// a whole, the value is still stored).
enum class BadUnit { WriteEmpty, KeepBox };

struct ReadOutcome {
    bool ok = false;  // a valid reply came
    QString reply;
    link::ReplyValue value;  // what the read gave where the row takes its value
    // The user's list choices taken when the read went out: a list row's code
    // is older than a choice in its list taken since (ui/ListCodes.h).
    ui::ChoiceMark sent;
};

// One row: the exchange, the stored value, the box.
ReadOutcome readRow(const ReadRow &row, const BoxSink &show, BadUnit badUnit,
                    const BoxRules &rules = {});

// What a read row gave, once its box is written.
using ReadSink = std::function<void(const ReadRow &row, const ReadOutcome &outcome)>;

// Walks the rows in order (those whose condition holds), one exchange at a
// time; special steps go to runSpecial, and each read row's outcome to read
// when given. Stops early when stop() says so (checked before each step).
void walkRows(const std::vector<ReadRow> &rows, const BoxSink &show, BadUnit badUnit,
              const std::function<void(int special)> &runSpecial,
              const std::function<bool()> &stop = {}, const ReadSink &read = {},
              const BoxRules &rules = {});

}  // namespace kestiva::config
