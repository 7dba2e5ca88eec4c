// The parameter table's core against the meter emulator, through the real
// link: the load by meter model (the curve codes, the first full read inside
// it, the scan on at its end), the cells as the meter's replies make them,
// the NaN question, the password rows, the edit, the scan, the communication
// log's file and a close in the middle of every kind of work.

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "FactoryRig.h"
#include "config/ConfigTestSupport.h"
#include "link/ComLog.h"
#include "link/Link.h"
#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableCore.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "shared/ParamReaders.h"
#include "shared/SharedState.h"
#include "shared/UnitNames.h"

using namespace kestiva;
using namespace kestiva::paramtable;
using Core = ParamTableCore;

namespace {

// The two grids as plain cells; every write after the close is counted.
class PlainTableView : public ParamTableView {
public:
    QMap<std::pair<int, int>, QString> table;
    QMap<std::pair<int, int>, QString> scan;
    const Core *core = nullptr;
    int writesAfterClose = 0;
    int ended = 0;  // the window's deletions by the core's close rule

    void setTableCell(int row, int column, const QString &text) override {
        note();
        table[{row, column}] = text;
    }
    QString tableCell(int row, int column) const override { return table.value({row, column}); }
    void setScanCell(int row, int column, const QString &text) override {
        note();
        scan[{row, column}] = text;
    }
    QString scanCell(int row, int column) const override { return scan.value({row, column}); }

    QString value(int catalogueRow) const {
        return table.value({Core::gridRow(catalogueRow), Core::kValueColumn});
    }

private:
    void note() {
        if (core != nullptr && core->closed()) {
            ++writesAfterClose;
        }
    }
};

// The catalogue's reads in order ("R 000" ... "R 247").
QStringList catalogueReads(const ParamTableTables &t) {
    QStringList lines;
    for (int r = 0; r < t.prmEnd(); ++r) {
        lines << link::readRequest(t.TablePrmList[size_t(r)].PrmNum).chopped(1);
    }
    return lines;
}

// Where `part` stands in `lines` as one unbroken run, or -1.
qsizetype runAt(const QStringList &lines, const QStringList &part) {
    for (qsizetype i = 0; i + part.size() <= lines.size(); ++i) {
        if (lines.mid(i, part.size()) == part) {
            return i;
        }
    }
    return -1;
}

const QStringList kUnitReads = {"R 022", "R 038", "R 036"};

// Boxes during which the window is closed: the input box answers "5", the
// message box (the NaN question) Yes.
class ClosingPrompts : public platform::PromptService {
public:
    std::function<void()> onBox;
    int boxes = 0;
    platform::Answer message(const QString &, const QString &, platform::Buttons,
                             platform::Icon) override {
        ++boxes;
        onBox();
        return platform::Answer::Yes;
    }
    platform::InputAnswer input(const QString &, const QString &, const QString &, bool) override {
        ++boxes;
        onBox();
        return {QStringLiteral("5"), false};
    }
};

// The lines without the reads of the scan list (a pass may come in a wait).
QStringList withoutScan(const QStringList &lines, const ParamTableTables &t) {
    QStringList scanned;
    for (int i = 0; i < t.scanEnd(); ++i) {
        scanned << link::readRequest(t.TableScanList[size_t(i)].PrmNum).chopped(1);
    }
    QStringList kept;
    for (const QString &line : lines) {
        if (!scanned.contains(line)) {
            kept << line;
        }
    }
    return kept;
}

}  // namespace

class ParamTableTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadByModel_data();
    void loadByModel();
    void curveReadsWithoutANumber_data();
    void curveReadsWithoutANumber();
    void cellsFromTheMeter();
    void nanQuestion_data();
    void nanQuestion();
    void passwordRows();
    void edit_data();
    void edit();
    void editCancelled();
    void clicksThatEditNothing_data();
    void clicksThatEditNothing();
    void clickDuringFullRead();
    void scanPassesDoNotNest();
    void scanOffDuringFullReadAndEdit();
    void fullReadAndScanToggle();
    void printComLog();
    void closeEndsTheWork_data();
    void closeEndsTheWork();

