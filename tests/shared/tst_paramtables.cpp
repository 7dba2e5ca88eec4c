// The parameter catalogue, display rows, logger choices and unit-name tables
// for every recognised meter model.

#include <QSet>
#include <QTest>
#include <climits>

#include "shared/ParamTables.h"
#include "shared/UnitNames.h"

using namespace kestiva::shared;

namespace {

// An empty version string contains none of the model tags, so initParamTables leaves every table
// at its base content; each constant below carries one tag inside a fuller version reply.
const QString kBase;  // no meter answered
const QString kKX4B = " KX4B V2.01";
const QString kKX5 = " KX5 V1.03";
const QString kVr = " KX4 Vr2.3";
const QString kKX4G = " KX4 G.r 4.10";
const QString kKX4S = " KX4 S 1.2";

}  // namespace

// Data-driven QTest cases for ParamTables and UnitNameTables; each slot with a _data partner runs
// once per data row. Slots run in declaration order, so programWideTables runs before
// unitNamesAreProgramWideAndMutable, and it is the only slot here that calls initSharedTables.
class ParamTablesTest : public QObject {
    Q_OBJECT

private slots:
    void listEndsByModel_data();
    void listEndsByModel();
    void baseCatalogueRows();
    void baseCatalogueUnits();
    void modelRows_data();
    void modelRows();
    void modelRowsCarryNoUnits_data();
    void modelRowsCarryNoUnits();
    void lookupByNumber();
    void scanListRows();
    void scanListKX5Rows();
    void outOfRangeRowsAreEmpty();
    void programWideTables();

    void unitNamesByCode_data();
    void unitNamesByCode();
    void areaUnitsFollowTheFlowUnit();
    void unitCodesOutsideTheTables_data();
    void unitCodesOutsideTheTables();
    void unitNamesAreProgramWideAndMutable();
};

// Each row gives the END index expected in PrmList, the END index in ScanList and the first
// LoggableParams entry. The combined strings show that each table takes its END from the last
// overlay that writes it: with " KX5 Vr", PrmList stops at Vr's 133 while ScanList (24) and the
// loggable list (234) still come from KX5.
void ParamTablesTest::listEndsByModel_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("prmEnd");
    QTest::addColumn<int>("scanEnd");
    QTest::addColumn<int>("firstLoggable");

    // KX4B expects exactly the no-meter values, so its tag changes none of the tables.
    QTest::newRow("no meter") << kBase << 138 << 21 << 15;
    QTest::newRow("KX4B") << kKX4B << 138 << 21 << 15;
    QTest::newRow("KX5") << kKX5 << 146 << 24 << 234;
    QTest::newRow("Vr") << kVr << 133 << 21 << 15;
    QTest::newRow("KX4 G") << kKX4G << 138 << 21 << 15;
    QTest::newRow("KX4 S") << kKX4S << 134 << 21 << 15;
    // Tag matching is case-sensitive: a lower-case reply falls back to the base values.
    QTest::newRow("tag in other case matches nothing") << " kx5 v1.03" << 138 << 21 << 15;
    QTest::newRow("Vr and KX4 G: G wins, base END") << " KX4 G Vr" << 138 << 21 << 15;
    QTest::newRow("KX5 and Vr: Vr END wins") << " KX5 Vr" << 133 << 24 << 234;
}

