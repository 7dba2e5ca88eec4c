// The data-log workbook: its rows and sheets, the .xlsx file its save
// writes, read back as a spreadsheet program reads it, the causes of a
// failed save, whether the file system takes a workbook's name, and the
// temporary name a save writes first.

#include "platform/EventLoop.h"
#include "platform/Workbook.h"
#include "support/FileAccess.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestiva::platform;
using kestiva::test::contentOf;
using kestiva::test::Umask;
using kestiva::test::writeFile;
using kestiva::test::XlsxCell;
using kestiva::test::XlsxFile;
using kestiva::test::XlsxSheet;

namespace {

using Values = std::vector<std::optional<double>>;

const QStringList kSixNames = {"Csv []",           "Flow [kg/h]", "FloVel_mhr [m/hr]",
                               "Gas_temp [Deg C]", "Total [kg]",  "ElapsedTime[Hrs] []"};

// Returns the spreadsheet serial of a fixed local base moment moved on by `second` seconds; tests
// compare column A against it, so `dateOf(5 * r)` is the time stamp of reading r.
double dateOf(int second) {
    return spreadsheetDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).addSecs(second));
}

// Gives the permission bits of `path` with the setuid, setgid and sticky bits kept (mask 07777).
// It gives 0 when stat fails, so a missing file never equals an expected mode such as 0644.
mode_t modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0;
    }
    return st.st_mode & 07777;
}

// True only when chmod succeeds; callers wrap it in QVERIFY so that a fixture which cannot set its
// mode fails at once.
bool setMode(const QString &path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Lists every entry, hidden ones included, sorted by name and without "." and "..". A save's
// temporary name starts with a dot, so a leftover temporary shows up here when the list is
// compared after a save.
QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A workbook of the six readings: the header and `rows` rows, 5 s apart.
Workbook sixReadings(int rows, int sheetRows = Workbook::kSheetRows) {
    // `sheetRows` is the last row number a sheet takes. With 12, Sheet1 holds data rows 10 to 12,
    // and the next row opens Sheet2.
    Workbook book(sheetRows);
    book.addHeader(kSixNames);
    for (int r = 0; r < rows; ++r) {
        // For r = 2 the values are {2.5, 24.5, 3.0, 21.5, 1002.0, 2/720}. The last value is the
        // elapsed hours, 5 s × r / 3600 = r/720.
        const Values values = {0.5 + r, 12.25 * r, 3.0, 21.5, 1000.0 + r, r / 720.0};
        // Column B gets the elapsed seconds 5r, which elapsedColumn reads back as 0, 5, 10 and so
        // on.
        book.addRow(dateOf(5 * r), 5.0 * r, values);
    }
    return book;
}

// The data rows of a sheet read back: column B of each row from 10 on.
QList<double> elapsedColumn(const XlsxSheet &sheet) {
    QList<double> column;
    // `sheet.rows` is walked in ascending row order, as the `keys()` and `lastKey()` checks
    // elsewhere rely on; each row maps column numbers to cells.
    for (auto row = sheet.rows.constBegin(); row != sheet.rows.constEnd(); ++row) {
        const auto b = row->constFind(2);
        // Rows above the first data row are skipped. So are non-number cells in B, such as a later
        // header's "Time (sec)" text, so only elapsed seconds are collected.
        if (row.key() >= Workbook::kFirstDataRow && b != row->constEnd() &&
            b->kind == XlsxCell::Kind::Number) {
            column << b->number;
        }
    }
    return column;
}

}  // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    void spreadsheetDates_data();
    void spreadsheetDates();
    void rowPlacement_data();
    void rowPlacement();
    void layoutReadBack();
    void numbers_data();
    void numbers();
    void newSheetPastTheLastRow();
    void fileMode_data();
    void fileMode();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveRefusal_data();
    void saveRefusal();
    void temporaryNameFitsTheFolder_data();
    void temporaryNameFitsTheFolder();
    void copySavedOnWorkerThread();
    void literalNames();
};

// Each value is a day count with the time of day as its fraction. Noon adds 0.5; 23:59:59 adds
// 86399/86400.
void TestWorkbook::spreadsheetDates_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<double>("value");
    QTest::newRow("the spreadsheet's first March 1900")
        << QDateTime(QDate(1900, 3, 1), QTime(0, 0)) << 61.0;
    QTest::newRow("noon") << QDateTime(QDate(2000, 1, 1), QTime(12, 0)) << 36526.5;
    QTest::newRow("a second before midnight")
        << QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)) << 45356.0 + 86399.0 / 86400.0;
}