private:
    bool open(const QString &version = QString());
    QStringList sent() const { return meter_->sent(); }

    std::unique_ptr<test::MeterFixture> meter_;
    std::unique_ptr<PlainTableView> view_;
    std::unique_ptr<Core> core_;
    QList<QMetaObject::Connection> hooks_;
};

void ParamTableTest::init() {
    meter_ = test::startedMeter();
    QVERIFY(meter_);
    shared::access().EnteredPassword = test::MeterFixture::kFactoryCode;
    meter_->model().setAccessLevel(emu::kLevelFactory);
    view_ = std::make_unique<PlainTableView>();
    core_ = std::make_unique<Core>(*view_);
    view_->core = core_.get();
    core_->life().setSteps({{}, {}, [this] { ++view_->ended; }});
}

void ParamTableTest::cleanup() {
    for (const auto &c : hooks_) {
        disconnect(c);
    }
    hooks_.clear();
    if (core_ && !core_->closed()) {
        core_->close();
    }
    platform::pumpUntil([this] { return core_->life().runningHandlers() == 0; }, 20000);
    core_.reset();
    view_.reset();
    QCOMPARE(meter_->prompts().remaining(), 0);
    meter_.reset();
}

bool ParamTableTest::open(const QString &version) {
    if (!version.isEmpty()) {
        test::setMeterVersion(*meter_, version);
    }
    meter_->clearSent();
    core_->load();
    if (!core_->loadEnded() || !core_->Timer3.isActive()) {
        return false;
    }
    // The scan stays off unless a test turns it on.
    core_->Timer3.stop();
    return platform::pumpUntil([this] { return !core_->scanPassRunning(); }, 10000);
}

void ParamTableTest::loadByModel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("readsCurves");
    QTest::newRow("KX4B V2") << "KX4B V2.10" << true;
    QTest::newRow("KX4 V3.05") << "KX4 V3.05" << false;
    QTest::newRow("KX4 V3.02") << "KX4 V3.02" << false;
    QTest::newRow("KX5") << "KX5 V3.10" << true;
    QTest::newRow("Vr") << "KX4Vr3.04" << true;
    QTest::newRow("KX4 G") << "KX4 G3.05" << true;
    QTest::newRow("KX4 V on a KX4B") << "KX4B KX4 V3" << true;
    QTest::newRow("KX4 V on a KX5") << "KX5 KX4 V3" << true;
    QTest::newRow("no meter version") << "" << true;
}

void ParamTableTest::loadByModel() {
    QFETCH(QString, version);
    QFETCH(bool, readsCurves);
    test::setMeterVersion(*meter_, version);
    meter_->model().setParam(216, "3");
    meter_->model().setParam(211, "1");
    shared::meter().CurveType = 2;
    shared::meter().CurveSelect = 1;
    meter_->clearSent();
    core_->load();
    QVERIFY(core_->loadEnded());
    QCOMPARE(shared::meter().CurveType, readsCurves ? 3 : 0);
    QCOMPARE(shared::meter().CurveSelect, readsCurves ? 1 : 0);
    const QStringList lines = sent();
    QCOMPARE(lines.mid(0, 2) == QStringList({"R 216", "R 211"}), readsCurves);
    // The first full read came inside the load: the catalogue's reads in
    // order, then its unit reads; the scan is on at the load's end.
    const qsizetype at = runAt(lines, catalogueReads(core_->tables()));
    QVERIFY2(at >= 0, qPrintable(lines.join(u',')));
    QCOMPARE(core_->fullReadCount(), 1);
    QVERIFY(core_->Timer3.isActive());
    QVERIFY(!shared::flags().PrmDisplayBusy);
    const QStringList after = withoutScan(lines.mid(at + 176), core_->tables());
    // (the load's own unit read may have sent "R 022" before the full read began)
    QVERIFY2(after == kUnitReads + kUnitReads || after == kUnitReads + kUnitReads.mid(1),
             qPrintable(after.join(u',')));
    // Every catalogue row has its number, name and value.
    for (int r = 0; r < 176; ++r) {
        const int row = Core::gridRow(r);
        QCOMPARE(view_->table.value({row, 0}),
                 QString::number(core_->tables().TablePrmList[size_t(r)].PrmNum));
        QCOMPARE(view_->table.value({row, 1}), core_->tables().TablePrmList[size_t(r)].Name);
        QVERIFY2(view_->table.contains({row, 2}), qPrintable(QString::number(r)));
    }
    QVERIFY(!view_->table.contains({178, 0}) && !view_->table.contains({1, 2}));
    QCOMPARE(view_->table.value({Core::gridRow(116), 1}),
             version.contains("KX4 V") ? "Parameter 116" : "Density#2");
    // The shared unit names are this window's, and so are the current ones.
    QCOMPARE(shared::unitNames().flowName(2), "NM3/H");
    meter_->model().setParam(22, "6");
    shared::UpdateUnits();
    QCOMPARE(shared::currentUnits().FlowUnitName, "KG/S");
    QCOMPARE(shared::currentUnits().VelocityUnitName, "M/S");
}

