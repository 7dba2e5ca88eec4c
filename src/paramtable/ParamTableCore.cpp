/*
 * Builds the parameter table for the meter's version and fills its index and title columns. A
 * single-shot timer then triggers a full read of every parameter into the value column, and a
 * periodic scan reads a shorter list into the scan cells. Every read goes through
 * link::MeterTransaction and stops as soon as the window's life reports it closed. fullRead_ and
 * scanning_ block re-entry while a pass pumps events, and PrmDisplayBusy marks a full read in the
 * shared flags. Editing a value cell stops the scan, runs a setter, reads the value back and
 * restarts the scan.
 */
#include "paramtable/ParamTableCore.h"

#include "config/Setters.h"
#include "link/ComLog.h"
#include "link/Link.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

namespace kestiva::paramtable {

namespace {

const QString kEnterValue = QStringLiteral("Enter Value");

// The version texts whose tables differ: the others, "KX4 V" (another label
// on one row) and "KX5" (more scan entries).
const char *const kModelVersions[] = {"", shared::MeterVersionTags::KX4V,
                                      shared::MeterVersionTags::KX5};

}  // namespace

ParamTableCore::ParamTableCore(ParamTableView &view, QObject *parent)
    : QObject(parent), view_(view) {
    // The first full read comes kFirstReadMs after load starts it; the scan repeats every kScanMs.
    Timer_init.setSingleShot(true);
    Timer_init.setTimerType(Qt::PreciseTimer);
    Timer_init.setInterval(kFirstReadMs);
    Timer3.setInterval(kScanMs);
    // Each tick runs as a handler of the window, and none after its close.
    life_.connectTick(&Timer_init, &platform::ClockTimer::timeout,
                      [this] { DisplayAllParameters(); });
    // A tick that falls due while a pass waits is dropped: a periodic timer's
    // slot is not re-entered, and a pass started otherwise finds one running.
    life_.connectTick(&Timer3, &platform::ClockTimer::timeout, [this] { scanPass(); });
    // Stops both timers on close, so no pass starts once the window is going.
    connect(&life_, &ui::WindowLife::closing, this, [this] {
        Timer_init.stop();
        Timer3.stop();
    });
}

// The index column shows the parameter number, the title column its name, and any other column is
// empty.
QString ParamTableCore::rowCell(const shared::PrmEntry &entry, int column) {
    switch (column) {
        case kIndexColumn:
            return QString::number(entry.PrmNum);
        case kTitleColumn:
            return entry.Name;
        default:
            return QString();
    }
}

// A named scan entry has its label at GridCol and its value one column to the right. An unnamed
// entry writes its value at GridCol itself.
int ParamTableCore::scanValueColumn(const shared::ScanEntry &entry) {
    return entry.Name.isEmpty() ? entry.GridCol : entry.GridCol + 1;
}

// Collects every text the column could show across the three version tables, plus the failure
// marks for the value column, without empty texts or duplicates.
QStringList ParamTableCore::tableColumnTexts(int column) {
    QStringList texts;
    if (column == kValueColumn) {
        texts << tableFailureMarks();
    }
    for (const char *version : kModelVersions) {
        const ParamTableTables t = buildParamTableTables(QLatin1String(version));
        for (int r = 0; r < t.prmEnd(); ++r) {
            texts << rowCell(t.TablePrmList[size_t(r)], column);
        }
    }
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

QStringList ParamTableCore::scanColumnTexts(int column) {
    QStringList texts;
    for (const char *version : kModelVersions) {
        const ParamTableTables t = buildParamTableTables(QLatin1String(version));
        for (int i = 0; i < t.scanEnd(); ++i) {
            const shared::ScanEntry &e = t.TableScanList[size_t(i)];
            if (column == e.GridCol) {
                texts << e.Name;
            }
            if (column == scanValueColumn(e)) {
                texts << scanFailureMarks();
            }
        }
    }
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

int ParamTableCore::catalogueRow(int row) const {
    const int r = row - kFirstRow;
    // Rows above kFirstRow or past the table map to -1.
    return r >= 0 && r < tables_.prmEnd() ? r : -1;
}

bool ParamTableCore::pause(int ms) {
    // Pumps events for up to ms and stops early on close; returns true while the window is still
    // open.
    platform::pumpUntil([this] { return closed(); }, ms);
    return !closed();
}

void ParamTableCore::updateUnits() {
    shared::UpdateUnits([this] { return closed(); });
}

// ---- The load ----

void ParamTableCore::readCurveCodes() {
    shared::MeterIdentity &meter = shared::meter();
    const QString &version = meter.MeterVersion;
    using namespace shared::MeterVersionTags;
    // Meters with the KX4V tag but neither KX5 nor KX4B get both curve codes set to 0 without
    // asking the meter.
    if (shared::hasVersionTag(version, KX4V) && !shared::hasVersionTag(version, KX5) &&
        !shared::hasVersionTag(version, KX4B)) {
        meter.CurveType = 0;  // these meters have one curve
        meter.CurveSelect = 0;
        return;
    }
    // A read without reply or without a number ("*") is not the meter's
    // code: the one read before stays.
    const auto read = [this](int prm, int *code) {
        QString reply;
        const bool answered = link::MeterTransaction(link::readRequest(prm), reply);
        if (closed()) {
            return false;
        }
        if (const std::optional<int> value =
                link::ReplyValue::ofParam(answered, reply, prm).whole()) {
            *code = *value;
        }
        return true;
    };
    // The read of 211 is only made when the read of 216 returned with the window still open.
    if (read(216, &meter.CurveType)) {
        read(211, &meter.CurveSelect);
    }
}

void ParamTableCore::load() {
    const Handler running(life_);
    readCurveCodes();
    if (!closed()) {
        writeTableUnitNames(shared::unitNames());
        tables_ = buildParamTableTables(shared::meter().MeterVersion);
        for (int r = 0; r < tables_.prmEnd(); ++r) {
            const shared::PrmEntry &e = tables_.TablePrmList[size_t(r)];
            for (const int column : {kIndexColumn, kTitleColumn}) {
                view_.setTableCell(gridRow(r), column, rowCell(e, column));
            }
        }
        // The first full read comes during the unit read's first wait.
        Timer_init.start();
        updateUnits();
    }
    // Set even when the window closed during the load.
    loadEnded_ = true;
}

// ---- Reads ----

bool ParamTableCore::askNan(const QString &reply, int prm) {
    // The program's one NaN question, in this window's words.
    return !shared::askNanQuestion(reply, prm, nanQuestion) || !closed();
}

bool ParamTableCore::ReadParameterToGrid(int prm, int row) {
    ReadOutcome read;  // the reply its own copy before the question pumps events
    read.ok = link::MeterTransaction(link::readRequest(prm), read.reply);
    // False only once the window has closed. A failed transaction still writes its cell through
    // tableCellText.
    if (closed() || (read.ok && !askNan(read.reply, prm))) {
        return false;
    }
    const shared::PrmEntry &entry = tables_.TablePrmList[size_t(row)];
    view_.setTableCell(gridRow(row), kValueColumn,
                       tableCellText(read, entry, shared::currentUnits(), isPasswordRow(row)));
    return true;
}

void ParamTableCore::DisplayAllParameters() {
    if (closed() || fullRead_) {
        return;  // a press during a full read is ignored
    }
    fullRead_ = true;
    // The scan is stopped so its reads don't interleave with this pass.
    Timer3.stop();
    if (!pause(kFullReadPauseMs)) {
        fullRead_ = false;
        return;
    }
    shared::WindowFlags &flags = shared::flags();
    flags.PrmDisplayBusy = true;
    const qint64 started = platform::monotonicMs();
    bool open = true;
    // Reads the rows in table order and stops at the first read that finds the window closed.
    for (int r = 0; r < tables_.prmEnd() && open; ++r) {
        open = ReadParameterToGrid(tables_.TablePrmList[size_t(r)].PrmNum, r);
    }
    flags.PrmDisplayBusy = false;
    fullRead_ = false;
    if (!open) {
        return;
    }
    // Only a completed pass is timed and counted.
    lastFullReadMs_ = platform::monotonicMs() - started;
    ++fullReads_;
    Timer3.start();  // also when the scan was off before the read
    updateUnits();
}

void ParamTableCore::scanPass() {
    if (closed() || scanning_) {
        return;
    }
    scanning_ = true;
    const shared::CurrentUnits &units = shared::currentUnits();
    // Each scan label is rewritten before its entry's read.
    for (int i = 0; i < tables_.scanEnd(); ++i) {
        const shared::ScanEntry &e = tables_.TableScanList[size_t(i)];
        view_.setScanCell(e.GridRow, e.GridCol, e.Name);
        ReadOutcome read;
        read.ok = link::MeterTransaction(link::readRequest(e.PrmNum), read.reply);
        // scanning_ is cleared before returning, so a later pass can run.
        if (closed() || (read.ok && !askNan(read.reply, e.PrmNum))) {
            scanning_ = false;
            return;
        }
        view_.setScanCell(e.GridRow, scanValueColumn(e), scanCellText(read, e, units));
    }
    scanning_ = false;
    ++scanPasses_;
}

// ---- The controls ----

void ParamTableCore::displayClicked() {
    const Handler running(life_);
    DisplayAllParameters();
}

void ParamTableCore::scanToggleClicked() {
    if (closed()) {
        return;
    }
    if (Timer3.isActive()) {
        Timer3.stop();
    } else {
        Timer3.start();
    }
}

void ParamTableCore::printLogClicked() {
    if (closed()) {
        return;
    }
    const Handler running(life_);
    link::PrintComLog();
}

void ParamTableCore::tableClicked(int row, int column) {
    if (closed()) {
        return;
    }
    const Handler running(life_);
    EditParameterValue(row, column);
    if (!closed()) {
        updateUnits();  // after every click, also when nothing was edited
    }
}

void ParamTableCore::EditParameterValue(int gridRowClicked, int column) {
    const int r = catalogueRow(gridRowClicked);
    // Clicks during a full read, outside the value column or outside the table do nothing.
    if (shared::flags().PrmDisplayBusy || column != kValueColumn || r < 0) {
        return;
    }
    Timer3.stop();
    if (!pause(kEditPauseMs)) {
        return;
    }
    const int prm = tables_.TablePrmList[size_t(r)].PrmNum;
    const bool password = isPasswordRow(r);
    config::SetterRow setter;
    setter.box = gridRowClicked;
    setter.prompt = kEnterValue;
    setter.masked = password;
    setter.prm = prm;
    setter.kind = config::ValueKind::RawText;  // sent as typed
    setter.from = config::ReadBack::None;
    setter.showsTypedFirst = true;
    setter.writesBox = false;
    setter.shown.form = password ? config::ValueForm::Masked : config::ValueForm::Text;
    // The setter does not write the cell itself (writesBox is false); the callback writes the
    // typed text into it, unless the window has closed.
    const config::SetterResult result = config::runSetter(
        setter,
        [this](int box, const QString &text) {
            if (!closed()) {
                view_.setTableCell(box, kValueColumn, text);
            }
        },
        [this] { return closed(); });
    if (closed()) {
        return;
    }
    // Only a value that was sent is read back; in both cases the scan restarts afterwards.
    if (result.sent) {
        if (!ReadParameterToGrid(prm, r)) {
            return;
        }
    }
    Timer3.start();
}

}  // namespace kestiva::paramtable