// Both arrays keep a fixed length whatever the model; only the END position moves. The scan END
// row must be hidden and zero-placed, and each later scan row must stay default-empty.
void ParamTablesTest::listEndsByModel() {
    QFETCH(QString, version);
    QFETCH(int, prmEnd);
    QFETCH(int, scanEnd);
    QFETCH(int, firstLoggable);

    const ParamTables t = initParamTables(version);
    QCOMPARE(int(t.PrmList.size()), kPrmListSize);
    QCOMPARE(int(t.ScanList.size()), kScanListSize);
    QCOMPARE(t.prmListEnd(), prmEnd);
    // Indexing PrmList directly rather than through prm() checks the stored END row itself, which
    // has no type format.
    QCOMPARE(t.PrmList[size_t(prmEnd)].Name, QStringLiteral("END"));
    QVERIFY(t.PrmList[size_t(prmEnd)].TypeFmt.isEmpty());
    QCOMPARE(t.scanListEnd(), scanEnd);

    const ScanEntry &end = t.ScanList[size_t(scanEnd)];
    QCOMPARE(end.Name, QStringLiteral("END"));
    QCOMPARE(end.Shown, false);
    QCOMPARE(end.GridRow, 0);
    QCOMPARE(end.GridCol, 0);
    QCOMPARE(end.PrmNum, 0);
    for (int row = scanEnd + 1; row < kScanListSize; ++row) {
        QVERIFY2(t.scan(row).Name.isEmpty(), qPrintable(QString::number(row)));
    }

    // Only the first loggable parameter depends on the model (15 normally, 234 on KX5); the other
    // eight are the same everywhere.
    const std::array<int, kLoggableParamCount> expected = {firstLoggable, 0,   8,  12, 20, 21,
                                                           117,           118, 120};
    QCOMPARE(t.LoggableParams, expected);
}

// For every model, rows 0–127 must hold a name, carry their own index as PrmNum, and use "%f"
// unless listed in one of the exception sets below.
void ParamTablesTest::baseCatalogueRows() {
    // The base rows 0-127 are the same on every model.
    for (const QString &version : {kBase, kKX4B, kKX5, kVr, kKX4G, kKX4S}) {
        const ParamTables t = initParamTables(version);
        const QSet<int> text = {13, 16, 23, 33, 34, 39, 42, 47, 59};
        const QSet<int> unsignedRows = {6, 48, 49, 50, 51};
        const QSet<int> charRows = {14, 17, 22,  32,  36,  38,  52,  53,  54,  55,
                                    56, 57, 100, 107, 108, 121, 122, 123, 124, 125};
        for (int row = 0; row < 128; ++row) {
            const PrmEntry &e = t.prm(row);
            const QByteArray where = version.toLatin1() + " row " + QByteArray::number(row);
            QVERIFY2(!e.Name.isEmpty(), where);
            QVERIFY2(e.PrmNum == row, where);
            QString typeFmt = QStringLiteral("%f");
            if (text.contains(row)) {
                typeFmt = QStringLiteral("%s");
            } else if (unsignedRows.contains(row)) {
                typeFmt = QStringLiteral("%u");
            } else if (charRows.contains(row)) {
                typeFmt = QStringLiteral("%c");
            } else if (row == 19) {
                typeFmt = QStringLiteral("%l");
            } else if (row == 106) {
                typeFmt = QStringLiteral("%d");
            }
            QVERIFY2(e.TypeFmt == typeFmt, where + " " + e.TypeFmt.toLatin1());
            // isText() must be true exactly for "%s" rows, so "%c" rows such as 14 count as
            // numbers.
            QCOMPARE(e.isText(), typeFmt == QLatin1String("%s"));
        }
        // Rows 60–99 alternate: n=1 gives row 60 "volt 1" and row 61 "flow 1", and n=20 gives row
        // 98 "volt 20" and row 99 "flow 20".
        for (int n = 1; n <= 20; ++n) {
            QCOMPARE(t.prm(58 + 2 * n).Name, QStringLiteral("volt %1").arg(n));
            QCOMPARE(t.prm(59 + 2 * n).Name, QStringLiteral("flow %1").arg(n));
        }
        // Spot checks on names; "Not used" appears at both 4 and 14, so names are not unique.
        const std::pair<int, const char *> names[] = {
            {0, "Flow"},          {4, "Not used"},       {8, "FloVel_mhr"},
            {14, "Not used"},     {15, "Csv"},           {21, "ElapsedTime[Hrs]"},
            {22, "FlowUnitCode"}, {23, "Soft.Version"},  {30, "max_freq[Hz]"},
            {59, "Model"},        {100, "sim_stat"},     {106, "Status"},
            {114, "Pulse/Unit"},  {115, "Unit/Pulse"},   {116, "Density#2"},
            {117, "Tsi_volt"},    {118, "Tsi_cur"},      {121, "Baud code"},
            {126, "Tsi_ratio"},   {127, "RTD9_max_res"},
        };
        for (const auto &[row, name] : names) {
            QCOMPARE(t.prm(row).Name, QString::fromLatin1(name));
        }
    }
}

