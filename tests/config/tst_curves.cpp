// The calibration curve editor's core against the meter emulator: each
// curve window's load (its requests, cells, boxes and shared state), the
// curve buttons by curve type, readings without a point, "NaN" replies,
// missing reference temperatures, meters without more curves, the edits of
// a cell, a reference temperature and the K factor, values kept while the
// configuration window's page refresh polls, and closes meanwhile.

#include <QtTest>
#include <memory>

#include "ConfigTestSupport.h"
#include "CurveTestSupport.h"
#include "config/curves/CurveCore.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "shared/Formats.h"
#include "shared/SharedState.h"

using namespace kestiva;
using namespace kestiva::config;
using emu::MeterModel;
using test::Answer;
using View = test::RecordingCurveView;

namespace {

// The box text every test expects, compared word for word, when curve 2 or 3 cannot go on: the
// curve type read fails or has no number, or such a curve's reference temperature gets no reply
// or, for curve 3, "NaN".
const QString kUnsupported =
    QStringLiteral("This KX4 Firmware does not seems to support 2 or 3 curves");
// Indexed by curve minus one, so curve 1 takes the first entry; loadReadsEveryPoint compares the
// reference box with it.
const auto &kRefTemps = test::kCurveRefTemps;

QString request(int param) {
    // Drops the last character of the link's read request so the text has the form of the lines
    // sent() records, such as "R 216".
    return link::readRequest(param).chopped(1);
}

// The reads of a load: the curve type, the 40 points, the reference
// temperature, the K factor (curve 1).
QStringList loadReads(int curve) {
    // The curve type read, parameter 216, comes before any point.
    QStringList reads{"R 216"};
    // Each point has a volt and a flow parameter, side by side: row r, column c is first + 2(r -
    // 1) + c. Curve 1 starts at 60 (point 5's flow is 69), curve 2 at 128 (point 2's volt is 130),
    // curve 3 at 168 (point 20's flow is 207).
    const int first = MeterModel::curveFirstParam(curve);
    for (int p = first; p < first + 40; ++p) {
        reads << request(p);
    }
    // The reference temperature parameters are 208, 209 and 210 for curves 1 to 3, read after the
    // 40 points.
    reads << request(207 + curve);
    // Only curve 1 ends its load with the K factor, parameter 231.
    if (curve == 1) {
        reads << "R 231";
    }
    return reads;
}

}  // namespace

// Each test function gets a fresh meter fixture from init(); load() then builds a view and core
// over it, and cleanup() tears them down in a fixed order.
class CurvesTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init() before and cleanup() after every test function, once per row for the
    // functions that have a _data slot.
    void init();
    void cleanup();

    void loadReadsEveryPoint_data();
    void loadReadsEveryPoint();
    void curveButtonsByCurveType_data();
    void curveButtonsByCurveType();
    void wholeNumberIsNoReading();
    void nanFlowOfPointOne_data();
    void nanFlowOfPointOne();
    void referenceWithoutReading_data();
    void referenceWithoutReading();
    void meterWithoutMoreCurves_data();
    void meterWithoutMoreCurves();
    void cellEdits_data();
    void cellEdits();
    void refTempAndKFactorEdits_data();
    void refTempAndKFactorEdits();
    void readBacksWithoutANumber_data();
    void readBacksWithoutANumber();
    void kFactorLoadWithoutANumber_data();
    void kFactorLoadWithoutANumber();
    void kFactorIs231OnEveryModel();
    void curveButtonOpensItsWindow();
    void valuesKeptWhilePageTicksPoll();
    void closeMidEdit();
    void closeDuringLoad();

private:
    // A core and view of the curve, loaded.
    void load(int curve);
    // The lines the emulator received, in order, since the fixture was made or since the last
    // clearSent().
    QStringList sent() const { return meter_->sent(); }
    // Runs the action each time the emulator receives exactly this line, so a test can change a
    // reply or close the core at a chosen step of an exchange. The connection is kept in hooks_ so
    // cleanup() can cut it before the core and the fixture go.
    void onLine(const QString &line, std::function<void()> action) {
        hooks_ << connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this,
                          [line, action = std::move(action)](const QString &got) {
                              if (got == line) {
                                  action();
                              }
                          });
    }

    std::unique_ptr<test::MeterFixture> meter_;
    // The core holds a reference to this view, so the core must be destroyed first.
    std::unique_ptr<View> view_;
    std::unique_ptr<CurveCore> core_;
    // Connections made by onLine(); their lambdas capture this and may touch core_.
    QList<QMetaObject::Connection> hooks_;
};