void TestWorkbook::spreadsheetDates() {
    QFETCH(QDateTime, time);
    QFETCH(double, value);
    // Both directions are compared exactly, so the conversion must be an exact round trip for
    // these moments, not just close.
    QCOMPARE(spreadsheetDate(time), value);
    QCOMPARE(fromSpreadsheetDate(value), time);
}

// Operations: H a header, R a row; each lands at "sheet:row" (sheets from 1).
void TestWorkbook::rowPlacement_data() {
    QTest::addColumn<int>("sheetRows");
    QTest::addColumn<QString>("operations");
    QTest::addColumn<QString>("places");
    // The default row limit is large enough for every `full` case to stay on Sheet1.
    const int full = Workbook::kSheetRows;
    QTest::newRow("header in row 9, data from 10") << full << "H R R"
                                                   << "1:9 1:10 1:11";
    // The second header skips row 15, leaving one empty row between the data at 14 and the header
    // at 16.
    QTest::newRow("a later header after one empty row") << full << "H R R R R R H R"
                                                        << "1:9 1:10 1:11 1:12 1:13 1:14 1:16 1:17";
    // A header right after a header still leaves one empty row, so the second one lands at 11, not
    // 10.
    QTest::newRow("headers without rows between") << full << "H H R"
                                                  << "1:9 1:11 1:12";
    // With a limit of 12, Sheet1 holds data rows 10 to 12. The fourth row goes to 2:10, under a
    // header repeated at 2:9.
    QTest::newRow("past the last row into Sheet2") << 12 << "H R R R R R"
                                                   << "1:9 1:10 1:11 1:12 2:10 2:11";
    // With a limit of 13, the second header would go to row 13 after the empty row 12. No data row
    // would fit under it there, so it opens Sheet2 at row 9.
    QTest::newRow("a header with no row under it starts the next sheet")
        << 13 << "H R R H R"
        << "1:9 1:10 1:11 2:9 2:10";
    // With a limit of 14, the header fits at 13 with one row under it at 14. The next row then
    // spills to 2:10.
    QTest::newRow("a header in the last row but one") << 14 << "H R R H R R"
                                                      << "1:9 1:10 1:11 1:13 1:14 2:10";
    // Rows with no header still begin at the first data row, 10, leaving row 9 empty.
    QTest::newRow("rows before any header") << full << "R R"
                                            << "1:10 1:11";
}

void TestWorkbook::rowPlacement() {
    QFETCH(int, sheetRows);
    QFETCH(QString, operations);
    QFETCH(QString, places);
    Workbook book(sheetRows);
    QStringList landed;
    int n = 0;
    for (const QString &op : operations.split(' ')) {
        // `n` is bumped here, before the header label and the row's time use it, so both read the
        // new count.
        const Values one = {double(n++)};
        const WorkbookPlace at =
            op == "H" ? book.addHeader({QString("v%1").arg(n)}) : book.addRow(dateOf(n), n, one);
        // `at.sheet` counts from 0 and is shown from 1, so it matches the "sheet:row" form of
        // `places`; `at.row` is the sheet's own row number.
        landed << QString("%1:%2").arg(at.sheet + 1).arg(at.row);
    }
    QCOMPARE(landed.join(' '), places);

    // A sheet begun by rows that ran past the last one repeats the header.
    for (int s = 1; s < book.sheetCount(); ++s) {
        // Every sheet after the first starts with a header at kHeaderRow. It opens with "Time
        // Stamp" and ends with the last of `valueNames()`.
        const WorkbookRow first = book.row(s, 0);
        QCOMPARE(first.number, Workbook::kHeaderRow);
        QVERIFY(!first.cells.empty());
        QCOMPARE(first.cells[0].text, QStringLiteral("Time Stamp"));
        QCOMPARE(first.cells.back().text, book.valueNames().constLast());
    }
}