// Only the rows listed here may carry unit data; every other base row must have type None with
// empty text and format. OwnText rows carry their literal in UnitText, while the others leave
// UnitText empty; row 18 has a display format but no unit type.
void ParamTablesTest::baseCatalogueUnits() {
    struct Units {
        int type;
        const char *text;
        const char *format;
    };
    QMap<int, Units> withUnits = {
        {0, {UnitType::Flow, "", "0.##"}},         {8, {UnitType::OwnText, "m/hr", ""}},
        {12, {UnitType::Temperature, "", ""}},     {18, {UnitType::None, "", "0.########"}},
        {20, {UnitType::Total, "", "0.########"}}, {32, {UnitType::Area, "", ""}},
        {35, {UnitType::Pressure, "", ""}},        {37, {UnitType::Temperature, "", ""}},
        {41, {UnitType::OwnText, "Kelvin", ""}},   {44, {UnitType::Flow, "", "0.##"}},
        {109, {UnitType::OwnText, "ohm", ""}},     {110, {UnitType::OwnText, "ohm", ""}},
        {111, {UnitType::OwnText, "Deg F", ""}},   {112, {UnitType::OwnText, "Deg F", ""}},
        {113, {UnitType::OwnText, "ohm", ""}},
    };
    // Rows 60–99 use the same volt/flow pattern as their names, so they are added in a loop rather
    // than listed.
    for (int n = 1; n <= 20; ++n) {
        withUnits.insert(58 + 2 * n, {UnitType::OwnText, "volt", ""});
        withUnits.insert(59 + 2 * n, {UnitType::OwnText, "M/Hr", ""});
    }
    const ParamTables t = initParamTables(kBase);
    for (int row = 0; row < 128; ++row) {
        // A row missing from the map defaults to type None with empty text and format.
        const Units u = withUnits.value(row, {UnitType::None, "", ""});
        const PrmEntry &e = t.prm(row);
        const QByteArray where = "row " + QByteArray::number(row);
        QVERIFY2(e.UnitType == u.type, where);
        QVERIFY2(e.UnitText == QLatin1String(u.text), where);
        QVERIFY2(e.DispFormat == QLatin1String(u.format), where);
    }
}