void CurvesTest::init() {
    meter_ = test::curveMeter();
    // A fixture that failed to build stops the test here, before any use of meter_.
    QVERIFY(meter_);
}

void CurvesTest::cleanup() {
    // The hooks are cut first, so a line received during teardown cannot run an action against a
    // core that is being destroyed.
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    // The core goes before the view it refers to.
    core_.reset();
    view_.reset();
    // Every prompt a test expected must have been used; a leftover one fails the test here.
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

void CurvesTest::load(int curve) {
    view_ = std::make_unique<View>(curve);
    core_ = std::make_unique<CurveCore>(curve, *view_);
    // Watched before load(), so a close during the load is counted in the view's ended count.
    view_->watchClose(*core_);
    core_->load();
}

void CurvesTest::loadReadsEveryPoint_data() {
    QTest::addColumn<int>("curve");
    QTest::newRow("curve 1") << 1;
    QTest::newRow("curve 2") << 2;
    QTest::newRow("curve 3") << 3;
}

// Every point read once, in order, each cell from its own reply; the
// reference temperature without unit; curve 1 alone reads the K factor and
// writes PauseRefresh and CurveType.
void CurvesTest::loadReadsEveryPoint() {
    QFETCH(int, curve);
    // A value that curve 1's load replaces with the model's type 2, while curves 2 and 3 leave it
    // at 7.
    shared::meter().CurveType = 7;
    load(curve);
    // The whole read sequence, in order and with nothing more, for example 1 + 40 + 1 + 1 = 43
    // lines for curve 1.
    QCOMPARE(sent(), loadReads(curve));
    // The column widths and heading texts, set before the cells are filled.
    QCOMPARE(view_->columns.value(0), qMakePair(2500, QString("    CSV VOLT")));
    QCOMPARE(view_->columns.value(1), qMakePair(2500, QString("  FLOW in [m/hr]")));
    for (int p = 1; p <= 20; ++p) {
        // A volt cell shows up to five decimals from the model's value; a flow cell shows one.
        QCOMPARE(view_->cell(p, 0),
                 "Volt" + shared::numberText(p) + " = " +
                     shared::formatNumber(MeterModel::curveVolt(curve, p), "0.#####") + " volt");
        QCOMPARE(view_->cell(p, 1),
                 "Flow" + shared::numberText(p) + " = " +
                     shared::formatNumber(MeterModel::curveFlow(curve, p), "0.#") + " m/hr");
    }
    QCOMPARE(view_->cell(3, 0),
             QString("Volt 3 = %1 volt").arg(QLocale().toString(0.25 * curve + 0.30123, 'f', 5)));
    // The box shows the number without a unit, " 20" for curve 1.
    QCOMPARE(view_->controlText(CurveView::Text_temp), shared::numberText(kRefTemps[curve - 1]));
    QVERIFY(view_->controlShown(CurveView::Text_temp));
    // Curves 2 and 3 show a single blank in the K factor box, as they never read it.
    QCOMPARE(view_->controlText(CurveView::Text_kfact), curve == 1 ? " 100" : " ");
    QCOMPARE(link::refreshPaused(), curve == 1);
    // Curve 1 stores the type the meter sent; the other curves leave the shared value alone.
    QCOMPARE(shared::meter().CurveType, curve == 1 ? 2 : 7);
    // A normal load asks the user nothing.
    QVERIFY(meter_->prompts().requests.isEmpty());
}

void CurvesTest::curveButtonsByCurveType_data() {
    // A row with an empty type makes parameter 216 go unanswered instead of setting it.
    QTest::addColumn<QString>("type");  // empty: the meter stays silent
    QTest::addColumn<int>("before");    // the curve type read before
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("third");
    QTest::addColumn<int>("stored");  // the curve type afterwards
    // A reply with a number replaces the value read before, here 2 by 0, and type 0 hides both
    // extra curve buttons.
    QTest::newRow("0: one curve") << "0" << 2 << false << false << 0;
    QTest::newRow("1: two temperature curves") << "1" << 0 << true << false << 1;
    QTest::newRow("2: three temperature curves") << "2" << 0 << true << true << 2;
    QTest::newRow("3: two gas curves") << "3" << 0 << true << false << 3;
    QTest::newRow("no reply") << "" << 0 << false << false << 0;
    // A failed read is not the meter's type, nor one without a number: the
    // one read before stays.
    QTest::newRow("no reply, three curves read before") << "" << 2 << true << true << 2;
    QTest::newRow("star, three curves read before") << "*" << 2 << true << true << 2;
    // With type 3 kept from before, only the second curve button shows.
    QTest::newRow("NaN, two curves read before") << "NaN" << 3 << true << false << 3;
}

void CurvesTest::curveButtonsByCurveType() {
    QFETCH(QString, type);
    QFETCH(int, before);
    QFETCH(bool, second);
    QFETCH(bool, third);
    QFETCH(int, stored);
    shared::meter().CurveType = before;
    // Keeps the "NaN" row from raising a box that no prompt is set up to answer.
    shared::flags().NanDetectOff = true;  // no NaN question
    if (type.isEmpty()) {
        meter_->meter().addFault({emu::Fault::NoReply, 1, 216});
    } else {
        meter_->model().setParam(216, type);
    }
    load(1);
    QCOMPARE(view_->controlShown(CurveView::Check_Curve2), second);
    QCOMPARE(view_->controlShown(CurveView::Check_Curve3), third);
    QCOMPARE(shared::meter().CurveType, stored);
    // Curve 1 reads all its points whatever the type reply.
    QCOMPARE(view_->cell(20, 1).isEmpty(), false);  // the points are read either way
}

// A reply without a point is no reading, also a whole number.
void CurvesTest::wholeNumberIsNoReading() {
    // Parameters 60 and 63 are curve 1's point 1 volt and point 2 flow. "2" and "75" have no
    // decimal point, so both cells show dashes, while point 1's flow, parameter 61, still shows
    // its value.
    meter_->model().setParam(60, "2");
    meter_->model().setParam(63, "75");
    load(1);
    QCOMPARE(view_->cell(1, 0), "Volt 1 = -----");
    QCOMPARE(view_->cell(2, 1), "Flow 2 = -----");
    QVERIFY(view_->cell(1, 1).startsWith("Flow 1 = "));
    QVERIFY(meter_->prompts().requests.isEmpty());
}

void CurvesTest::nanFlowOfPointOne_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<bool>("message");
    QTest::newRow("curve 1: the message, the cell empty") << 1 << true;
    QTest::newRow("curve 2: the no-reading text") << 2 << false;
}

