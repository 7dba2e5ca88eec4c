// The parameter table's own catalogue, scan list and unit names by meter
// model, and the texts its cells show for every kind of read.

#include <QtTest>

#include "meter-emulator/MeterModel.h"
#include "paramtable/ParamTableTables.h"

using namespace kestiva;
using namespace kestiva::paramtable;
namespace UT = shared::UnitType;

// Registering emu::Preset as a metatype lets it serve as a QTest data column and as a QFETCH type.
Q_DECLARE_METATYPE(kestiva::emu::Preset)

class ParamTableTablesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogue_data();
    void catalogue();
    void scanList_data();
    void scanList();
    void unitNames();
    void cellTexts_data();
    void cellTexts();
    void nanQuestionNamesThePlainNumber();

private:
    static void presets();
};

void ParamTableTablesTest::initTestCase() {
    // The C locale fixes the decimal point to '.', which expected texts such as "12.35" and ".5"
    // depend on, whatever the machine's own locale.
    QLocale::setDefault(QLocale::c());
}

// Adds one data row for each named preset, resolved through presetFromName, and a final "no meter"
// row holding Preset(-1), which the tests map to an empty version text.
void ParamTableTablesTest::presets() {
    QTest::addColumn<emu::Preset>("preset");
    for (const QString &name : emu::MeterModel::presetNames()) {
        emu::Preset p{};
        QVERIFY(emu::MeterModel::presetFromName(name, &p));
        QTest::newRow(qPrintable(name)) << p;
    }
    QTest::newRow("no meter") << emu::Preset(-1);
}

void ParamTableTablesTest::catalogue_data() {
    presets();
}

void ParamTableTablesTest::catalogue() {
    QFETCH(emu::Preset, preset);
    // A negative preset stands for no meter, so the tables are built from an empty version text.
    const QString version = int(preset) < 0 ? QString() : emu::MeterModel::versionText(preset);
    const ParamTableTables t = buildParamTableTables(version);
    const auto &rows = t.TablePrmList;
    // The catalogue has 280 slots. prmEnd() is 176, the index of the "END" marker row, and every
    // slot after it stays blank with parameter number 0.
    QCOMPARE(int(rows.size()), 280);
    QCOMPARE(t.prmEnd(), 176);
    QCOMPARE(rows[176].Name, "END");
    QCOMPARE(rows[176].TypeFmt, "");
    for (int r = 177; r < 280; ++r) {
        QVERIFY(rows[size_t(r)].Name.isEmpty() && rows[size_t(r)].PrmNum == 0);
    }
    // Below END, each row except 133 has a name and a type format. Below 128, the row index equals
    // the parameter number, so row 5 holds parameter 5.
    for (int r = 0; r < 176; ++r) {
        if (r != 133) {
            QVERIFY2(!rows[size_t(r)].Name.isEmpty() && !rows[size_t(r)].TypeFmt.isEmpty(),
                     qPrintable(QString::number(r)));
        }
        if (r < 128 && r != 133) {
            QCOMPARE(rows[size_t(r)].PrmNum, r);
        }
    }
    // The row never filled: parameter 0, nothing else.
    QCOMPARE(rows[133].PrmNum, 0);
    // Row 133 is left blank, so parameter 0 appears on two rows, 0 and 133, and shows up in the
    // doubled list below.
    QVERIFY(rows[133].Name.isEmpty() && rows[133].TypeFmt.isEmpty() && rows[133].UnitType == 0);
    // The same name twice, on two parameters.
    QCOMPARE(rows[157].Name, "Tot24_rec7");
    QCOMPARE(rows[158].Name, "Tot24_rec7");
    QCOMPARE(rows[157].PrmNum, 259);
    QCOMPARE(rows[158].PrmNum, 260);
    // Parameters with two rows.
    const std::pair<int, QList<int>> doubled[] = {
        {0, {0, 133}}, {124, {124, 128}}, {226, {129, 143}}, {231, {144, 147}}};
    // Collects, in row order, every row below END that carries the parameter. The list must match
    // exactly, so a third row for a parameter fails the check. For example, parameter 226 must sit
    // on rows 129 and 143 only.
    for (const auto &[prm, expected] : doubled) {
        QList<int> found;
        for (int r = 0; r < 176; ++r) {
            if (rows[size_t(r)].PrmNum == prm) {
                found << r;
            }
        }
        QCOMPARE(found, expected);
    }
    // Curve 1's points.
    QCOMPARE(rows[60].Name, "volt 1");
    QCOMPARE(rows[61].Name, "flow 1");
    QCOMPARE(rows[99].Name, "flow 20");
    QCOMPARE(rows[99].UnitText, "M/Hr");
    QCOMPARE(rows[98].UnitText, "volt");
    // Row 116 by model; the rest of it stays.
    const bool kx4v = version.contains("KX4 V");
    QCOMPARE(rows[116].Name, kx4v ? "Parameter 116" : "Density#2");
    QCOMPARE(rows[116].PrmNum, 116);
    QCOMPARE(rows[116].TypeFmt, "%f");
    // The two password rows.
    QVERIFY(isPasswordRow(24) && isPasswordRow(42) && !isPasswordRow(23) && !isPasswordRow(43));
    QCOMPARE(rows[24].Name, "AccessPswd");
    QCOMPARE(rows[42].Name, "password");
}