void ParamTableTest::curveReadsWithoutANumber_data() {
    QTest::addColumn<int>("prm");
    QTest::addColumn<QString>("reply");  // "": no reply
    QTest::newRow("216 unanswered") << 216 << "";
    QTest::newRow("211 unanswered") << 211 << "";
    QTest::newRow("216 answered *") << 216 << "*";
    QTest::newRow("211 answered *") << 211 << "*";
}

// A curve code read without reply or without a number is not the meter's:
// the code read before stays (not 0), and the other read goes out all the
// same, before the full read.
void ParamTableTest::curveReadsWithoutANumber() {
    QFETCH(int, prm);
    QFETCH(QString, reply);
    meter_->model().setParam(216, "3");
    meter_->model().setParam(211, "0");
    shared::meter().CurveType = 2;
    shared::meter().CurveSelect = 1;
    if (reply.isEmpty()) {
        emu::FaultRule rule;
        rule.fault = emu::Fault::NoReply;
        rule.param = prm;
        meter_->meter().addFault(rule);
    } else {
        meter_->model().setParam(prm, reply);
    }
    QVERIFY(open());
    QCOMPARE(shared::meter().CurveType, prm == 216 ? 2 : 3);
    QCOMPARE(shared::meter().CurveSelect, prm == 211 ? 1 : 0);
    const QStringList reads(reply.isEmpty() ? 4 : 1, "R " + QString::number(prm));
    QCOMPARE(sent().mid(0, reads.size() + 1),
             prm == 216 ? reads + QStringList{"R 211"} : QStringList{"R 216"} + reads);
}

void ParamTableTest::cellsFromTheMeter() {
    emu::MeterModel &m = meter_->model();
    m.setParam(5, "Nan");  // the marker
    m.setParam(9, "");     // an empty value on a number row
    m.setParam(13, "");    // and on a text row
    m.setParam(29, "*");   // a parameter the meter lacks
    m.setParam(0, "125.5");
    m.setParam(41, "345.2");
    m.setParam(117, "2.45678");
    emu::FaultRule rule;
    // A reply without its second blank fails the link's echo check.
    rule.fault = emu::Fault::NoSecondBlank;
    rule.param = 16;
    meter_->meter().addFault(rule);
    rule.param = 119;
    meter_->meter().addFault(rule);
    rule.fault = emu::Fault::NoReply;
    rule.param = 18;
    meter_->meter().addFault(rule);
    rule.param = 31;
    meter_->meter().addFault(rule);
    QVERIFY(open());
    QCOMPARE(view_->value(0), "125.5 SCFM");
    QCOMPARE(view_->value(5), "NaN");
    QCOMPARE(view_->value(9), "????");
    QCOMPARE(view_->value(13), "");
    QCOMPARE(view_->value(29), "*");
    QCOMPARE(view_->value(16), "no_resp/");
    QCOMPARE(view_->value(18), "no_resp/");
    QCOMPARE(view_->value(23), "KX4B V2.10");
    QCOMPARE(view_->value(41), "345.2 Kelvin");
    QCOMPARE(view_->value(36), "1");
    // Row 133: the number 0, no title, parameter 0's plain number.
    QCOMPARE(view_->table.value({135, 0}), "0");
    QCOMPARE(view_->table.value({135, 1}), "");
    QCOMPARE(view_->table.value({135, 2}), "125.5");
    // The scan, once a pass has run.
    core_->scanToggleClicked();
    QVERIFY(platform::pumpUntil([this] { return core_->scanPassCount() > 0; }, 10000));
    QCOMPARE(view_->scan.value({2, 1}), "FlowEng");
    QCOMPARE(view_->scan.value({2, 2}), "125.5 SCFM");
    QCOMPARE(view_->scan.value({18, 1}), "Tsi_volt");
    QCOMPARE(view_->scan.value({18, 2}), "2.4568 Volt");
    QCOMPARE(view_->scan.value({20, 2}), "No resp/");
    QCOMPARE(view_->scan.value({22, 1}), "RTD9_res");
    QCOMPARE(view_->scan.value({22, 2}), "No resp/");
    QCOMPARE(view_->scan.value({7, 2}), "Nan");  // parameter 5: what the meter said
    QVERIFY(!view_->scan.contains({23, 1}));     // 21 entries on this meter
}