void CurvesTest::nanFlowOfPointOne() {
    QFETCH(int, curve);
    QFETCH(bool, message);
    // first + 1 is point 1's flow parameter.
    meter_->meter().addFault({emu::Fault::NaN, 1, MeterModel::curveFirstParam(curve) + 1});
    if (message) {
        meter_->prompts().expectMessage(Answer::Ok, "Reference value is set to NaN for point: 1");
    }
    load(curve);
    // Curve 1 asks the user and leaves the cell empty; curve 2 shows the dashes and asks nothing.
    QCOMPARE(view_->cell(1, 1), message ? QString() : QString("Flow 1 = -----"));
    QVERIFY(view_->cell(2, 1).startsWith("Flow 2 = "));
    // The NaN reply does not stop the load: every read is still sent.
    QCOMPARE(sent(), loadReads(curve));
    if (message) {
        QCOMPARE(meter_->prompts().requests.at(0).buttons, test::Buttons::Ok);
    }
}

void CurvesTest::referenceWithoutReading_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<bool>("nan");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("box1");  // the message, empty: none
    QTest::newRow("curve 1 silent: hidden, the load goes on")
        << 1 << false << "----" << false << QString();
    QTest::newRow("curve 2 NaN: the point counter after the loop")
        << 2 << true << "0" << true << "Reference value is set to NaN for point: 21";
    QTest::newRow("curve 2 silent") << 2 << false << "-----" << true << kUnsupported;
    QTest::newRow("curve 3 silent") << 3 << false << "-----" << true << kUnsupported;
    // Curve 3 treats a NaN reply like silence: five dashes and the unsupported message.
    QTest::newRow("curve 3 NaN: no NaN test") << 3 << true << "-----" << true << kUnsupported;
}

