/*
 * Drives one calibration curve's window. load() reads the curve's points, reference temperature
 * and, where the design has one, the K factor into the view. The cell and box handlers set a typed
 * value and show the meter's read-back. The print and curve buttons produce a printout and open
 * another curve's window. Every handler holds a Handler on life_ while it runs and checks closed()
 * after each meter exchange or wait, returning at once when the window went. load() also keeps
 * loading_ true until it returns, by whatever path.
 */
#include "config/curves/CurveCore.h"

#include <QPoint>
#include <cmath>

#include "link/Link.h"
#include "platform/PrintDocument.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"

namespace kestiva::config {

namespace {

using Design = CurveDesign;

// One design per curve, indexed by curve minus one through curveDesign; they differ in where the
// curve-type check falls (none, after the grid, before it) and in what a missing reference
// temperature does.
constexpr Design kDesigns[3] = {
    {1, 60, 208, true, Design::TypeCheck::None, true, true, true, Design::RefMissing::HideBox,
     true},
    {2, 128, 209, false, Design::TypeCheck::AfterGrid, false, false, false,
     Design::RefMissing::NanOrUnsupported, false},
    {3, 168, 210, false, Design::TypeCheck::BeforeGrid, true, false, true,
     Design::RefMissing::Unsupported, false},
};

// Both grid columns get this width.
constexpr int kColumnWidthTwips = 2500;
// readWithTries makes at most this many transactions, stopping at the first that succeeds.
constexpr int kReadTries = 3;
// Waited before each try only when the design asks for it.
constexpr int kTryWaitMs = 5;
// Print position shared by the caption line and the reference temperature line.
constexpr int kPrintPosition = 17;
const QPoint kPictureCornerTwips(1000, 5000);

// Shown by unsupported() for a failed or "*" curve-type read, and for a reference temperature the
// design treats as unsupported.
const QString kUnsupported =
    QStringLiteral("This KX4 Firmware does not seems to support 2 or 3 curves");
// The point's number is appended after the colon.
const QString kNanPoint = QStringLiteral("Reference value is set to NaN for point:");

// What boxValueText shows when the meter gave no reply at all.
const QString kNoReading = QStringLiteral("-----");

// Cancel and an empty entry both give false, so no set is sent for either.
bool askedText(const QString &prompt, const QString &title, QString *text) {
    *text = platform::inputBox(prompt, title).text;
    return !text->isEmpty();
}

}  // namespace

// An out-of-range curve, such as 0 or 4, falls back to curve 1's design.
const CurveDesign &curveDesign(int curve) {
    return kDesigns[curve >= 1 && curve <= 3 ? curve - 1 : 0];
}

CurveCore::CurveCore(int curve, CurveView &view, QObject *parent)
    : QObject(parent), design_(curveDesign(curve)), view_(view) {}

QString CurveCore::caption(int curve) {
    return QStringLiteral("Calibration Data Curve #") + QString::number(curveDesign(curve).curve);
}

// Each row owns two consecutive parameters, volt then flow: with firstParam f, row 3's flow cell
// is f + 4 + 1. Row 0 (the heading) and any column other than 0 or 1 give -1.
int CurveCore::cellParam(int row, int column) const {
    if (row < 1 || row > kPoints || column < 0 || column > 1) {
        return -1;
    }
    return design_.firstParam + 2 * (row - 1) + column;
}

// Flow shows three decimals after an edit but one when loaded.
QString CurveCore::pointText(int row, int column, double value, bool edited) {
    if (column == 0) {
        return QStringLiteral("Volt") + shared::numberText(row) + QStringLiteral(" = ") +
               shared::formatNumber(value, QStringLiteral("0.#####")) + QStringLiteral(" volt");
    }
    return QStringLiteral("Flow") + shared::numberText(row) + QStringLiteral(" = ") +
           shared::formatNumber(value, edited ? QStringLiteral("0.###") : QStringLiteral("0.#")) +
           QStringLiteral(" m/hr");
}

QString CurveCore::noReadingText(int row, int column) {
    return (column == 0 ? QStringLiteral("Volt") : QStringLiteral("Flow")) +
           shared::numberText(row) + QStringLiteral(" = -----");
}

// ---- The load ----

CurveCore::Reading CurveCore::readWithTries(int param, bool waitFirst) {
    // A stop during any wait or exchange returns at once with stopped set, so callers must check
    // it before using the reply.
    Reading r;
    bool ok = false;
    for (int attempt = 0; attempt < kReadTries && !ok; ++attempt) {
        if (waitFirst) {
            link::Wait_ms(kTryWaitMs);
            if (closed()) {
                r.stopped = true;
                return r;
            }
        }
        r.reply.clear();
        ok = link::MeterTransaction(link::readRequest(param), r.reply);
        if (closed()) {
            r.stopped = true;
            return r;
        }
    }
    // After every try failed, the reply is cleared so ReplyValue sees no reply rather than a stale
    // partial one.
    if (!ok) {
        r.reply.clear();
    }
    const link::ReplyValue value = link::ReplyValue::ofParam(ok, r.reply, param);
    // A reading needs a '.' in the reply as well as a number, so a reply such as "R 060 5" shows
    // the no-reading text.
    r.isReading = r.reply.contains(u'.') && value.isNumber();
    r.value = value.number();
    return r;
}

void CurveCore::unsupported() {
    platform::messageBox(kUnsupported, platform::Buttons::Ok);
}

// Parameter 216 is read once, without retries. No reply, or a "*" in it, shows the unsupported
// box. A window closed during the read returns false without the box.
bool CurveCore::curveTypeSupported() {
    QString reply;
    const bool ok = link::MeterTransaction(link::readRequest(216), reply);
    if (closed()) {
        return false;
    }
    if (ok && !reply.contains(u'*')) {
        return true;
    }
    unsupported();
    return false;
}

void CurveCore::setUpGrid() {
    view_.setColumn(0, kColumnWidthTwips, QStringLiteral("    CSV VOLT"));
    view_.setColumn(1, kColumnWidthTwips, QStringLiteral("  FLOW in [m/hr]"));
}

// Returns false only when the window went, which ends the load. A NaN flow with flowNanMessage
// shows its box, leaves the cell empty and lets the load go on with the next point.
bool CurveCore::loadPoint(int n) {
    const Reading volt = readWithTries(cellParam(n, 0), design_.waitBeforePointReads);
    if (volt.stopped) {
        return false;
    }
    view_.setCell(n, 0, volt.isReading ? pointText(n, 0, volt.value, false) : noReadingText(n, 0));
    const Reading flow = readWithTries(cellParam(n, 1), design_.waitBeforePointReads);
    if (flow.stopped) {
        return false;
    }
    if (flow.isReading) {
        view_.setCell(n, 1, pointText(n, 1, flow.value, false));
    } else if (design_.flowNanMessage && flow.reply.contains(QStringLiteral("NaN"))) {
        platform::messageBox(kNanPoint + shared::numberText(n), platform::Buttons::Ok);
        return !closed();  // the cell stays empty
    } else {
        view_.setCell(n, 1, noReadingText(n, 1));
    }
    return true;
}

void CurveCore::loadRefTemp() {
    const Reading ref = readWithTries(design_.refParam, design_.waitBeforeRefRead);
    if (ref.stopped) {
        return;
    }
    if (ref.isReading) {
        view_.setControlText(CurveView::Text_temp, shared::numberText(ref.value));
        return;
    }
    // Only a reply that is not a reading gets here; the design decides between hiding the box, a
    // NaN box, and the unsupported box.
    switch (design_.refMissing) {
        case Design::RefMissing::HideBox:
            view_.setControlText(CurveView::Text_temp, QStringLiteral("----"));
            view_.showControl(CurveView::Text_temp, false);
            return;
        case Design::RefMissing::NanOrUnsupported:
            // A NaN reply shows the NaN box alone; any other missing value falls through to the
            // unsupported handling.
            if (ref.reply.contains(QStringLiteral("NaN"))) {
                // The point counter after the loop.
                platform::messageBox(kNanPoint + shared::numberText(kPoints + 1),
                                     platform::Buttons::Ok);
                return;
            }
            [[fallthrough]];
        case Design::RefMissing::Unsupported:
            view_.setControlText(CurveView::Text_temp, QStringLiteral("-----"));
            unsupported();
            return;
    }
}

// A number gets the suffix after it. A reply holding no number shows the meter's own text, and no
// reply shows kNoReading.
QString CurveCore::boxValueText(const link::ReplyValue &value, const QString &after) {
    switch (value.kind()) {
        case link::ReplyValue::Kind::Number:
            return shared::numberText(value.number()) + after;
        case link::ReplyValue::Kind::NoNumber:
            return value.text();
        case link::ReplyValue::Kind::NoReply:
            break;
    }
    return kNoReading;
}

void CurveCore::loadKFactor() {
    QString reply;
    const bool ok = link::MeterTransaction(link::readRequest(kKFactorParam), reply);
    // The 100 ms wait comes before the closed check, so a window that goes during it leaves the
    // box untouched.
    link::Wait_ms(100);
    if (!closed()) {
        view_.setControlText(CurveView::Text_kfact,
                             boxValueText(link::ReplyValue::ofParam(ok, reply, kKFactorParam)));
    }
}

void CurveCore::load() {
    if (closed()) {
        return;
    }
    // The order is fixed: curve-type state, the BeforeGrid check, grid columns, a 10 ms wait, the
    // AfterGrid check, points 1 to kPoints, the reference temperature, then the K factor.
    const Handler running(life_);
    loading_ = true;
    struct LoadEnd {
        bool &loading;
        ~LoadEnd() { loading = false; }
    } loadEnd{loading_};

    if (design_.ownsSharedState) {
        link::pauseRefresh();  // left set: the factory window clears it
        const link::ReplyValue type = shared::ReadParamValue(216);
        if (closed()) {
            return;
        }
        // A read without a reply or without a number ("*") is not the
        // meter's curve type: the one read before stays.
        if (const std::optional<int> code = type.whole()) {
            shared::meter().CurveType = *code;
        }
        const int curveType = shared::meter().CurveType;
        // Curve 2's button is offered for types 1 to 3, curve 3's only for type 2, using the
        // stored type when the read gave none.
        view_.showControl(CurveView::Check_Curve2, curveType >= 1 && curveType <= 3);
        view_.showControl(CurveView::Check_Curve3, curveType == 2);
    }
    if (design_.typeCheck == Design::TypeCheck::BeforeGrid && !curveTypeSupported()) {
        return;
    }
    setUpGrid();
    link::Wait_ms(10);
    if (closed() || (design_.typeCheck == Design::TypeCheck::AfterGrid && !curveTypeSupported())) {
        return;
    }
    for (int n = 1; n <= kPoints; ++n) {
        if (!loadPoint(n)) {
            return;
        }
    }
    loadRefTemp();
    if (design_.kFactor && !closed()) {
        loadKFactor();
    }
}

// ---- Edits ----

bool CurveCore::setAndReadBack(const QString &request, int param, int waitMs,
                               link::ReplyValue *value) {
    QString reply;
    link::SendSetCommand(request, reply);
    if (waitMs > 0) {
        link::Wait_ms(waitMs);
    }
    if (closed()) {
        return false;
    }
    reply.clear();
    const bool ok = link::MeterTransaction(link::readRequest(param), reply);
    if (waitMs > 0) {
        link::Wait_ms(waitMs);
    }
    *value = link::ReplyValue::ofParam(ok, reply, param);
    return !closed();
}

// Runs a set then an immediate read-back of the same parameter, with no waits between them.
void CurveCore::cellClicked(int row, int column) {
    const int param = cellParam(row, column);
    if (param < 0 || closed()) {
        return;  // the heading row is no point
    }
    const Handler running(life_);
    const bool volt = column == 0;
    QString typed;
    if (!askedText(
            volt ? QStringLiteral("Enter volt value:") : QStringLiteral("Enter flow value:"),
            volt ? QStringLiteral("Enter volt cal value") : QStringLiteral("Enter flow cal value"),
            &typed) ||
        closed()) {
        return;
    }
    // A read-back without a number is no reading: the cell never shows 0 for it.
    link::ReplyValue value;
    if (setAndReadBack(link::setRequest(param, link::Digits::Three, typed), param, 0, &value)) {
        view_.setCell(row, column,
                      value.isNumber() ? pointText(row, column, value.number(), true)
                                       : noReadingText(row, column));
    }
}

void CurveCore::refTempClicked() {
    if (closed()) {
        return;
    }
    const Handler running(life_);
    QString typed;
    if (!askedText(QStringLiteral("Reference Temperature in Deg C"),
                   QStringLiteral("Enter reference Temperature in Deg C:"), &typed) ||
        closed()) {
        return;
    }
    // The reference temperature read-back waits 100 ms after the set and after the read, and shows
    // " C " after a number.
    link::ReplyValue value;
    if (setAndReadBack(link::setRequest(design_.refParam, link::Digits::Three, typed),
                       design_.refParam, 100, &value)) {
        view_.setControlText(CurveView::Text_temp, boxValueText(value, QStringLiteral(" C ")));
    }
}

void CurveCore::kFactorClicked() {
    // Only designs with a K factor react; the others ignore the click.
    if (!design_.kFactor || closed()) {
        return;
    }
    const Handler running(life_);
    QString typed;
    if (!askedText(QStringLiteral("K factor"), QStringLiteral("Enter K Factor:"), &typed) ||
        closed()) {
        return;
    }
    // Two blanks stand between 231 and the value.
    link::ReplyValue value;
    if (setAndReadBack(link::setRequest(kKFactorParam, link::Digits::Three, u' ' + typed),
                       kKFactorParam, 100, &value)) {
        view_.setControlText(CurveView::Text_kfact, boxValueText(value));
    }
}

// ---- Print, curve buttons ----

void CurveCore::printClicked() {
    if (closed()) {
        return;
    }
    const Handler running(life_);
    platform::PrintDocument document;
    document.addBlankLines(10);
    document.addLine(caption(curve()), kPrintPosition);
    // The caption is added before the 500 ms wait. A close during the wait returns before the grid
    // picture is taken, and nothing is printed.
    link::Wait_ms(500);
    if (closed()) {
        return;
    }
    document.addPicture(view_.gridPicture(), kPictureCornerTwips);
    document.addBlankLines(45);
    document.addLine(QStringLiteral("Reference temperature=") +
                         view_.controlText(CurveView::Text_temp) + QStringLiteral(" C"),
                     kPrintPosition);
    view_.print(document);
}

void CurveCore::curveButtonClicked(int target) {
    // Only curve 1's window opens curves 2 and 3.
    if (curve() != 1 || (target != 2 && target != 3) || closed()) {
        return;
    }
    const Handler running(life_);
    const CurveView::Control button =
        target == 2 ? CurveView::Check_Curve2 : CurveView::Check_Curve3;
    // The button reads "Please Wait" while openCurveWindow runs. Its label is put back only when
    // this window still stands.
    view_.setControlText(button, QStringLiteral("Please Wait"));
    view_.openCurveWindow(target);
    if (!closed()) {
        view_.setControlText(button, QStringLiteral("Curve #") + QString::number(target));
    }
}

}  // namespace kestiva::config