void ParamTableTablesTest::scanList_data() {
    presets();
}

void ParamTableTablesTest::scanList() {
    QFETCH(emu::Preset, preset);
    const QString version = int(preset) < 0 ? QString() : emu::MeterModel::versionText(preset);
    const ParamTableTables t = buildParamTableTables(version);
    // A version text containing "KX5" gives 24 live scan entries. Any other version, the empty one
    // included, gives 21, with the "END" entry sitting at index count.
    const int count = version.contains("KX5") ? 24 : 21;
    QCOMPARE(t.scanEnd(), count);
    const shared::ScanEntry &end = t.TableScanList[size_t(count)];
    QCOMPARE(end.Name, "END");
    QVERIFY(end.GridRow == 0 && end.GridCol == 0 && end.PrmNum == 0);
    for (int i = 0; i < count; ++i) {
        const shared::ScanEntry &e = t.TableScanList[size_t(i)];
        QVERIFY(e.Shown && !e.Name.isEmpty());
        // Entry i goes on grid row i + 2 in column 1, so entry 0 lands on row 2 and entry 20
        // (parameter 31) lands on row 22.
        QCOMPARE(e.GridRow, i + 2);
        QCOMPARE(e.GridCol, 1);
    }
    QCOMPARE(t.TableScanList[20].PrmNum, 31);
    if (count == 24) {
        QCOMPARE(t.TableScanList[21].PrmNum, 233);
        QCOMPARE(t.TableScanList[23].Name, "RTD9 Volts");
    }
}

void ParamTableTablesTest::unitNames() {
    shared::UnitNameTables names = shared::UnitNameTables::startup();
    const shared::UnitNameTables before = names;
    // Planting "kept" in flow entry 27 shows that writeTableUnitNames leaves that entry untouched.
    names.FlowUnitNames[27] = "kept";
    writeTableUnitNames(names);
    // The write overwrites the flow and velocity names with the table's shorter forms. For
    // example, flow index 2 becomes "NM3/H".
    QCOMPARE(names.flowName(6), "KG/S");
    QCOMPARE(names.velocityName(6), "M/S");
    QCOMPARE(names.flowName(2), "NM3/H");
    QCOMPARE(names.velocityName(2), "M/Hr");
    QCOMPARE(names.flowName(25), "MCFD");
    QCOMPARE(names.velocityName(0), "FT/M");
    // Entries 26 and 27 as they were; the total, area, temperature and
    // pressure names the same as at start-up.
    QCOMPARE(names.flowName(26), before.flowName(26));
    QCOMPARE(names.flowName(27), "kept");
    QCOMPARE(names.velocityName(26), before.velocityName(26));
    QCOMPARE(names.TotalUnitNames, before.TotalUnitNames);
    QCOMPARE(names.AreaUnitNames, before.AreaUnitNames);
    QCOMPARE(names.TempUnitNames, before.TempUnitNames);
    QCOMPARE(names.PressUnitNames, before.PressUnitNames);
    // A second writing gives the same.
    const shared::UnitNameTables once = names;
    // Writing a second time must change nothing, so repeated openings leave the same names.
    writeTableUnitNames(names);
    QCOMPARE(names.FlowUnitNames, once.FlowUnitNames);
    QCOMPARE(names.VelocityUnitNames, once.VelocityUnitNames);
}