void CurvesTest::referenceWithoutReading() {
    QFETCH(int, curve);
    QFETCH(bool, nan);
    QFETCH(QString, box);
    QFETCH(bool, shown);
    QFETCH(QString, box1);
    const int ref = 207 + curve;
    meter_->meter().addFault({nan ? emu::Fault::NaN : emu::Fault::NoReply, 1, ref});
    if (!box1.isEmpty()) {
        meter_->prompts().expectMessage(Answer::Ok, box1);
    }
    load(curve);
    QCOMPARE(view_->controlText(CurveView::Text_temp), box);
    QCOMPARE(view_->controlShown(CurveView::Text_temp), shown);
    // A "NaN" reply is an answer (one read); silence costs three tries.
    QCOMPARE(sent().count(request(ref)), nan ? 1 : 3 * link::kAttempts);
    // Curve 1's K factor read comes after the reference read, so "R 231" is last; curves 2 and 3
    // end with the reference read.
    QCOMPARE(sent().last(), curve == 1 ? QString("R 231") : request(ref));
    if (curve == 1) {
        QCOMPARE(view_->controlText(CurveView::Text_kfact), " 100");
    }
}

void CurvesTest::meterWithoutMoreCurves_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<bool>("silent");  // else "*"
    QTest::newRow("curve 2, no reply") << 2 << true;
    QTest::newRow("curve 2, an asterisk") << 2 << false;
    QTest::newRow("curve 3, no reply") << 3 << true;
    QTest::newRow("curve 3, an asterisk") << 3 << false;
}

// Only the message: no point read; curve 2 keeps its headings, curve 3 has none.
void CurvesTest::meterWithoutMoreCurves() {
    QFETCH(int, curve);
    QFETCH(bool, silent);
    if (silent) {
        meter_->meter().addFault({emu::Fault::NoReply, 1, 216});
    } else {
        meter_->model().setParam(216, "*");
    }
    meter_->prompts().expectMessage(Answer::Ok, kUnsupported);
    load(curve);
    // Silence repeats "R 216" link::kAttempts times, an asterisk is read once, and after that
    // nothing is sent, so no point is read.
    QCOMPARE(sent(), QStringList(silent ? link::kAttempts : 1, "R 216"));
    QVERIFY(view_->cells.isEmpty());
    // Curve 2 has set its column headings before the type check ends its load; curve 3 has none.
    QCOMPARE(view_->columns.isEmpty(), curve == 3);
    // The message box carries the application's title.
    QCOMPARE(meter_->prompts().requests.at(0).title, platform::applicationTitle());
}

void CurvesTest::cellEdits_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");  // empty: Cancel
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("cell");  // empty: unchanged
    QTest::newRow("curve 1, row 1, column 0")
        << 1 << 1 << 0 << "1.5" << QStringList{"S 060 1.5", "R 060"} << "Volt 1 = 1.5 volt";
    // 168 + 2 * 19 + 1 = 207; after an edit the read-back "123.4567" is shown with three decimals.
    QTest::newRow("curve 3, row 20, column 1")
        << 3 << 20 << 1 << "123.4567" << QStringList{"S 207 123.4567", "R 207"}
        << "Flow 20 = 123.457 m/hr";
    // "abc" is sent as typed; the cell then shows the model's volt value for curve 2, point 2.
    QTest::newRow("typed text goes unchanged")
        << 2 << 2 << 0 << "abc" << QStringList{"S 130 abc", "R 130"}
        << "Volt 2 = " + shared::formatNumber(MeterModel::curveVolt(2, 2), "0.#####") + " volt";
    QTest::newRow("Cancel") << 1 << 4 << 1 << "" << QStringList{} << "";
    // Row 0 holds the headings: no prompt and nothing sent.
    QTest::newRow("the heading row") << 1 << 0 << 1 << "x" << QStringList{} << "";
}