// Model rows overlay the base catalogue from row 128 upward, and their PrmNum often differs from
// the row index. For example, KX5 puts parameter 234 at row 128 and parameter 216 at row 133. Base
// rows 128 and 129 have an empty type format.
void ParamTablesTest::modelRows_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typeFmt");
    QTest::addColumn<int>("prmNum");

    QTest::newRow("base 128") << kBase << 128 << "RTD_ratio"
                              << "" << 128;
    QTest::newRow("base 129") << kBase << 129 << "ADC24_cnt"
                              << "" << 129;
    QTest::newRow("base 130") << kBase << 130 << "Tot2 low"
                              << "%c" << 130;
    QTest::newRow("base 131") << kBase << 131 << "Tot2 cnt"
                              << "%l" << 131;
    QTest::newRow("base 134") << kBase << 134 << "CRC"
                              << "%u" << 134;
    QTest::newRow("base 136") << kBase << 136 << "TotE (1crv)"
                              << "%u" << 136;
    QTest::newRow("base 137") << kBase << 137 << "K Factor %"
                              << "%f" << 137;
    QTest::newRow("KX4B is base") << kKX4B << 135 << "PwrC(1crv)"
                                  << "%u" << 135;

    // KX5 writes past the base END at 138, and it also fills row 234 with parameter 234.
    QTest::newRow("KX5 128") << kKX5 << 128 << "ADC24 volt"
                             << "%f" << 234;
    QTest::newRow("KX5 129") << kKX5 << 129 << "ADC24 cv"
                             << "%e" << 235;
    QTest::newRow("KX5 130") << kKX5 << 130 << "Int ADC24 filter"
                             << "%c" << 236;
    QTest::newRow("KX5 133") << kKX5 << 133 << "CrvType"
                             << "%c" << 216;
    QTest::newRow("KX5 137") << kKX5 << 137 << "CTC out Sel"
                             << "%c" << 243;
    QTest::newRow("KX5 138 replaces base END") << kKX5 << 138 << "RTD9 Volt"
                                               << "%f" << 244;
    QTest::newRow("KX5 140") << kKX5 << 140 << "Cal set"
                             << "%f" << 232;
    QTest::newRow("KX5 141") << kKX5 << 141 << "Cal ver"
                             << "%f" << 239;
    QTest::newRow("KX5 142") << kKX5 << 142 << "CRC"
                             << "%u" << 217;
    QTest::newRow("KX5 144") << kKX5 << 144 << "K Factor %"
                             << "%f" << 231;
    QTest::newRow("KX5 145") << kKX5 << 145 << "Curve_Sel"
                             << "%c" << 211;
    QTest::newRow("KX5 234") << kKX5 << 234 << "CSV volt"
                             << "%f" << 234;

    // Vr writes only rows 128–133 and puts its END at 133. Rows after that keep their base
    // content, including the base END at 138 with PrmNum 0.
    QTest::newRow("Vr 128") << kVr << 128 << "RTC_Time"
                            << "%c" << 128;
    QTest::newRow("Vr 130") << kVr << 130 << "CRC"
                            << "%l" << 134;
    QTest::newRow("Vr 131") << kVr << 131 << "RTD9_Res"
                            << "%f" << 138;
    QTest::newRow("Vr 132") << kVr << 132 << "Kfact"
                            << "%f" << 137;
    QTest::newRow("Vr keeps base behind END") << kVr << 134 << "CRC"
                                              << "%u" << 134;
    QTest::newRow("Vr keeps base END") << kVr << 138 << "END"
                                       << "" << 0;

    // G writes rows 128–137 and stops just before the base END at 138, which is why its END
    // matches the base.
    QTest::newRow("G 128") << kKX4G << 128 << "Tot1"
                           << "%f" << 20;
    QTest::newRow("G 129") << kKX4G << 129 << "Tot2"
                           << "%f" << 214;
    QTest::newRow("G 130") << kKX4G << 130 << "GasCrvSel"
                           << "%c" << 211;
    QTest::newRow("G 132") << kKX4G << 132 << "DnsCrv2"
                           << "%f" << 116;
    QTest::newRow("G 133") << kKX4G << 133 << "20maCrv2"
                           << "%f" << 228;
    QTest::newRow("G 135") << kKX4G << 135 << "CRC"
                           << "%l" << 217;
    QTest::newRow("G 136") << kKX4G << 136 << "RTD9_res"
                           << "%f" << 230;
    QTest::newRow("G 137") << kKX4G << 137 << "KFact"
                           << "%f" << 231;

    // S writes rows 128–133 and puts its END at 134, so base row 135 survives behind it.
    QTest::newRow("S 128") << kKX4S << 128 << "Tmp1_ref"
                           << "%f" << 208;
    QTest::newRow("S 130") << kKX4S << 130 << "Tmp3_ref"
                           << "%f" << 210;
    QTest::newRow("S 131") << kKX4S << 131 << "Crv_sel"
                           << "%c" << 216;
    QTest::newRow("S 132") << kKX4S << 132 << "Crc"
                           << "%l" << 215;
    QTest::newRow("S 133") << kKX4S << 133 << "KFact"
                           << "%f" << 231;
    QTest::newRow("S keeps base behind END") << kKX4S << 135 << "PwrC(1crv)"
                                             << "%u" << 135;

    // The combined replies show the overlays stacking. In " KX4 G Vr", G's row 133 covers Vr's
    // END. In " KX5 Vr", Vr's rows land over KX5's rows, and KX5's row 134 is left behind Vr's
    // END.
    QTest::newRow("Vr then G: G over Vr END") << " KX4 G Vr" << 133 << "20maCrv2"
                                              << "%f" << 228;
    QTest::newRow("KX5 then Vr: Vr over KX5") << " KX5 Vr" << 130 << "CRC"
                                              << "%l" << 134;
    QTest::newRow("KX5 then Vr: KX5 behind") << " KX5 Vr" << 134 << "IR_dsbl"
                                             << "%c" << 240;
}