// One header and rows, read back cell by cell: what a spreadsheet program shows.
void TestWorkbook::layoutReadBack() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("log.xlsx");
    Workbook book;
    const QStringList names = {"Csv []", "Flow [kg/h]", "Total [kg]"};
    book.addHeader(names);
    book.addRow(dateOf(0), 0, Values{1.5, -1e9, std::nullopt});
    book.addRow(dateOf(5), 5, Values{2.25, 130.0, 7.0});
    // The save's stamp must equal the file's stamp read afterwards, and the folder must hold only
    // the target, with no temporary left.
    const SaveResult saved = book.save(target);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(saved.stamp, fileStamp(target));
    QCOMPARE(entriesOf(dir.path()), QStringList{"log.xlsx"});

    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(file.sheets.size(), 1);
    const XlsxSheet &sheet = file.sheets.first();
    QCOMPARE(sheet.name, QStringLiteral("Sheet1"));
    // Only rows with cells are keyed, so the header at 9 is the first key.
    QCOMPARE(sheet.rows.keys(), (QList<int>{9, 10, 11}));  // rows 1 to 8 empty

    // The header has five cells: the two time columns, then the three value names. Each must be
    // centred text.
    const QStringList header = QStringList{"Time Stamp", "Time (sec)"} + names;
    QCOMPARE(sheet.rows[9].size(), header.size());
    for (int c = 1; c <= header.size(); ++c) {
        const XlsxCell *cell = sheet.cell(9, c);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->kind, XlsxCell::Kind::Text);
        QCOMPARE(cell->text, header.at(c - 1));
        QCOMPARE(file.format(*cell).horizontal, QStringLiteral("center"));
    }
    for (int r = 10; r <= 11; ++r) {
        const XlsxCell *a = sheet.cell(r, 1);
        QVERIFY(a != nullptr);
        QCOMPARE(a->kind, XlsxCell::Kind::Number);
        QCOMPARE(a->number, dateOf(5 * (r - 10)));
        QCOMPARE(file.format(*a).numberFormat, QStringLiteral("m/d/yy h:mm:ss"));
        QCOMPARE(file.format(*a).horizontal, QStringLiteral("center"));
        // Row 10 counts five cells even though its third value was nullopt, because the missing
        // reading is written as a centred blank, not left out.
        QCOMPARE(sheet.rows[r].size(), 5);
        for (int c = 2; c <= 5; ++c) {
            const XlsxCell *cell = sheet.cell(r, c);
            QVERIFY(cell != nullptr);
            QCOMPARE(file.format(*cell).horizontal, QStringLiteral("center"));
            QCOMPARE(file.format(*cell).numberFormat, QStringLiteral("General"));
        }
    }
    // Column B holds the seconds passed to addRow: 0 and then 5.
    QCOMPARE(sheet.cell(10, 2)->number, 0.0);
    QCOMPARE(sheet.cell(11, 2)->number, 5.0);
    QCOMPARE(sheet.cell(10, 4)->kind, XlsxCell::Kind::Number);
    QCOMPARE(sheet.cell(10, 4)->number, -1e9);                 // a failed reading
    QCOMPARE(sheet.cell(10, 5)->kind, XlsxCell::Kind::Blank);  // never read: a centred blank
    QCOMPARE(sheet.cell(11, 5)->number, 7.0);

    // Column A is 18 wide; B through F are 11. Column G has no width set, and the reader reports
    // that as 0.0.
    QCOMPARE(sheet.shownWidth(1), 18.0);
    for (int c = 2; c <= 6; ++c) {
        QCOMPARE(sheet.shownWidth(c), 11.0);
    }
    QCOMPARE(sheet.shownWidth(7), 0.0);  // the default width
}

void TestWorkbook::numbers_data() {
    QTest::addColumn<std::optional<double>>("value");
    // `blank` is true where the model and the file must hold an empty cell: no value, NaN, or
    // infinity.
    QTest::addColumn<bool>("blank");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("no reading value") << std::optional<double>(-1e9) << false;
    QTest::newRow("zero") << std::optional<double>(0.0) << false;
    QTest::newRow("a meter reading") << std::optional<double>(123.456) << false;
    // 0.1 + 0.2 is 0.30000000000000004, which needs 17 digits. Written with 16 digits it reads
    // back as 0.3, off by about 4e-17, which is inside the tolerance below.
    QTest::newRow("seventeen digits") << std::optional<double>(0.1 + 0.2) << false;
    QTest::newRow("tiny") << std::optional<double>(1e-300) << false;
    QTest::newRow("huge") << std::optional<double>(-1.5e300) << false;
    QTest::newRow("never read") << std::optional<double>() << true;
    QTest::newRow("NaN") << std::optional<double>(std::nan("")) << true;
    QTest::newRow("infinite") << std::optional<double>(inf) << true;
}