void CurvesTest::cellEdits() {
    QFETCH(int, curve);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, cell);
    load(curve);
    const QString before = view_->cell(row, column);
    // Only the edit's own lines are compared, not the load's.
    meter_->clearSent();
    // Only data rows prompt; a prompt set up for row 0 would be left over and fail cleanup().
    if (row > 0) {
        if (typed.isEmpty()) {
            meter_->prompts().expectInputCancel(column == 0 ? "Enter volt value:"
                                                            : "Enter flow value:");
        } else {
            meter_->prompts().expectInput(typed,
                                          column == 0 ? "Enter volt value:" : "Enter flow value:");
        }
    }
    core_->cellClicked(row, column);
    QCOMPARE(sent(), requests);
    QCOMPARE(view_->cell(row, column), cell.isEmpty() ? before : cell);
    if (row > 0) {
        const test::PromptRequest &asked = meter_->prompts().requests.at(0);
        QCOMPARE(asked.title, column == 0 ? "Enter volt cal value" : "Enter flow cal value");
        // The input box opens empty, not with the cell's value.
        QCOMPARE(asked.defaultText, QString());
    } else {
        QVERIFY(meter_->prompts().requests.isEmpty());
    }
}

void CurvesTest::refTempAndKFactorEdits_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<bool>("kFactor");
    QTest::addColumn<QString>("typed");  // empty: Cancel
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("box");
    QTest::newRow("reference temperature: the unit after the value")
        << 1 << false << "21" << QStringList{"S 208 21", "R 208"} << " 21 C ";
    QTest::newRow("curve 2's reference temperature")
        << 2 << false << "-3.5" << QStringList{"S 209 -3.5", "R 209"} << "-3.5 C ";
    QTest::newRow("reference temperature, Cancel") << 1 << false << "" << QStringList{} << " 20";
    // The K factor set puts two blanks before the value, and the box shows the read-back with one
    // leading blank.
    QTest::newRow("K factor: two blanks before the value")
        << 1 << true << "1.5" << QStringList{"S 231  1.5", "R 231"} << " 1.5";
    QTest::newRow("K factor, Cancel") << 1 << true << "" << QStringList{} << " 100";
    // Curve 2 has no K factor: no prompt, nothing sent, and the box keeps its single blank.
    QTest::newRow("no K factor on curve 2") << 2 << true << "x" << QStringList{} << " ";
}

void CurvesTest::refTempAndKFactorEdits() {
    QFETCH(int, curve);
    QFETCH(bool, kFactor);
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    QFETCH(QString, box);
    load(curve);
    meter_->clearSent();
    const QString prompt = kFactor ? "K factor" : "Reference Temperature in Deg C";
    // A prompt is expected for every reference edit and for curve 1's K factor only.
    if (curve == 1 || !kFactor) {
        if (typed.isEmpty()) {
            meter_->prompts().expectInputCancel(prompt);
        } else {
            meter_->prompts().expectInput(typed, prompt);
        }
    }
    if (kFactor) {
        core_->kFactorClicked();
    } else {
        core_->refTempClicked();
    }
    QCOMPARE(sent(), requests);
    QCOMPARE(view_->controlText(kFactor ? CurveView::Text_kfact : CurveView::Text_temp), box);
    if (!meter_->prompts().requests.isEmpty()) {
        QCOMPARE(meter_->prompts().requests.at(0).title,
                 kFactor ? "Enter K Factor:" : "Enter reference Temperature in Deg C:");
    }
}

// A read-back without a number is no reading: a point shows its no-reading
// text, a box what the meter said or, without a reply, dashes; never 0.
void CurvesTest::readBacksWithoutANumber_data() {
    QTest::addColumn<int>("target");        // 0: a voltage point, 1: the reference, 2: the K factor
    QTest::addColumn<QString>("readBack");  // null: no reply
    QTest::addColumn<QString>("shown");
    QTest::newRow("point unanswered") << 0 << QString() << "Volt 2 = -----";
    QTest::newRow("point star") << 0 << "*"
                                << "Volt 2 = -----";
    QTest::newRow("point NaN") << 0 << "NaN"
                               << "Volt 2 = -----";
    QTest::newRow("reference unanswered") << 1 << QString() << "-----";
    QTest::newRow("reference star") << 1 << "*"
                                    << "*";
    QTest::newRow("reference NaN") << 1 << "NaN"
                                   << "NaN";
    QTest::newRow("K factor unanswered") << 2 << QString() << "-----";
    QTest::newRow("K factor star") << 2 << "*"
                                   << "*";
    QTest::newRow("K factor NaN") << 2 << "NaN"
                                  << "NaN";
    // Control rows: a read-back with a number shows it.
    QTest::newRow("point read back") << 0 << "0.125"
                                     << "Volt 2 = 0.125 volt";
    QTest::newRow("K factor read back") << 2 << "98.5"
                                        << " 98.5";
}