void ParamTablesTest::modelRows() {
    QFETCH(QString, version);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, typeFmt);
    QFETCH(int, prmNum);

    const ParamTables t = initParamTables(version);
    const PrmEntry &e = t.prm(row);
    QCOMPARE(e.Name, name);
    QCOMPARE(e.TypeFmt, typeFmt);
    QCOMPARE(e.PrmNum, prmNum);
}

// KX4B is left out because it builds the same tables as the base. The empty base version needs a
// literal row tag because QTest rows need a name.
void ParamTablesTest::modelRowsCarryNoUnits_data() {
    QTest::addColumn<QString>("version");
    for (const QString &v : {kBase, kKX5, kVr, kKX4G, kKX4S}) {
        QTest::newRow(v.isEmpty() ? "base" : qPrintable(v)) << v;
    }
}

// Overlay rows never set unit type, unit text or display format. A row has a name exactly when
// some variant wrote it: up to 138 (the base END) for every non-KX5 model, even when that model's
// END is earlier, and up to 146 plus row 234 for KX5.
void ParamTablesTest::modelRowsCarryNoUnits() {
    QFETCH(QString, version);
    const ParamTables t = initParamTables(version);
    for (int row = 128; row < kPrmListSize; ++row) {
        const PrmEntry &e = t.prm(row);
        QVERIFY2(e.UnitType == UnitType::None && e.UnitText.isEmpty() && e.DispFormat.isEmpty(),
                 qPrintable(QString::number(row)));
        // Rows up to the last one any variant writes hold a name, the rest stay empty.
        const int lastWritten = version == kKX5 ? 146 : 138;
        // For example, with KX5, row 200 is unwritten and must have an empty name, while row 234
        // is written and must not.
        const bool written = row <= lastWritten || (row == 234 && version == kKX5);
        QVERIFY2(written != e.Name.isEmpty(), qPrintable(QString::number(row)));
    }
}

// prmByNumber(n) reads row n directly, so it finds only parameters stored at their own index.
// findPrmRow walks up from row 0 and returns the first row whose PrmNum matches, or -1 if none
// does.
void ParamTablesTest::lookupByNumber() {
    const ParamTables base = initParamTables(kBase);
    // No row holds parameter 216 at its own index: an empty row, read as a number.
    QVERIFY(base.prmByNumber(216).Name.isEmpty());
    QVERIFY(!base.prmByNumber(216).isText());
    QCOMPARE(base.prmByNumber(216).UnitType, int(UnitType::None));
    QCOMPARE(base.findPrmRow(216), -1);
    QCOMPARE(base.findPrmRow(20), 20);

    const ParamTables kx5 = initParamTables(kKX5);
    QCOMPARE(kx5.prmByNumber(234).Name, QStringLiteral("CSV volt"));
    QCOMPARE(kx5.findPrmRow(234), 128);  // a walk never reaches row 234
    // On KX5, parameter 216 is found at overlay row 133, and no base row holds it.
    QCOMPARE(kx5.findPrmRow(216), 133);

    const ParamTables g = initParamTables(kKX4G);
    QCOMPARE(g.findPrmRow(20), 20);  // Total before Tot1
    QCOMPARE(g.findPrmRow(230), 136);
    QCOMPARE(g.prm(31).Name, g.prm(136).Name);  // RTD9_res twice, different parameters
    QCOMPARE(g.prm(31).PrmNum, 31);
}