// Each value as cell C10, read back; a number the file cannot hold is a blank,
// never text that breaks the file.
void TestWorkbook::numbers() {
    QFETCH(std::optional<double>, value);
    QFETCH(bool, blank);
    QTemporaryDir dir;
    const QString target = dir.filePath("n.xlsx");
    Workbook book;
    book.addHeader({"v"});
    book.addRow(dateOf(0), 0, Values{value});
    // Row index 1 is the first data row after the header at index 0. Cell index 2 is column C,
    // after the time stamp and the seconds.
    const WorkbookCell modelCell = book.row(0, 1).cells.at(2);
    QCOMPARE(modelCell.kind, blank ? WorkbookCell::Kind::Blank : WorkbookCell::Kind::Number);
    const SaveResult saved = book.save(target);
    QVERIFY2(saved.ok(), qPrintable(saved.error));

    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    // Row 10, column 3: cell C10, where the single value lands.
    const XlsxCell *cell = file.sheets.first().cell(10, 3);
    QVERIFY(cell != nullptr);
    QCOMPARE(file.format(*cell).horizontal, QStringLiteral("center"));
    if (blank) {
        QCOMPARE(cell->kind, XlsxCell::Kind::Blank);
        return;
    }
    QCOMPARE(cell->kind, XlsxCell::Kind::Number);
    // Written to 16 significant digits, as the spreadsheet keeps them.
    QVERIFY2(std::fabs(cell->number - *value) <= 1e-15 * std::fabs(*value),
             qPrintable(QString::number(cell->number, 'g', 17)));
}

void TestWorkbook::newSheetPastTheLastRow() {
    QTemporaryDir dir;
    const QString target = dir.filePath("long.xlsx");
    // Five rows with a limit of 12 put rows 1 to 3 at 10 to 12. Rows 4 and 5 go to Sheet2 at 10
    // and 11, under a repeated header.
    const Workbook book = sixReadings(5, 12);  // rows 10 to 12 in Sheet1, then Sheet2
    QCOMPARE(book.sheetCount(), 2);
    const SaveResult saved = book.save(target);
    QVERIFY2(saved.ok(), qPrintable(saved.error));

    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(file.sheets.size(), 2);
    const XlsxSheet &first = file.sheets.at(0);
    const XlsxSheet &second = file.sheets.at(1);
    QCOMPARE(first.name, QStringLiteral("Sheet1"));
    QCOMPARE(second.name, QStringLiteral("Sheet2"));
    QCOMPARE(first.rows.keys(), (QList<int>{9, 10, 11, 12}));
    QCOMPARE(second.rows.keys(), (QList<int>{9, 10, 11}));
    // Eight header cells: the two time columns plus the six names of kSixNames.
    for (int c = 1; c <= 8; ++c) {
        QCOMPARE(second.cell(9, c)->text, first.cell(9, c)->text);
        QCOMPARE(file.format(*second.cell(9, c)).horizontal, QStringLiteral("center"));
    }
    QCOMPARE(file.format(*second.cell(10, 1)).numberFormat, QStringLiteral("m/d/yy h:mm:ss"));
    QCOMPARE(second.shownWidth(1), 18.0);
    QCOMPARE(second.shownWidth(6), 11.0);
    QCOMPARE(elapsedColumn(first), (QList<double>{0, 5, 10}));
    // Sheet2's elapsed seconds carry on from 15 instead of starting again at 0.
    QCOMPARE(elapsedColumn(second), (QList<double>{15, 20}));  // column B goes on
}