void ParamTableTest::nanQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void ParamTableTest::nanQuestion() {
    QFETCH(bool, yes);
    emu::FaultRule rule;
    rule.fault = emu::Fault::NaN;
    rule.param = 101;  // in the table and in the scan
    meter_->meter().addFault(rule);
    test::ScriptedPrompts &prompts = meter_->prompts();
    const QString question =
        "Invalid value detected (NaN), Index =101     Do you want to disable Nan Detect ?";
    prompts.expectMessage(yes ? test::Answer::Yes : test::Answer::No, question);
    if (!yes) {
        prompts.expectMessage(test::Answer::Yes, question);  // the scan asks again
    }
    QVERIFY(open());
    QCOMPARE(prompts.requests.value(0).buttons, test::Buttons::YesNo);
    QCOMPARE(view_->value(101), "NaN");  // no number: what the meter said
    core_->scanToggleClicked();
    QVERIFY(platform::pumpUntil([this] { return core_->scanPassCount() > 1; }, 10000));
    QCOMPARE(prompts.requests.size(), yes ? 1 : 2);
    QVERIFY(shared::flags().NanDetectOff);
    // Asked no more, here or in the program's other readers.
    shared::ReadParamValue(101);
    QCOMPARE(prompts.requests.size(), yes ? 1 : 2);
}

void ParamTableTest::passwordRows() {
    QVERIFY(open());
    QCOMPARE(view_->value(24), "*");     // the access level, "3"
    QCOMPARE(view_->value(42), "****");  // the user password
    link::ComLog() = link::CommLog();
    meter_->prompts().expectInput("abc12");
    QString shownWhileSetting;
    hooks_ << test::afterLine(meter_->meter(), this, "S 042 abc12",
                              [this, &shownWhileSetting] { shownWhileSetting = view_->value(42); });
    core_->tableClicked(Core::gridRow(42), Core::kValueColumn);
    QCOMPARE(shownWhileSetting, "*****");
    QVERIFY(meter_->prompts().requests.value(0).masked);
    QCOMPARE(meter_->prompts().requests.value(0).text, "Enter Value");
    QVERIFY(sent().contains("S 042 abc12"));
    QCOMPARE(meter_->model().param(42), "abc12");
    QCOMPARE(view_->value(42), "*****");
    // The log shows neither the typed text nor the meter's.
    const QString log = link::ComLog().fileLines().join(u'\n');
    QVERIFY(log.contains("S 042 *****"));
    QVERIFY2(!log.contains("abc12"), qPrintable(log));
    QVERIFY(log.contains("R 042"));
    // A failed read shows its mark; other rows' boxes are not masked.
    emu::FaultRule rule;
    rule.fault = emu::Fault::NoReply;
    rule.param = 24;
    meter_->meter().addFault(rule);
    meter_->prompts().expectInput("x");
    core_->tableClicked(Core::gridRow(24), Core::kValueColumn);
    QCOMPARE(view_->value(24), "no_resp/");
    meter_->prompts().expectInput("3");
    core_->tableClicked(Core::gridRow(41), Core::kValueColumn);
    QVERIFY(!meter_->prompts().requests.last().masked);
}

