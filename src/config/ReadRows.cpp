#include "config/ReadRows.h"

#include "link/Link.h"
#include "shared/ParamReaders.h"

namespace kestiva::config {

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
    row.withBlank = row.prm >= 100;
    row.cut = 10;
    return row;
}

ReadOutcome readRow(const ReadRow &row, const BoxSink &show, BadUnit badUnit) {
    ReadOutcome out;
    if (row.textPrm >= 0) {
        out.ok = true;
        show(row.box, boxText(row.shown, shared::ReadParamText(row.textPrm, row.displayRow)));
        return out;
    }
    const int prm = row.choice.takesOther() ? row.otherPrm : row.prm;
    out.sent = ui::ChoiceMark::now();
    out.ok = link::MeterTransaction(link::readRequest(prm, row.digits), out.reply);
    const int column = valueStart(prm, row.withBlank);
    const QString value = replyText(out.reply, column, row.cut);
    shared::ParamCache &cache = shared::paramCache();
    if (row.number != nullptr) {
        cache.*row.number = replyValue(out.reply, column, row.cut);
    }
    if (row.text != nullptr) {
        cache.*row.text = value;
    }
    if (row.box < 0) {
        return out;
    }
    if (!out.ok && !row.failText.isEmpty()) {
        show(row.box, row.failText);
    } else if (badUnit == BadUnit::WriteEmpty || unitCodeInTable(row.shown.unit)) {
        show(row.box, boxText(row.shown, value));
    }
    return out;
}

void walkRows(const std::vector<ReadRow> &rows, const BoxSink &show, BadUnit badUnit,
              const std::function<void(int special)> &runSpecial, const std::function<bool()> &stop,
              const ReadSink &read) {
    for (const ReadRow &row : rows) {
        if (stop && stop()) {
            return;
        }
        if (row.when && !row.when()) {
            continue;
        }
        if (row.special >= 0) {
            runSpecial(row.special);
        } else {
            const ReadOutcome outcome = readRow(row, show, badUnit);
            if (read) {
                read(row, outcome);
            }
        }
    }
}

}  // namespace kestiva::config