void TestWorkbook::fileMode_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("oldMode");  // -1: no file yet
    QTest::addColumn<int>("mode");
    // A new file gets 0666 with the umask's bits removed: 022 gives 0644, 077 gives 0600 and 002
    // gives 0664.
    QTest::newRow("new, umask 022") << 022 << -1 << 0644;
    QTest::newRow("new, umask 077") << 077 << -1 << 0600;
    QTest::newRow("new, umask 002") << 002 << -1 << 0664;
    // A replaced file keeps its old mode even where the umask would strip bits, as 0604 under 077
    // and 0666 under 022 show.
    QTest::newRow("replacing 0640 keeps it") << 022 << 0640 << 0640;
    QTest::newRow("replacing 0604 under umask 077") << 077 << 0604 << 0604;
    QTest::newRow("replacing 0666 under umask 022") << 022 << 0666 << 0666;
}

void TestWorkbook::fileMode() {
    QFETCH(int, mask);
    QFETCH(int, oldMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString target = dir.filePath("mode.xlsx");
    if (oldMode >= 0) {
        // The old file is made before the umask is set, then given `oldMode` directly.
        QVERIFY(sixReadings(1).save(target).ok());
        QVERIFY(setMode(target, mode_t(oldMode)));
    }
    const Umask umaskScope{mode_t(mask)};
    const SaveResult saved = sixReadings(3).save(target);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(modeOf(target), mode_t(mode));
    // After the replacement only the target remains; no temporary name is left beside it.
    QCOMPARE(entriesOf(dir.path()), QStringList{"mode.xlsx"});
}

void TestWorkbook::failedSaveKeepsOldFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");  // how the cause the box gives begins
    // Permission errors must report Denied; every other fault expects Failed.
    const int denied = int(SaveStatus::Denied);
    const int failed = int(SaveStatus::Failed);
    QTest::newRow("read-only target") << "read-only target" << true << denied
                                      << "the file may not be written (Permission denied)";
    QTest::newRow("read-only folder") << "read-only folder" << true << denied
                                      << "no file can be made in its folder (Permission denied)";
    QTest::newRow("new file, read-only folder")
        << "read-only folder" << false << denied
        << "no file can be made in its folder (Permission denied)";
    QTest::newRow("no such folder") << "no such folder" << false << failed << "the folder ";
    QTest::newRow("target is a folder")
        << "target is a folder" << false << failed << "this is a folder";
    QTest::newRow("temporary name taken")
        << "temporary name taken" << true << failed << "the temporary name ";
    // The new header's single name has 40000 characters, more than a cell takes, so the write
    // itself fails after the file is begun.
    QTest::newRow("text too long for a cell")
        << "text too long" << true << failed << "writing failed (";
    QTest::newRow("name too long") << "name too long" << false << failed << "File name too long";
    QTest::newRow("a path through a file that is not a folder")
        << "through a file" << false << failed << "Not a directory";
    // A write the file system refuses part way (a full disk): the system's
    // words, not the library's.
    QTest::newRow("a write refused part way")
        << "file size limit" << true << failed
        << "writing failed (" + QString::fromLocal8Bit(std::strerror(EFBIG)) + ")";
}