void ParamTableTest::edit_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request");  // "": nothing set
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("shown");
    QTest::newRow("number as typed") << 102 << " 12.50 "
                                     << "S 102  12.50 "
                                     << "R 102"
                                     << "12.5";
    QTest::newRow("text") << 34 << "SN 7"
                          << "S 034 SN 7"
                          << "R 034"
                          << "SN 7";
    QTest::newRow("23 characters")
        << 34 << QString(23, 'x') << "S 034 " + QString(23, 'x') << "R 034" << QString(23, 'x');
    QTest::newRow("24 characters never sent") << 34 << QString(24, 'x') << ""
                                              << "R 034"
                                              << "100234";
    QTest::newRow("a CR refused") << 102 << "5\rS 057 2"
                                  << ""
                                  << "R 102"
                                  << "1000";
    QTest::newRow("row 133 sets parameter 0") << 133 << "7"
                                              << "S 000 7"
                                              << "R 000"
                                              << "125";
    QTest::newRow("an action") << 57 << "2"
                               << "S 057 2"
                               << "R 057"
                               << "2";
    QTest::newRow("refused set") << 23 << "X"
                                 << "S 023 X"
                                 << "R 023"
                                 << "KX4B V2.10";
}

void ParamTableTest::edit() {
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, request);
    QFETCH(QString, readBack);
    QFETCH(QString, shown);
    meter_->model().setParam(0, "125");
    QVERIFY(open());
    meter_->clearSent();
    meter_->prompts().expectInput(typed, "Enter Value");
    bool scanOffWhileSetting = false;
    QString cellWhileSetting;
    if (!request.isEmpty()) {
        hooks_ << test::afterLine(meter_->meter(), this, request, [&, row] {
            scanOffWhileSetting = !core_->Timer3.isActive();
            cellWhileSetting = view_->value(row);
        });
    }
    core_->tableClicked(Core::gridRow(row), Core::kValueColumn);
    QStringList expected;
    if (!request.isEmpty()) {
        expected << request;
    }
    expected << readBack;
    // The scan is on again before the unit reads, so a pass may come in their wait.
    const QStringList lines = sent();
    QCOMPARE(lines.mid(0, expected.size()), expected);
    QCOMPARE(withoutScan(lines.mid(expected.size()), core_->tables()), kUnitReads);
    if (!request.isEmpty()) {
        QVERIFY(scanOffWhileSetting);
        QCOMPARE(cellWhileSetting, typed);
    }
    QCOMPARE(view_->value(row), shown);
    QVERIFY(core_->Timer3.isActive());
}

void ParamTableTest::editCancelled() {
    QVERIFY(open());
    const QString before = view_->value(102);
    meter_->clearSent();
    meter_->prompts().expectInputCancel("Enter Value");
    core_->tableClicked(Core::gridRow(102), Core::kValueColumn);
    QCOMPARE(withoutScan(sent(), core_->tables()), kUnitReads);
    QCOMPARE(view_->value(102), before);
    QVERIFY(core_->Timer3.isActive());
}

void ParamTableTest::clicksThatEditNothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("header") << 0 << 2;
    QTest::newRow("row under the header") << 1 << 2;
    QTest::newRow("empty row after the last") << 178 << 2;
    QTest::newRow("last grid row") << 274 << 2;
    QTest::newRow("title cell") << 50 << 1;
    QTest::newRow("index cell") << 50 << 0;
}

void ParamTableTest::clicksThatEditNothing() {
    QFETCH(int, row);
    QFETCH(int, column);
    QVERIFY(open());
    meter_->clearSent();
    core_->tableClicked(row, column);  // a box would fail the test
    QCOMPARE(sent(), kUnitReads);
    QVERIFY(meter_->prompts().requests.isEmpty());
}