// Base scan rows mostly point at the parameter with the same number, but not always: row 6 shows
// parameter 7 and row 8 shows parameter 20. Row 15 keeps type None but still has the text "
// Kelvin", leading space included.
void ParamTablesTest::scanListRows() {
    struct Row {
        int row;
        const char *name;
        int prmNum;
        int unitType;
        const char *unitText;
        const char *format;
    };
    const Row rows[] = {
        {0, "Flow", 0, UnitType::Flow, "", "0.###"},
        {1, "CSVAvgCnt", 1, UnitType::None, "", "0.#"},
        {4, "RTD 9 Ohm", 4, UnitType::None, "", "0.#"},
        {6, "FloVelEng", 7, UnitType::Velocity, "", "0.#"},
        {7, "FloVel_mhr", 8, UnitType::OwnText, "M/Hr", "0.#########"},
        {8, "Total", 20, UnitType::Total, "", "0.###"},
        {9, "Csv12", 15, UnitType::OwnText, "Volt", "0.####"},
        {10, "Gas Temp", 12, UnitType::Temperature, "", "0.0"},
        {11, "Ma_420_CH1", 9, UnitType::None, "", ""},
        {13, "Feq_value", 11, UnitType::None, "", ""},
        {14, "Elapsed Time", 21, UnitType::OwnText, "Hr", "0.#"},
        {15, "Gas Temp(K)", 101, UnitType::None, " Kelvin", "0.#"},
        {17, "Tsi_cur", 118, UnitType::OwnText, "Amp", ""},
        {18, "Tsv_volt", 119, UnitType::OwnText, "volt", "0.####"},
        {19, "Tsi_res", 120, UnitType::OwnText, "Ohm", "0.###"},
        {20, "RTD9_res", 31, UnitType::OwnText, "Ohm", "0.###"},
    };
    const ParamTables t = initParamTables(kBase);
    for (const Row &r : rows) {
        const ScanEntry &e = t.scan(r.row);
        const QByteArray where = "row " + QByteArray::number(r.row);
        QVERIFY2(e.Name == QLatin1String(r.name), where);
        QVERIFY2(e.PrmNum == r.prmNum, where);
        QVERIFY2(e.UnitType == r.unitType, where);
        QVERIFY2(e.UnitText == QLatin1String(r.unitText), where);
        QVERIFY2(e.DispFormat == QLatin1String(r.format), where);
    }
    // Every row before END is visible in grid column 1 at grid row index + 2, so scan row 0 sits
    // at grid row 2 and row 20 at grid row 22.
    for (int row = 0; row < t.scanListEnd(); ++row) {
        QVERIFY(t.scan(row).Shown);
        QCOMPARE(t.scan(row).GridCol, 1);
        QCOMPARE(t.scan(row).GridRow, row + 2);
    }
    // The named scan-row constants must land on rows showing flow, total, gas temperature and
    // elapsed time, which are parameters 0, 20, 12 and 21.
    QCOMPARE(t.scan(kScanRowFlow).PrmNum, 0);
    QCOMPARE(t.scan(kScanRowTotal).PrmNum, 20);
    QCOMPARE(t.scan(kScanRowGasTemp).PrmNum, 12);
    QCOMPARE(t.scan(kScanRowElapsedTime).PrmNum, 21);
}

// KX5 adds scan rows 21–23 before its END at 24 and leaves row 20 as in the base. The added rows
// follow the same grid rule of index + 2.
void ParamTablesTest::scanListKX5Rows() {
    const ParamTables t = initParamTables(kKX5);
    QCOMPARE(t.scan(20).Name, QStringLiteral("RTD9_res"));
    QCOMPARE(t.scan(21).Name, QStringLiteral("ADC24"));
    QCOMPARE(t.scan(21).PrmNum, 129);
    QCOMPARE(t.scan(21).UnitText, QStringLiteral("Cnt"));
    QCOMPARE(t.scan(21).DispFormat, QStringLiteral("####"));
    QCOMPARE(t.scan(22).Name, QStringLiteral("CSV24 Volts"));
    QCOMPARE(t.scan(22).PrmNum, 234);
    QCOMPARE(t.scan(23).Name, QStringLiteral("RTD9 Volts"));
    QCOMPARE(t.scan(23).PrmNum, 244);
    for (int row = 21; row <= 23; ++row) {
        QCOMPARE(t.scan(row).UnitType, int(UnitType::OwnText));
        QCOMPARE(t.scan(row).GridRow, row + 2);
        QVERIFY(t.scan(row).Shown);
    }
    QCOMPARE(t.scan(22).UnitText, QStringLiteral("Volts"));
    QCOMPARE(t.scan(23).DispFormat, QStringLiteral("0.000000"));
}