// A save that cannot be made leaves the old file as it was, whole, and leaves
// nothing of its own behind; its error names the file for the box.
void TestWorkbook::failedSaveKeepsOldFile() {
    QFETCH(QString, fault);
    QFETCH(bool, oldFile);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("logs");
    QVERIFY(QDir().mkdir(folder));
    QString target = folder + "/log.xlsx";
    if (oldFile) {
        QVERIFY(sixReadings(2).save(target).ok());
    }
    // Taken before the fault is set up, so the checks after the save compare against the state the
    // save found.
    const QByteArray before = contentOf(target);

    // Twenty rows make the new file differ from the two-row old one, so a partial overwrite would
    // show.
    Workbook book = sixReadings(20);
    // Stays empty unless the fault needs a chosen temporary path, which is passed to save as its
    // second argument.
    QString temporary;
    if (fault == "read-only target") {
        QVERIFY(setMode(target, 0444));
    } else if (fault == "read-only folder") {
        QVERIFY(setMode(folder, 0555));
    } else if (fault == "no such folder") {
        target = dir.filePath("missing/log.xlsx");
    } else if (fault == "target is a folder") {
        // The target path itself becomes a folder; the old-file flag is false for this row, so
        // nothing is there before.
        QVERIFY(QDir().mkdir(target));
    } else if (fault == "temporary name taken") {
        // Another writer's file sits at the exact temporary name the save would use. The save must
        // fail rather than overwrite or remove it.
        temporary = temporaryPathFor(target);
        QFile taken(temporary);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("someone else's");
    } else if (fault == "text too long") {
        book.addHeader({QString(40000, QLatin1Char('x'))});
        book.addRow(dateOf(0), 0, Values{1.0});
    } else if (fault == "name too long") {
        // 300 bytes plus ".xlsx" is more than the 255 bytes a folder entry takes.
        target = folder + "/" + QString(300, QLatin1Char('a')) + ".xlsx";
    } else if (fault == "through a file") {
        // "plain" is an ordinary file, so any path under it cannot exist.
        QVERIFY(writeFile(folder + "/plain", "a file"));
        target = folder + "/plain/log.xlsx";
    }
    // Gives the folder back its write bit when the test ends, early returns included, so the
    // temporary directory can remove its contents.
    const auto restore = qScopeGuard([&] { setMode(folder, 0755); });
    // This snapshot includes the fault's own files, so only the save's leftovers would make the
    // later comparison fail.
    const QStringList entries = entriesOf(folder);

    SaveResult saved;
    {
        const kestiva::test::WithoutFileOverride asUser;
        std::optional<kestiva::test::FileSizeLimit> sizeLimit;
        if (fault == "file size limit") {
            sizeLimit.emplace(1024);  // a workbook takes several kilobytes
            QVERIFY(sizeLimit->isValid());
        }
        if (fault.startsWith("read-only")) {
            // The fixture itself: the modes hold for this thread.
            QFile probe(fault == "read-only target" ? target : folder + "/probe");
            // Append keeps the probe from truncating the read-only target if it does open. An open
            // probe means the modes do not bind this process, and the expected Denied could not
            // occur.
            QVERIFY2(!probe.open(QIODevice::WriteOnly | QIODevice::Append),
                     "file modes are not enforced for this test");
        }
        saved = book.save(target, temporary);
    }
    QCOMPARE(int(saved.status), status);
    QVERIFY(!saved.ok());
    QVERIFY2(saved.error.startsWith(QDir::toNativeSeparators(target)), qPrintable(saved.error));
    // The cause without the file's name, for the box that names it itself.
    QVERIFY2(saved.reason.startsWith(reason), qPrintable(saved.reason));
    // The full error is the native target path, ": ", the reason, and a final period.
    QCOMPARE(saved.error, QDir::toNativeSeparators(target) + ": " + saved.reason + ".");
    QCOMPARE(contentOf(target), before);
    QCOMPARE(entriesOf(folder), entries);  // no temporary file left
    if (fault == "temporary name taken") {
        QCOMPARE(contentOf(temporary), QByteArray("someone else's"));
    }
    if (oldFile) {
        XlsxFile file;
        QVERIFY2(file.load(target), qPrintable(file.error()));
        // The old two-row file still loads whole: elapsed seconds 0 and 5.
        QCOMPARE(elapsedColumn(file.sheets.first()), (QList<double>{0, 5}));
    }
}

void TestWorkbook::saveRefusal_data() {
    QTest::addColumn<QString>("name");  // in a writable folder
    // An empty refusal means the name is accepted.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a new name") << "log.xlsx"
                                << "";
    QTest::newRow("a file there already") << "old.xlsx"
                                          << "";
    QTest::newRow("a name too long") << QString(300, QLatin1Char('a')) + ".xlsx"
                                     << "File name too long";
    // 125 two-byte characters are 250 bytes; with ".xlsx" that is 255, exactly the limit.
    QTest::newRow("255 bytes in two-byte characters") << QString(125, u'\u00e4') + ".xlsx"
                                                      << "";
    // 126 × 2 + 4 = 256 bytes: one over the limit.
    QTest::newRow("256 bytes in two-byte characters") << QString(126, u'\u00e4') + ".xls"
                                                      << "File name too long";
    // The file there may be written; a save's temporary file may not be made.
    QTest::newRow("a file there, in a folder that takes no new file") << "locked/old.xlsx"
                                                                      << "Permission denied";
    QTest::newRow("a path through a file") << "plain/log.xlsx"
                                           << "Not a directory";
    QTest::newRow("a folder of the name") << "folder.xlsx"
                                          << "this is a folder";
    // The link resolves to the folder "folder.xlsx", so it is refused like the folder itself.
    QTest::newRow("a link to a folder") << "link.xlsx"
                                        << "this is a folder";
    QTest::newRow("a FIFO of the name") << "fifo.xlsx"
                                        << "this is not an ordinary file";
}