void ParamTableTest::clickDuringFullRead() {
    QVERIFY(open());
    meter_->clearSent();
    // Halfway through the next full read, a click on a value cell.
    hooks_ << test::afterLine(meter_->meter(), this, "R 100", [this] {
        QVERIFY(shared::flags().PrmDisplayBusy);
        core_->tableClicked(Core::gridRow(102), Core::kValueColumn);
    });
    core_->displayClicked();
    const QStringList lines = sent();
    const qsizetype at = lines.indexOf("R 100");
    QVERIFY(at > 0);
    // No box; the unit reads in the middle of the read, which goes on.
    QCOMPARE(lines.mid(at + 1, 3), kUnitReads);
    QCOMPARE(lines.value(at + 4), "R 101");
    QVERIFY(meter_->prompts().requests.isEmpty());
    QCOMPARE(core_->fullReadCount(), 2);
}

void ParamTableTest::scanPassesDoNotNest() {
    QVERIFY(open());
    // Slow replies: a pass takes far longer than the timer's period.
    emu::FaultRule rule;
    rule.fault = emu::Fault::LateReply;
    rule.lateMs = 40;
    meter_->meter().addFault(rule);
    meter_->clearSent();
    const int passes = core_->scanPassCount();
    core_->scanToggleClicked();
    QVERIFY(platform::pumpUntil([&] { return core_->scanPassCount() >= passes + 2; }, 10000));
    core_->Timer3.stop();
    platform::pumpUntil([this] { return !core_->scanPassRunning(); }, 5000);
    // Pass after pass, each whole and in order.
    QStringList pass;
    for (int i = 0; i < core_->tables().scanEnd(); ++i) {
        pass << link::readRequest(core_->tables().TableScanList[size_t(i)].PrmNum).chopped(1);
    }
    const QStringList lines = sent();
    const qsizetype first = lines.indexOf(pass.first());
    QVERIFY(first >= 0);
    for (qsizetype i = first; i < lines.size(); ++i) {
        QCOMPARE(lines[i], pass[(i - first) % pass.size()]);
    }
}

void ParamTableTest::scanOffDuringFullReadAndEdit() {
    QVERIFY(open());
    core_->scanToggleClicked();
    QVERIFY(core_->Timer3.isActive());
    meter_->clearSent();
    int reads = 0;
    QMetaObject::Connection c =
        connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this, [this, &reads] {
            if (++reads <= 176) {
                QVERIFY(!core_->Timer3.isActive());
            }
        });
    hooks_ << c;
    core_->displayClicked();
    disconnect(c);
    // Nothing but its own reads until its end (the scan is on before its unit reads).
    QCOMPARE(sent().mid(0, 176), catalogueReads(core_->tables()));
    QVERIFY(core_->Timer3.isActive());
    // The same for an edit, from before its pause to after its read-back.
    core_->Timer3.start();
    meter_->clearSent();
    meter_->prompts().expectInput("7");
    c = connect(&meter_->meter(), &emu::MeterEmulator::lineReceived, this,
                [this](const QString &line) {
                    if (line == "S 102 7" || line == "R 102") {
                        QVERIFY(!core_->Timer3.isActive());
                    }
                });
    hooks_ << c;
    core_->tableClicked(Core::gridRow(102), Core::kValueColumn);
    QCOMPARE(sent().mid(0, 2), QStringList({"S 102 7", "R 102"}));
    QVERIFY(core_->Timer3.isActive());
}

void ParamTableTest::fullReadAndScanToggle() {
    QVERIFY(open());
    core_->scanToggleClicked();
    QVERIFY(core_->Timer3.isActive());
    core_->scanToggleClicked();
    QVERIFY(!core_->Timer3.isActive());
    // A full read turns the scan on, also when it was off.
    core_->displayClicked();
    QVERIFY(core_->Timer3.isActive());
    QCOMPARE(core_->fullReadCount(), 2);
    // "Display Parameters" during a full read is ignored.
    meter_->clearSent();
    hooks_ << test::afterLine(meter_->meter(), this, "R 050", [this] { core_->displayClicked(); });
    core_->Timer3.stop();
    core_->displayClicked();
    QCOMPARE(core_->fullReadCount(), 3);
    QCOMPARE(sent().count("R 050"), 1);
}