void ParamTablesTest::outOfRangeRowsAreEmpty() {
    const ParamTables t = initParamTables(kKX5);
    // Any index outside the array, including INT_MIN and INT_MAX, must return an empty entry
    // rather than read out of bounds; prmByNumber follows the same rule.
    for (int row : {-1, kPrmListSize, 1000, INT_MAX, INT_MIN}) {
        QVERIFY(t.prm(row).Name.isEmpty());
        QVERIFY(t.prm(row).TypeFmt.isEmpty());
        QCOMPARE(t.prm(row).PrmNum, 0);
        QVERIFY(t.prmByNumber(row).Name.isEmpty());
    }
    for (int row : {-1, kScanListSize, INT_MAX}) {
        QVERIFY(t.scan(row).Name.isEmpty());
        QVERIFY(!t.scan(row).Shown);
        QVERIFY(t.scan(row).DispFormat.isEmpty());
    }
    // On KX5, loggableParam(0) is 234 and loggableParam(8) is the last entry, 120. Index 9 or -1
    // returns 0, and findPrmRow of a negative number returns -1.
    QCOMPARE(t.loggableParam(0), 234);
    QCOMPARE(t.loggableParam(8), 120);
    QCOMPARE(t.loggableParam(9), 0);
    QCOMPARE(t.loggableParam(-1), 0);
    QCOMPARE(t.findPrmRow(-5), -1);
}

// paramTables() stays default-built until initSharedTables runs, and prmListEnd reports the full
// array size when no END row exists. initSharedTables also restores the start-up unit names, which
// is why the edited "changed" flow name reads back as "SCFM". Building again for the base model
// replaces the whole KX5 build, so row 234 is empty again.
void ParamTablesTest::programWideTables() {
    // Empty until start-up builds them.
    QCOMPARE(paramTables().prmListEnd(), kPrmListSize);
    QVERIFY(paramTables().prm(0).Name.isEmpty());

    unitNames().FlowUnitNames[0] = QStringLiteral("changed");
    initSharedTables(kKX5);
    QCOMPARE(paramTables().prmListEnd(), 146);
    QCOMPARE(paramTables().LoggableParams[0], 234);
    QCOMPARE(unitNames().flowName(0), QStringLiteral("SCFM"));

    initSharedTables(kBase);
    QCOMPARE(paramTables().prmListEnd(), 138);
    QVERIFY(paramTables().prm(234).Name.isEmpty());
}

// Each row maps one flow unit code to its flow, total, velocity and area names. Code 12 has no
// total unit and shows "---" instead.
void ParamTablesTest::unitNamesByCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("velocity");
    QTest::addColumn<QString>("area");

    QTest::newRow("0") << 0 << "SCFM"
                       << "SCF"
                       << "SFT/Min"
                       << "Ft^2";
    QTest::newRow("2") << 2 << "NM3/Hr"
                       << "NM3"
                       << "NM/Hr"
                       << "M^2";
    QTest::newRow("3") << 3 << "NM3/Min"
                       << "NM3"
                       << "M/Min"
                       << "M^2";
    QTest::newRow("9") << 9 << "LB/Sec"
                       << "LB"
                       << "SFT/Sec"
                       << "Ft^2";
    QTest::newRow("12") << 12 << "SMPS"
                        << "---"
                        << "SMPS"
                        << "M^2";
    QTest::newRow("15") << 15 << "MMSCFD"
                        << "MMSCF"
                        << "MMSFPD"
                        << "Ft^2";
    QTest::newRow("16") << 16 << "LBS/D"
                        << "LB"
                        << "SFT/D"
                        << "Ft^2";
    QTest::newRow("17") << 17 << "SLPM"
                        << "SL"
                        << "NM/Min"
                        << "M^2";
    QTest::newRow("21") << 21 << "MT/Hr"
                        << "MT"
                        << "MT/Hr"
                        << "M^2";
    QTest::newRow("23") << 23 << "MMSCFM"
                        << "MMSCF"
                        << "MMSFPM"
                        << "Ft^2";
    QTest::newRow("25") << 25 << "MCFD"
                        << "MCF"
                        << "MFPD"
                        << "Ft^2";
    QTest::newRow("26") << 26 << "SM3/M"
                        << "SM3"
                        << "SMPM"
                        << "M^2";
    QTest::newRow("27") << 27 << "SM3/D"
                        << "SM3"
                        << "SMPD"
                        << "M^2";
}