// Before a log starts: does the file system take the workbook's name? Asked
// of the system itself, in its words, leaving the folder as it was.
void TestWorkbook::saveRefusal() {
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("old.xlsx"), "someone's"));
    QVERIFY(writeFile(dir.filePath("plain"), "a file"));
    QVERIFY(QDir().mkdir(dir.filePath("folder.xlsx")));
    QVERIFY(QFile::link(dir.filePath("folder.xlsx"), dir.filePath("link.xlsx")));
    // The FIFO exists so the refusal of a non-ordinary file can be checked.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.xlsx")).constData(), 0600), 0);
    QVERIFY(QDir().mkdir(dir.filePath("locked")));
    QVERIFY(writeFile(dir.filePath("locked/old.xlsx"), "someone's"));
    // The folder is made read-only after its file is written, so the old file stays writable but
    // no new entry can be made there.
    QVERIFY(setMode(dir.filePath("locked"), 0555));
    const auto restore = qScopeGuard([&] { setMode(dir.filePath("locked"), 0755); });
    const QStringList entries = entriesOf(dir.path());
    {
        const kestiva::test::WithoutFileOverride asUser;
        // Opening the probe for writing would create it. If the open succeeds, the modes are not
        // enforced and the "Permission denied" row could not hold.
        QVERIFY2(!QFile(dir.filePath("locked/probe")).open(QIODevice::WriteOnly),
                 "file modes are not enforced for this test");
        QCOMPARE(kestiva::platform::saveRefusal(dir.filePath(name)), refusal);
    }
    // The check must leave no trace: no temporary file, and both existing files unchanged.
    QCOMPARE(entriesOf(dir.path()), entries);
    QCOMPARE(entriesOf(dir.filePath("locked")), QStringList{"old.xlsx"});
    QCOMPARE(contentOf(dir.filePath("old.xlsx")), QByteArray("someone's"));
    QCOMPARE(contentOf(dir.filePath("locked/old.xlsx")), QByteArray("someone's"));
}

// The temporary name a save writes first fits in a folder entry (255 bytes)
// whatever the target's name: the target's first 200 bytes at most, whole
// characters only; a name at the longest is saved.
void TestWorkbook::temporaryNameFitsTheFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");  // what the temporary name keeps of it
    QTest::newRow("a short name") << "log.xlsx"
                                  << "log.xlsx";
    // 125 two-byte characters: the first 100 of them make exactly 200 bytes, and all 100 are kept.
    QTest::newRow("255 bytes in two-byte characters")
        << QString(125, u'\u00e4') + ".xlsx" << QString(100, u'\u00e4');
    // "a" plus 99 two-byte characters is 199 bytes. The 100th character would take bytes 200 and
    // 201, so it is dropped whole.
    QTest::newRow("a two-byte character across the 200th byte")
        << "a" + QString(127, u'\u00e4') << "a" + QString(99, u'\u00e4');
    // 66 three-byte characters make 198 bytes; a 67th would end at byte 201.
    QTest::newRow("a three-byte character across the 200th byte")
        << QString(85, u'\u20ac') << QString(66, u'\u20ac');
    const QString face = QStringLiteral("\U0001F600");  // four bytes, two UTF-16 units
    // 50 four-byte characters are exactly 200 bytes, so "abc" and the 13 characters after them are
    // dropped.
    QTest::newRow("four-byte characters") << face.repeated(63) + "abc" << face.repeated(50);
}