void CurvesTest::readBacksWithoutANumber() {
    QFETCH(int, target);
    QFETCH(QString, readBack);
    QFETCH(QString, shown);
    load(1);
    // 62 is curve 1's point 2 volt, 208 curve 1's reference temperature, 231 the K factor.
    const int param = target == 0 ? 62 : target == 1 ? 208 : 231;
    // Pads to three digits, so 62 becomes "R 062".
    const QString read = QStringLiteral("R %1").arg(param, 3, 10, QLatin1Char('0'));
    // Set on the read-back line, so the edit's set has already been received; only the reply to
    // the read is changed, to silence or to the given text.
    onLine(read, [this, param, readBack] {
        if (readBack.isNull()) {
            meter_->meter().addFault({emu::Fault::NoReply, 1, param});
        } else {
            meter_->model().setParam(param, readBack);
        }
    });
    meter_->clearSent();
    meter_->prompts().expectInput("3.5");
    if (target == 0) {
        core_->cellClicked(2, 0);
        // The expected texts use a dot; under a comma locale "0.125" becomes "0,125".
        QCOMPARE(view_->cell(2, 0), QString(shown).replace(".", QLocale().decimalPoint()));
    } else if (target == 1) {
        core_->refTempClicked();
        QCOMPARE(view_->controlText(CurveView::Text_temp), shown);
    } else {
        core_->kFactorClicked();
        QCOMPARE(view_->controlText(CurveView::Text_kfact), shown);
    }
    // The read-back is sent even when its reply is then missing.
    QVERIFY(sent().contains(read));
}

// The K factor read at the load: without a number or a reply the box says
// so, never 0.
void CurvesTest::kFactorLoadWithoutANumber_data() {
    QTest::addColumn<QString>("kFactor");  // null: no reply
    QTest::addColumn<QString>("shown");
    QTest::newRow("unanswered") << QString() << "-----";
    // A reply without a number is shown as it came, as in the edit read-backs.
    QTest::newRow("star") << "*"
                          << "*";
    QTest::newRow("NaN") << "NaN"
                         << "NaN";
}

void CurvesTest::kFactorLoadWithoutANumber() {
    QFETCH(QString, kFactor);
    QFETCH(QString, shown);
    if (kFactor.isNull()) {
        meter_->meter().addFault({emu::Fault::NoReply, 1, 231});
    } else {
        meter_->model().setParam(231, kFactor);
    }
    load(1);
    QCOMPARE(view_->controlText(CurveView::Text_kfact), shown);
}

// The K factor is parameter 231 whatever the model (the configuration
// window's box reads 137 on some).
void CurvesTest::kFactorIs231OnEveryModel() {
    // A model string under which the configuration window's K factor box reads a different
    // parameter.
    shared::meter().MeterVersion = " KX4 V3.05";
    load(1);
    QVERIFY(sent().contains("R 231"));
    QVERIFY(!sent().contains("R 137"));
    meter_->prompts().expectInput("2");
    core_->kFactorClicked();
    // The same two-blank set as in refTempAndKFactorEdits.
    QVERIFY(sent().contains("S 231  2"));
}

// "Please Wait" while the window opens, the caption back afterwards.
void CurvesTest::curveButtonOpensItsWindow() {
    load(1);
    // Windows open in click order, whatever the order of the curves.
    core_->curveButtonClicked(3);
    core_->curveButtonClicked(2);
    QCOMPARE(view_->opened, (QList<int>{3, 2}));
    QCOMPARE(view_->controlText(CurveView::Check_Curve2), "Curve #2");
    QCOMPARE(view_->controlText(CurveView::Check_Curve3), "Curve #3");
    QString during;
    // Records Check_Curve2's caption at the moment the window is opened, which is after the
    // caption has been changed and before it is put back.
    struct Opening : View {
        using View::View;
        QString *seen = nullptr;
        void openCurveWindow(int curve) override {
            *seen = controlText(CurveView::Check_Curve2);
            View::openCurveWindow(curve);
        }
    } opening(1);
    opening.seen = &during;
    // The button works on a core that has not been loaded.
    CurveCore core(1, opening);
    core.curveButtonClicked(2);
    QCOMPARE(during, "Please Wait");
}