void ParamTableTablesTest::cellTexts_data() {
    QTest::addColumn<bool>("scan");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("typeFmt");
    QTest::addColumn<int>("unitType");
    QTest::addColumn<QString>("dispFormat");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("text");
    // table() rows feed tableCellText with a successful read and no masking. scan() rows feed
    // scanCellText with an empty type format.
    auto table = [](const char *name, const QString &reply, const QString &typeFmt, int unit,
                    const QString &pattern, const QString &text) {
        QTest::newRow(name) << false << true << reply << typeFmt << unit << pattern << false
                            << text;
    };
    auto scan = [](const char *name, const QString &reply, int unit, const QString &pattern,
                   const QString &text) {
        QTest::newRow(name) << true << true << reply << "" << unit << pattern << false << text;
    };
    // Each unit kind after a pattern (the reply's value after its second blank).
    table("flow", "R 0 12.345", "%f", UT::Flow, "0.##", "12.35 Fl");
    table("total", "R 20 12345.678", "%f", UT::Total, "0.########", "12345.678 To");
    table("temperature", "R 37 70", "%f", UT::Temperature, "", "70 Te");
    table("velocity", "R 7 1.25", "%f", UT::Velocity, "0.#", "1.3 Ve");
    table("area", "R 32 .0873", "%c", UT::Area, "", ".0873 Ar");
    table("own", "R 41 345.2", "%f", UT::OwnText, "", "345.2 Own");
    table("pressure", "R 35 14.696", "%f", UT::Pressure, "", "14.696 Pr");
    table("no unit", "R 106 12", "%d", UT::None, "", "12");
    // A plain number: number text without its sign blank.
    table("plain fraction", "R 29 0.50000", "%f", UT::None, "", ".5");
    table("plain negative", "R 28 -3", "%f", UT::None, "", "-3");
    table("plain whole", "R 124 124", "%c", UT::None, "", "124");
    // Only the number at the start of the value is shown: "8.5mA" gives "8.5".
    table("leading number only", "R 9 8.5mA", "%f", UT::None, "", "8.5");
    // A value without a number: what the meter said, without unit, never 0.
    table("no number", "R 9 abc", "%f", UT::None, "", "abc");
    // A value with no number, such as "*", is shown as the meter sent it, and no unit name is
    // added even on a Flow row.
    table("a parameter the meter lacks", "R 29 *", "%f", UT::Flow, "0.##", "*");
    table("NaN", "R 0 NaN", "%f", UT::Flow, "0.##", "NaN");
    // A text row: the value as it came, blanks and all.
    table("text", "R 23 KX4B V2.10", "%s", UT::None, "", "KX4B V2.10");
    table("text with blanks", "R 34  12 34 ", "%s", UT::None, "", " 12 34 ");
    table("text holding Nan", "R 13 Nan", "%s", UT::None, "", "Nan");
    // No second blank; an empty value.
    table("no second blank", "R 23", "%s", UT::None, "", "????");
    table("no second blank, number", "R 0", "%f", UT::Flow, "0.##", "????");
    table("empty text", "R 23 ", "%s", UT::None, "", "");
    // An empty value on a number row is no value either.
    table("empty number", "R 0 ", "%f", UT::Flow, "0.##", "????");
    table("empty plain number", "R 1 ", "%f", UT::None, "", "????");
    // The not-a-number marker "Nan".
    table("Nan marker", "R 0 Nan", "%f", UT::Flow, "0.##", "NaN");
    table("row without TypeFmt", "R 0 5", "", UT::None, "", "5");
    // A failed read shows "no_resp/" in a table cell. The scan's own failure text is "No resp/".
    QTest::newRow("no reply") << false << false << ""
                              << "%f" << int(UT::Flow) << "0.##" << false << "no_resp/";
    // The password rows.
    QTest::newRow("password") << false << true << "R 42 1234"
                              << "%s" << int(UT::None) << "" << true << "****";
    QTest::newRow("password number") << false << true << "R 24 3"
                                     << "%f" << int(UT::None) << "" << true << "*";
    QTest::newRow("password empty") << false << true << "R 42 "
                                    << "%s" << int(UT::None) << "" << true << "";
    QTest::newRow("password no reply") << false << false << ""
                                       << "%s" << int(UT::None) << "" << true << "no_resp/";
    QTest::newRow("password no value") << false << true << "R 42"
                                       << "%s" << int(UT::None) << "" << true << "????";
    // The scan's own texts.
    scan("scan flow", "R 0 125.4567", UT::Flow, "0.###", "125.457 Fl");
    scan("scan count", "R 233 8388000", UT::OwnText, "####", "8388000 Own");
    // The pattern "0.000000" forces six decimals and a leading zero, so .8125 becomes "0.812500".
    scan("scan volts", "R 244 .8125", UT::OwnText, "0.000000", "0.812500 Own");
    scan("scan plain", "R 9 8.512", UT::None, "", "8.512");
    // In the scan, a Pressure unit adds no name, whereas the table's "pressure" row appends "Pr".
    scan("scan pressure unit unknown", "R 35 14.7", UT::Pressure, "", "14.7");
    // The scan shows "----" both when there is no second blank and when the value is empty.
    scan("scan no second blank", "R 23", UT::None, "", "----");
    scan("scan empty value", "R 1 ", UT::None, "0.#", "----");
    scan("scan Nan: what the meter said", "R 0 Nan", UT::Flow, "0.###", "Nan");
    scan("scan NaN", "R 0 NaN", UT::Flow, "0.###", "NaN");
    scan("scan *", "R 12 *", UT::Temperature, "0.#", "*");
    QTest::newRow("scan no reply") << true << false << ""
                                   << "" << int(UT::None) << "" << false << "No resp/";
}