void ParamTableTest::printComLog() {
    QVERIFY(open());
    QTemporaryDir dir;
    const QString path = dir.filePath("log/KX4_log.txt");
    meter_->prompts().expectInput(path, "Enter Log Filename");
    core_->printLogClicked();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    QVERIFY(text.contains("R 247"));
    QVERIFY(text.contains("R 036"));
}

void ParamTableTest::closeEndsTheWork_data() {
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("line");  // the close comes after the meter got it
    QTest::newRow("load, curve read") << "load"
                                      << "R 216";
    QTest::newRow("load, first full read") << "load"
                                           << "R 010";
    QTest::newRow("full read") << "display"
                               << "R 050";
    QTest::newRow("full read's unit reads") << "display"
                                            << "R 038";
    QTest::newRow("full read's pause") << "display"
                                       << "";
    QTest::newRow("scan pass") << "scan"
                               << "R 117";
    QTest::newRow("edit's set") << "edit"
                                << "S 102 5";
    QTest::newRow("edit's read-back") << "edit"
                                      << "R 102";
    QTest::newRow("edit's pause") << "edit"
                                  << "";
    QTest::newRow("click's unit reads") << "title click"
                                        << "R 022";
    QTest::newRow("edit's input box") << "edit box"
                                      << "";
    QTest::newRow("NaN question") << "nan box"
                                  << "R 050";
}

void ParamTableTest::closeEndsTheWork() {
    QFETCH(QString, work);
    QFETCH(QString, line);
    if (work != "load") {
        QVERIFY(open());
        core_->Timer3.stop();
        platform::pumpUntil([this] { return !core_->scanPassRunning(); }, 5000);
    }
    meter_->clearSent();
    ClosingPrompts closing;
    closing.onBox = [this] { core_->close(); };
    std::unique_ptr<test::PromptServiceGuard> guard;
    if (work.endsWith("box")) {
        guard = std::make_unique<test::PromptServiceGuard>(closing);
        if (work == "nan box") {
            emu::FaultRule rule;
            rule.fault = emu::Fault::NaN;
            rule.param = 50;
            meter_->meter().addFault(rule);
            work = "display";
        } else {
            work = "edit";
        }
    } else if (line.isEmpty()) {
        platform::ClockTimer::singleShot(100, this,
                                         [this] { core_->close(); });  // inside the pause
    } else {
        hooks_ << test::afterLine(meter_->meter(), this, line, [this] { core_->close(); });
    }
    if (work == "edit") {
        if (!line.isEmpty()) {
            meter_->prompts().expectInput("5");
        }
        core_->tableClicked(Core::gridRow(102), Core::kValueColumn);
    } else if (work == "title click") {
        core_->tableClicked(Core::gridRow(102), Core::kTitleColumn);
    } else if (work == "display") {
        core_->displayClicked();
    } else if (work == "scan") {
        core_->scanToggleClicked();
        QVERIFY(platform::pumpUntil([this] { return core_->closed(); }, 5000));
    } else {
        core_->load();
    }
    QVERIFY(platform::pumpUntil([this] { return core_->life().runningHandlers() == 0; }, 5000));
    QVERIFY(core_->closed());
    // Nothing after the line the close came on, no cell written, the view told once.
    const QStringList lines = sent();
    QCOMPARE(lines.isEmpty() ? QString() : lines.last(), line);
    platform::pumpUntil([] { return false; }, 300);
    QCOMPARE(sent(), lines);
    QCOMPARE(view_->writesAfterClose, 0);
    QCOMPARE(view_->ended, 1);
    QVERIFY(!core_->Timer3.isActive() && !core_->Timer_init.isActive());
    QVERIFY(!shared::flags().PrmDisplayBusy);
    QVERIFY(closing.boxes <= 1);
    // What it is asked afterwards sends nothing.
    core_->displayClicked();
    core_->tableClicked(Core::gridRow(102), Core::kValueColumn);
    core_->scanToggleClicked();
    platform::pumpUntil([] { return false; }, 300);
    QCOMPARE(sent(), lines);
}

QTEST_MAIN(ParamTableTest)
#include "tst_paramtable.moc"
