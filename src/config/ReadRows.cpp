/*
 * Runs a window's refresh table. walkRows goes through the rows in order, skips those whose
 * condition fails, hands special ids back to the caller and passes every other row to readRow.
 * readRow picks the row's parameter by its RequestChoice and exchanges one read with the meter. It
 * then stores the reply's value in the ParamCache fields the row names and writes the box through
 * the sink. A row with a textPrm takes its own path through shared::ReadParamDisplay and touches
 * no cache field.
 */
#include "config/ReadRows.h"

#include "link/Link.h"
#include "shared/ParamReaders.h"

namespace kestiva::config {

// The condition is checked against the shared meter state on every call, so a row can switch
// requests from one refresh to the next; a value outside the switch falls to the first request.
bool RequestChoice::takesOther() const {
    switch (when) {
        case When::Never:
            return false;
        case When::VersionHasTag:
            return shared::meter().MeterVersion.contains(tag);
        case When::SecondGasCurve:
            return shared::meter().CurveType == 3 && shared::meter().CurveSelect == 1;
    }
    return false;
}

ReadRow cutToTen(ReadRow row) {
    // Parameters from 100 up start at the blank: prm 29 gives withBlank false, prm 121 gives true.
    row.withBlank = row.prm >= 100;
    row.cut = 10;
    return row;
}

ReadOutcome readRow(const ReadRow &row, const BoxSink &show, BadUnit badUnit,
                    const BoxRules &rules) {
    ReadOutcome out;
    if (row.textPrm >= 0) {
        out.ok = true;
        // The reader's failure marker alone: not "no_resp/ Hrs".
        const shared::AutoValue read = shared::ReadParamDisplay(row.textPrm, row.displayRow);
        show(row.box, read.failed ? read.text : boxText(row.shown, read.text, rules));
        return out;
    }
    const int prm = row.choice.takesOther() ? row.otherPrm : row.prm;
    out.sent = ui::ChoiceMark::now();
    out.ok = link::MeterTransaction(link::readRequest(prm, row.digits), out.reply);
    // The column follows the parameter actually sent, so the other request's value position is
    // used when the choice holds.
    const int column = valueStart(prm, row.withBlank);
    const QString value = replyText(out.reply, column, row.cut);
    out.value = link::ReplyValue::ofRead(out.ok, out.reply, column, row.cut);
    // The cache holds what the meter gave: a read without reply or without
    // a number leaves the value read before.
    shared::ParamCache &cache = shared::paramCache();
    if (row.number != nullptr && out.value.isNumber()) {
        cache.*row.number = out.value.number();
    }
    if (row.text != nullptr && out.value.answered()) {
        cache.*row.text = value;
    }
    if (row.box < 0) {
        return out;
    }
    // A box without a value of the meter's carries no unit name: a unit code
    // outside the tables does not keep it.
    const bool withUnit =
        out.value.isNumber() || (out.value.answered() && isTextForm(row.shown.form));
    if (!out.value.answered() && !row.failText.isEmpty()) {
        show(row.box, row.failText);
    } else if (!withUnit || badUnit == BadUnit::WriteEmpty || unitCodeInTable(row.shown.unit)) {
        show(row.box, boxText(row.shown, out.value, value, rules));
    }
    return out;
}

void walkRows(const std::vector<ReadRow> &rows, const BoxSink &show, BadUnit badUnit,
              const std::function<void(int special)> &runSpecial, const std::function<bool()> &stop,
              const ReadSink &read, const BoxRules &rules) {
    for (const ReadRow &row : rows) {
        // Checked before special steps too, so a closed window halts before its next exchange.
        if (stop && stop()) {
            return;
        }
        if (row.when && !row.when()) {
            continue;
        }
        if (row.special >= 0) {
            runSpecial(row.special);
        } else {
            const ReadOutcome outcome = readRow(row, show, badUnit, rules);
            if (read) {
                read(row, outcome);
            }
        }
    }
}

}  // namespace kestiva::config