// The configuration window's page refresh polls during the load's waits;
// every cell and box still shows its own reply.
void CurvesTest::valuesKeptWhilePageTicksPoll() {
    test::CoreRig rig;
    // The fixture is moved into the rig so the configuration core opens over the same meter, then
    // moved back for the curve load and cleanup().
    rig.meter = std::move(meter_);
    rig.view = std::make_unique<test::RecordingView>();
    rig.core = std::make_unique<ConfigureCore>(*rig.view);
    QVERIFY(rig.open());
    meter_ = std::move(rig.meter);
    // With paced replies the load waits, and the configuration page timer gets to tick during
    // those waits.
    meter_->meter().setPacing(true);
    const int ticks = rig.core->pageTickCount();
    meter_->clearSent();
    load(1);
    QVERIFY(rig.core->pageTickCount() > ticks);
    QVERIFY(sent().contains("R 106"));  // the alarm lines of a page tick
    for (int p = 1; p <= 20; ++p) {
        // Each cell must equal the text built from its own model value, not a reply that belongs
        // to a page tick.
        QCOMPARE(view_->cell(p, 0), CurveCore::pointText(p, 0, MeterModel::curveVolt(1, p), false));
        QCOMPARE(view_->cell(p, 1), CurveCore::pointText(p, 1, MeterModel::curveFlow(1, p), false));
    }
    QCOMPARE(view_->controlText(CurveView::Text_temp), " 20");
    QCOMPARE(view_->controlText(CurveView::Text_kfact), " 100");
    // The timer is stopped and any tick still running is waited out, for up to 3000 ms, before the
    // configuration core and its view are destroyed.
    rig.core->Timer_page_update.setEnabled(false);
    platform::pumpUntil([&] { return !rig.core->PageTickRunning; }, 3000);
    rig.core.reset();
    rig.view.reset();
}

// The window goes while an edit's set waits: no read-back, nothing shown;
// the view hears once that no handler runs any more.
void CurvesTest::closeMidEdit() {
    load(1);
    const QString before = view_->cell(5, 1);
    meter_->clearSent();
    meter_->prompts().expectInput("99.5");
    // 60 + 2 * 4 + 1 = 69 is point 5's flow; the core closes as soon as the set arrives, before
    // its read-back is sent.
    onLine("S 069 99.5", [this] { core_->close(); });
    core_->cellClicked(5, 1);
    // No "R 069" follows the set.
    QCOMPARE(sent(), QStringList{"S 069 99.5"});
    QCOMPARE(view_->cell(5, 1), before);
    // The close reaches the view exactly once.
    QCOMPARE(view_->ended, 1);
    // Later clicks do nothing.
    core_->refTempClicked();
    core_->printClicked();
    // After the close the reference button sends nothing and the print button produces no
    // document.
    QCOMPARE(sent().size(), 1);
    QVERIFY(view_->printed.isEmpty());
}

void CurvesTest::closeDuringLoad() {
    view_ = std::make_unique<View>(1);
    core_ = std::make_unique<CurveCore>(1, *view_);
    view_->watchClose(*core_);
    // 60 + 2 * 5 = 70 is point 6's volt, so the load is closed while reading that point.
    onLine("R 070", [this] { core_->close(); });
    core_->load();
    QCOMPARE(sent().last(), "R 070");
    // The close happens before point 6's reply is shown, so that cell is never written.
    QVERIFY(!view_->cells.contains({6, 0}));
    // The core no longer counts as loading once it is closed in the middle of a load.
    QVERIFY(!core_->loading());
    QCOMPARE(view_->ended, 1);
}

// Builds the application object and runs every private slot; the .moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(CurvesTest)
#include "tst_curves.moc"