void ParamTablesTest::unitNamesByCode() {
    QFETCH(int, code);
    QFETCH(QString, flow);
    QFETCH(QString, total);
    QFETCH(QString, velocity);
    QFETCH(QString, area);

    // startup() returns a freshly built table, so this test does not depend on the program-wide
    // names that other slots edit. The temperature and pressure arrays do not vary with the code.
    const UnitNameTables t = UnitNameTables::startup();
    QCOMPARE(t.flowName(code), flow);
    QCOMPARE(t.totalName(code), total);
    QCOMPARE(t.velocityName(code), velocity);
    QCOMPARE(t.areaName(code), area);
    QCOMPARE(t.TempUnitNames, (std::array<QString, 2>{"Deg F", "Deg C"}));
    QCOMPARE(t.PressUnitNames, (std::array<QString, 3>{"mmHG", "Psia", "Bara"}));
}

// The area unit is "Ft^2" for the codes in this set and "M^2" for every other code below
// kFlowUnitCount. Each code must also have a total and a velocity name. Collecting the flow names
// into a set checks that no two codes share one.
void ParamTablesTest::areaUnitsFollowTheFlowUnit() {
    const QSet<int> feet = {0, 1, 7, 8, 9, 14, 15, 16, 19, 23, 24, 25};
    const UnitNameTables t = UnitNameTables::startup();
    QSet<QString> flowNames;
    for (int code = 0; code < kFlowUnitCount; ++code) {
        QCOMPARE(t.areaName(code),
                 feet.contains(code) ? QStringLiteral("Ft^2") : QStringLiteral("M^2"));
        QVERIFY(!t.totalName(code).isEmpty());
        QVERIFY(!t.velocityName(code).isEmpty());
        flowNames.insert(t.flowName(code));
    }
    QCOMPARE(flowNames.size(), kFlowUnitCount);  // every flow unit has its own name
}

// Codes 0–27 are valid, so 28 is the first code past the end; the extremes catch index arithmetic
// that could wrap.
void ParamTablesTest::unitCodesOutsideTheTables_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("-1") << -1;
    QTest::newRow("28") << 28;
    QTest::newRow("99") << 99;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

// Every lookup returns an empty string for a code outside its own array. Temperature index 2 and
// pressure index 3 are each just past their arrays of two and three entries, while indices 1 and 2
// still resolve.
void ParamTablesTest::unitCodesOutsideTheTables() {
    QFETCH(int, code);
    const UnitNameTables t = UnitNameTables::startup();
    QVERIFY(t.flowName(code).isEmpty());
    QVERIFY(t.totalName(code).isEmpty());
    QVERIFY(t.velocityName(code).isEmpty());
    QVERIFY(t.areaName(code).isEmpty());
    QVERIFY(t.tempName(code).isEmpty());
    QVERIFY(t.pressName(code).isEmpty());
    QVERIFY(t.tempName(2).isEmpty());
    QVERIFY(t.pressName(3).isEmpty());
    QCOMPARE(t.tempName(1), QStringLiteral("Deg C"));
    QCOMPARE(t.pressName(2), QStringLiteral("Bara"));
}

// unitNames() hands out a writable reference to one program-wide table, so an edit is visible to
// every later reader until resetUnitNames restores the start-up names. Resetting first keeps this
// test independent of what earlier slots left behind. Unedited entries such as code 26 keep their
// start-up names.
void ParamTablesTest::unitNamesAreProgramWideAndMutable() {
    resetUnitNames();
    unitNames().FlowUnitNames[2] = QStringLiteral("Nm3/h");
    unitNames().TempUnitNames[1] = QStringLiteral("C");
    QCOMPARE(unitNames().flowName(2), QStringLiteral("Nm3/h"));
    QCOMPARE(unitNames().tempName(1), QStringLiteral("C"));
    QCOMPARE(unitNames().flowName(26), QStringLiteral("SM3/M"));
    resetUnitNames();
    QCOMPARE(unitNames().flowName(2), QStringLiteral("NM3/Hr"));
    QCOMPARE(unitNames().tempName(1), QStringLiteral("Deg C"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(ParamTablesTest)
#include "tst_paramtables.moc"