void TestWorkbook::temporaryNameFitsTheFolder() {
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    const QString target = dir.filePath(name);
    const QString temporary = temporaryPathFor(target);
    // The temporary file is made in the target's own folder, never elsewhere.
    QCOMPARE(QFileInfo(temporary).absolutePath(), QFileInfo(target).absolutePath());
    const QString temporaryName = QFileInfo(temporary).fileName();
    QVERIFY2(QFile::encodeName(temporaryName).size() <= 255, qPrintable(temporaryName));
    // The expected form is a leading dot, the kept part, a dot, a run of digits or lower-case
    // letters, then ".tmp".
    const QRegularExpression form(QStringLiteral("^\\.(.*)\\.[0-9a-z]+\\.tmp$"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(temporaryName);
    QVERIFY2(match.hasMatch(), qPrintable(temporaryName));
    QCOMPARE(match.captured(1), kept);

    // A name at the full 255 bytes must still save, leaving just that name in the folder.
    const SaveResult saved = sixReadings(3).save(target);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(entriesOf(dir.path()), QStringList{name});
    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QCOMPARE(elapsedColumn(file.sheets.first()), (QList<double>{0, 5, 10}));
}

// The save of a copy runs on a worker thread while the original takes more
// rows on this one: the file holds the rows of the moment of the copy.
void TestWorkbook::copySavedOnWorkerThread() {
    QTemporaryDir dir;
    const QString target = dir.filePath("worker.xlsx");
    // 5000 rows is more than one block of rows.
    Workbook book = sixReadings(5000);  // more than one block of rows
    // The revision is taken before the copy, so the later changes can be shown to move it on.
    const quint64 copied = book.revision();
    // As the logger does: a watcher brings the end back to this thread's loop.
    QFutureWatcher<SaveResult> saving;
    saving.setFuture(book.saveCopy(target));
    // These 100 rows and the header below are added while the copy may still be saving, and must
    // not appear in its file.
    for (int r = 5000; r < 5100; ++r) {
        book.addRow(dateOf(5 * r), 5.0 * r, Values{1.0, 2.0});
    }
    book.addHeader({"Flow [kg/h]"});
    QVERIFY(book.revision() > copied);
    // The watcher learns the future has ended through this thread's event loop, so the loop is
    // pumped while waiting, with a limit of 60000.
    QVERIFY(pumpUntil([&] { return saving.isFinished(); }, 60000));
    const SaveResult saved = saving.result();
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(saved.stamp, fileStamp(target));

    XlsxFile file;
    QVERIFY2(file.load(target), qPrintable(file.error()));
    QList<double> expected;
    for (int r = 0; r < 5000; ++r) {
        expected << 5.0 * r;
    }
    QCOMPARE(elapsedColumn(file.sheets.first()), expected);
    // Row 9 plus 5000 data rows ends at 5009.
    QCOMPARE(file.sheets.first().rows.lastKey(), 5009);

    // The original went on: its next save has the later rows too.
    QCOMPARE(book.dataRowCount(), 5100);
    // `result()` waits for the second save to finish before the file is read.
    QVERIFY(book.saveCopy(target).result().ok());
    QVERIFY(file.load(target));
    // 100 more rows fill rows 5010 to 5109. The header then skips 5110 and lands at 5111.
    QCOMPARE(file.sheets.first().rows.lastKey(), 5111);  // the new header, after an empty row
    QCOMPARE(entriesOf(dir.path()), QStringList{"worker.xlsx"});
}

// "log?.xlsx" and "log*.xlsx" are names, not patterns.
void TestWorkbook::literalNames() {
    QTemporaryDir dir;
    const QString real = dir.filePath("log1.xlsx");
    QVERIFY(QFile(real).open(QIODevice::WriteOnly));
    QVERIFY(literalFileExists(real));
    // Wildcards, brackets and a case change must each fail to match "log1.xlsx", for both the
    // existence check and removal.
    for (const char *pattern : {"log?.xlsx", "log*.xlsx", "log[1].xlsx", "LOG1.xlsx"}) {
        QVERIFY2(!literalFileExists(dir.filePath(pattern)), pattern);
        QVERIFY2(!removeLiteralFile(dir.filePath(pattern)), pattern);
    }
    QVERIFY(QFileInfo::exists(real));
    QVERIFY(!literalFileExists(dir.path()));  // a folder is not a file
    // The link points at a name that does not exist, yet the link still takes its own name.
    QVERIFY(QFile::link(dir.filePath("gone.xlsx"), dir.filePath("dangling.xlsx")));
    QVERIFY(literalFileExists(dir.filePath("dangling.xlsx")));  // the name is taken
    QVERIFY(removeLiteralFile(dir.filePath("dangling.xlsx")));
    QVERIFY(removeLiteralFile(real));
    // Both removals really happened: the folder ends empty.
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

// Runs the tests with a non-GUI application object, which gives the event loop the worker-thread
// save needs.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