void ParamTableTablesTest::cellTexts() {
    QFETCH(bool, scan);
    QFETCH(bool, ok);
    QFETCH(QString, reply);
    QFETCH(QString, typeFmt);
    QFETCH(int, unitType);
    QFETCH(QString, dispFormat);
    QFETCH(bool, masked);
    QFETCH(QString, text);
    // Each kind gets its own short name, so the expected text reveals which unit was chosen.
    shared::CurrentUnits units;
    units.FlowUnitName = "Fl";
    units.TotalUnitName = "To";
    units.TempUnitName = "Te";
    units.VelocityUnitName = "Ve";
    units.AreaUnitName = "Ar";
    units.PressUnitName = "Pr";
    // The outcome pairs the read's success flag with the raw reply line.
    const ReadOutcome read{ok, reply};
    if (scan) {
        shared::ScanEntry e;
        e.UnitType = unitType;
        e.UnitText = "Own";
        // The scan path takes no type format or mask and relies on the entry's unit and display
        // pattern alone.
        e.DispFormat = dispFormat;
        QCOMPARE(scanCellText(read, e, units), text);
    } else {
        shared::PrmEntry e;
        e.TypeFmt = typeFmt;
        e.UnitType = unitType;
        e.UnitText = "Own";
        e.DispFormat = dispFormat;
        QCOMPARE(tableCellText(read, e, units, masked), text);
    }
}

void ParamTableTablesTest::nanQuestionNamesThePlainNumber() {
    // The index is placed straight after "Index =", followed by five blanks before the question.
    QCOMPARE(nanQuestion(124),
             "Invalid value detected (NaN), Index =124     Do you want to disable Nan Detect ?");
    QCOMPARE(nanQuestion(7),
             "Invalid value detected (NaN), Index =7     Do you want to disable Nan Detect ?");
}

// None of these tests open a window, so no GUI application is needed.
QTEST_GUILESS_MAIN(ParamTableTablesTest)
#include "tst_paramtable_tables.moc"
