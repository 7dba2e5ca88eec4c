// The flat ODS document: addresses, loading, the protection key in both its
// digest forms, cell writes on small fixtures (runs split, rows and cells
// added, styles kept, values and formulas dropped, merged areas refused), text
// that XML cannot carry, the print range, one sheet kept, and a file as
// LibreOffice 7.4 saves it. Every write is checked after a save and a reload.

#include "platform/OdsDocument.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace kestiva::platform;

namespace {

// Fixture folder from the KESTIVA_PLATFORM_FIXTURES macro; each fixture path below is this folder
// joined with a slash and a file name.
const QString kFixtures = QStringLiteral(KESTIVA_PLATFORM_FIXTURES);
// Made in LibreOffice 7.4 (sheet "Data" protected with the password "sheet",
// a style, a number, a formula, blanks, rich text, a merged area; a second
// sheet), saved as .ods and turned into this file by
// soffice --headless --convert-to fods.
const QString kSavedByOffice = kFixtures + QStringLiteral("/libreoffice74_saved.fods");

// Wraps table XML in the smallest flat spreadsheet the tests need. Only the office, table and text
// namespaces are declared and no styles are defined, so the style names cells refer to stay
// undefined. A test that needs another prefix, such as loext, must add its declaration itself.
QByteArray fods(const QByteArray &tables) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
           R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
           R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" )"
           R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet">)"
           "<office:body><office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document>";
}

// Four columns: A1:C3 one styled run (3 rows of 3 cells), D1:D3 numbers,
// A4 a formula, B4 two paragraphs, C4:D5 merged.
const QByteArray kGrid = fods(R"(<table:table table:name="S">
 <table:table-column table:number-columns-repeated="4"/>
 <table:table-row table:number-rows-repeated="3">
  <table:table-cell table:style-name="ce1" table:number-columns-repeated="3"/>
  <table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
 </table:table-row>
 <table:table-row>
  <table:table-cell table:style-name="ce2" table:formula="of:=1+1" office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>old</text:p><text:p>two lines</text:p></table:table-cell>
  <table:table-cell table:style-name="ce3" table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell>
  <table:covered-table-cell/>
 </table:table-row>
 <table:table-row>
  <table:table-cell table:number-columns-repeated="2"/>
  <table:covered-table-cell table:number-columns-repeated="2"/>
 </table:table-row>
 <table:named-expressions/>
</table:table>)");

// Builds an expected cell with its members in aggregate order: text, style name, value type,
// formula, covered. The order must match OdsCell's declaration, because braces fill members by
// position.
OdsCell cellOf(const QString &text, const QString &style, const QString &type,
               const QString &formula = QString(), bool covered = false) {
    return OdsCell{text, style, type, formula, covered};
}

// What kGrid holds; every other cell is empty.
QMap<QString, OdsCell> gridCells() {
    QMap<QString, OdsCell> cells;
    // The first row element repeats three times and its first cell three columns, so this one
    // element yields these nine addresses, each empty with style ce1.
    for (const char *a : {"A1", "B1", "C1", "A2", "B2", "C2", "A3", "B3", "C3"}) {
        cells[a] = cellOf(QString(), "ce1", QString());
    }
    // Column D of the repeated row: the same number cell, three times over.
    for (const char *a : {"D1", "D2", "D3"}) {
        cells[a] = cellOf("7", QString(), "float");
    }
    // The formula cell keeps its formula and its cached value "2".
    cells["A4"] = cellOf("2", "ce2", "float", "of:=1+1");
    // Two text:p paragraphs are expected back as one text joined by a line feed.
    cells["B4"] = cellOf("old\ntwo lines", QString(), "string");
    // The first cell of the merged area is not covered and keeps its own style and text.
    cells["C4"] = cellOf("merged", "ce3", "string");
    // D4 comes from the covered cell in row 4, and C5 and D5 from the repeated covered cell in row
    // 5. A5 and B5 stay out of the map, so value() gives a default OdsCell for them, which the
    // tests treat as empty.
    for (const char *a : {"D4", "C5", "D5"}) {
        cells[a] = cellOf(QString(), QString(), QString(), QString(), true);
    }
    return cells;
}

// Used only in failure messages, so a mismatch shows every field of both cells.
QString describe(const OdsCell &c) {
    return QStringLiteral("text \"%1\" style \"%2\" type \"%3\" formula \"%4\"%5")
        .arg(c.text, c.styleName, c.valueType, c.formula, c.covered ? " covered" : "");
}

// Compares the five fields that cellOf fills, one by one.
bool same(const OdsCell &a, const OdsCell &b) {
    return a.text == b.text && a.styleName == b.styleName && a.valueType == b.valueType &&
           a.formula == b.formula && a.covered == b.covered;
}

// The document as saved and read again.
bool reload(const OdsDocument &doc, OdsDocument &back) {
    // Serialises doc with toXml and parses the bytes into back, so a write round-trips without
    // touching disk. The result is true only if that parse succeeds.
    return back.loadXml(doc.toXml(), QStringLiteral("the saved copy")).ok();
}

}  // namespace

// Each data-driven slot has a _data twin that fills the table QTest runs it over. Q_OBJECT makes
// moc generate the slot table, which is why the .moc file is included at the end.
class TestOdsDocument : public QObject {
    Q_OBJECT

private slots:
    void parsesCellAddresses_data();
    void parsesCellAddresses();
    void refusesWhatIsNoSpreadsheet_data();
    void refusesWhatIsNoSpreadsheet();
    void checksThePasswordByItsDigest_data();
    void checksThePasswordByItsDigest();
    void writesTextCells_data();
    void writesTextCells();
    void refusesCellsInsideMergedAreas_data();
    void refusesCellsInsideMergedAreas();
    void keepsTextAsWritten_data();
    void keepsTextAsWritten();
    void readsOwnPrefixesAndRowGroups();
    void setsThePrintRange_data();
    void setsThePrintRange();
    void fileSavedByLibreOffice();
    void savesCopiesOnly();
};

// Columns and rows come back zero-based. "J9": J is the tenth letter, so column 9; row 9 becomes
// 8. "aa100": AA is 1·26+1 = 27, so column 26, and the match ignores case. "XFD": 24·676 + 6·26 +
// 4 = 16384, so column 16383, the last one accepted.
void TestOdsDocument::parsesCellAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");  // -1: invalid
    QTest::addColumn<int>("row");
    QTest::newRow("A1") << "A1" << 0 << 0;
    QTest::newRow("J9") << "J9" << 9 << 8;
    QTest::newRow("lower case") << "aa100" << 26 << 99;
    QTest::newRow("last cell") << "XFD1048576" << 16383 << 1048575;
    // XFE is 16385, one past the last column, so it is refused just like a row past 1048576.
    QTest::newRow("column past XFD") << "XFE1" << -1 << -1;
    QTest::newRow("row past the last") << "A1048577" << -1 << -1;
    QTest::newRow("row 0") << "A0" << -1 << -1;
    // A leading zero is refused even though its number would be a valid row.
    QTest::newRow("leading 0") << "A01" << -1 << -1;
    QTest::newRow("no row") << "AB" << -1 << -1;
    QTest::newRow("no column") << "12" << -1 << -1;
    // Absolute markers, ranges, surrounding blanks and four-letter columns are not plain cell
    // addresses and must all be refused.
    QTest::newRow("absolute") << "$A$1" << -1 << -1;
    QTest::newRow("range") << "A1:B2" << -1 << -1;
    QTest::newRow("blank before") << " A1" << -1 << -1;
    QTest::newRow("four letters") << "ABCD1" << -1 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
}

// Column and row are compared only for valid rows. Invalid ones are checked just through
// isValid().
void TestOdsDocument::parsesCellAddresses() {
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(int, row);
    const CellAddress a = parseCellAddress(text);
    QCOMPARE(a.isValid(), column >= 0);
    if (column >= 0) {
        QCOMPARE(a.column, column);
        QCOMPARE(a.row, row);
    }
}

// Each row either loads a file (file set) or parses inline XML (file empty) and expects one
// failure status.
void TestOdsDocument::refusesWhatIsNoSpreadsheet_data() {
    QTest::addColumn<QString>("file");  // empty: the xml below
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<OdsStatus>("status");
    QTest::newRow("missing file") << kFixtures + "/no-such.fods" << QByteArray()
                                  << OdsStatus::Unreadable;
    // Bytes of a packed file, not flat XML, so they cannot be parsed at all.
    QTest::newRow("not XML") << QString() << QByteArray("PK\x03\x04 zipped")
                             << OdsStatus::Unreadable;
    // Cutting off the last 40 bytes drops the closing tags. The XML is then malformed, which gives
    // Unreadable rather than NotSpreadsheet.
    QTest::newRow("cut short") << QString() << kGrid.left(kGrid.size() - 40)
                               << OdsStatus::Unreadable;
    // Well-formed XML with another root element is readable but not a spreadsheet.
    QTest::newRow("other XML") << QString() << QByteArray("<html><body/></html>")
                               << OdsStatus::NotSpreadsheet;
    QByteArray text = kGrid;
    // The pattern matches both the opening and the closing tag, so the body stays well-formed but
    // holds a text document.
    text.replace("office:spreadsheet>", "office:text>");
    QTest::newRow("a text document") << QString() << text << OdsStatus::NotSpreadsheet;
    QByteArray unbound = kGrid;
    // With its declaration removed, the table prefix is bound to no namespace. The expected status
    // is NotSpreadsheet, not Unreadable.
    unbound.replace(R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")", "");
    QTest::newRow("table namespace not declared")
        << QString() << unbound << OdsStatus::NotSpreadsheet;
}

// kGrid is loaded first so that each failing load must also clear the document loaded before it.
// Afterwards there are no sheets, isLoaded is false, and a write to the old sheet S reports
// NoSuchSheet.
void TestOdsDocument::refusesWhatIsNoSpreadsheet() {
    QFETCH(QString, file);
    QFETCH(QByteArray, xml);
    QFETCH(OdsStatus, status);
    OdsDocument doc;
    QVERIFY(doc.loadXml(kGrid).ok());
    const OdsResult r = file.isEmpty() ? doc.loadXml(xml, "x.fods") : doc.load(file);
    QCOMPARE(r.status, status);
    // Every failure carries a message, whatever its status.
    QVERIFY(!r.message.isEmpty());
    QVERIFY(!doc.isLoaded());
    QVERIFY(doc.sheetNames().isEmpty());
    QCOMPARE(doc.setCellText("S", "A1", "x").status, OdsStatus::NoSuchSheet);
}

void TestOdsDocument::checksThePasswordByItsDigest_data() {
    QTest::addColumn<QByteArray>("attributes");  // of the sheet
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The algorithm URIs go into the sheet's protection-key-digest-algorithm attribute.
    const QByteArray sha1 =
        R"( table:protection-key-digest-algorithm="http://www.w3.org/2000/09/xmldsig#sha1")";
    const QByteArray sha256 =
        R"( table:protection-key-digest-algorithm="http://www.w3.org/2001/04/xmlenc#sha256")";
    const QByteArray on = R"( table:protected="true")";
    // Digests of "sheet": SHA-1 over UTF-16LE, SHA-1 over UTF-8, SHA-256 over UTF-8.
    const QByteArray sheetSha1 = R"( table:protection-key="5NLdZJaOFAitfS8T9v+uGmJJo9M=")";
    const QByteArray sheetSha1Utf8 = R"( table:protection-key="VC68nFXNdn/c/4cqyk61qbttJx4=")";
    const QByteArray sheetSha256 =
        R"( table:protection-key="eK9721Ym6woEZ3Kz7dpwXKnmC6evCWDuqJ9/ogHWhag=")";
    // Keys of the non-ASCII password below, one for each digest form.
    const QByteArray umlautSha1 = R"( table:protection-key="sQ3okHz1O3Iu+wyyoH0N+1ZnDxU=")";
    const QByteArray umlautSha256 =
        R"( table:protection-key="AdL4BUTpbiT4Y0LN6UCWts4ebL/kv1IF5Aq7tOB/OjU=")";
    // A password with a character outside ASCII, where the byte encoding hashed changes the
    // digest.
    const QString umlaut = QString::fromUtf8("zertifikat-ß");

    QTest::newRow("SHA-1") << on + sheetSha1 + sha1 << "sheet" << true;
    // A match must be exact: case, a trailing blank and the empty password all change the digest.
    QTest::newRow("SHA-1, other case") << on + sheetSha1 + sha1 << "Sheet" << false;
    QTest::newRow("SHA-1, blank after") << on + sheetSha1 + sha1 << "sheet " << false;
    QTest::newRow("SHA-1, empty") << on + sheetSha1 + sha1 << "" << false;
    QTest::newRow("SHA-1, non-ASCII") << on + umlautSha1 + sha1 << umlaut << true;
    // A protected sheet with no algorithm attribute is checked as SHA-1.
    QTest::newRow("no algorithm named is SHA-1") << on + sheetSha1 << "sheet" << true;
    // A SHA-1 key taken over UTF-8 is refused, so SHA-1 keys are matched only over UTF-16LE, as
    // the comment above says.
    QTest::newRow("SHA-1 of UTF-8 is not the key") << on + sheetSha1Utf8 + sha1 << "sheet" << false;
    QTest::newRow("SHA-256") << on + sheetSha256 + sha256 << "sheet" << true;
    QTest::newRow("SHA-256, wrong") << on + sheetSha256 + sha256 << "sheeT" << false;
    QTest::newRow("SHA-256, empty") << on + sheetSha256 + sha256 << "" << false;
    QTest::newRow("SHA-256, non-ASCII") << on + umlautSha256 + sha256 << umlaut << true;
    // The key is checked only with the algorithm named. A key that fits the other algorithm does
    // not count.
    QTest::newRow("SHA-256 key named SHA-1") << on + sheetSha256 + sha1 << "sheet" << false;
    QTest::newRow("SHA-1 key named SHA-256") << on + sheetSha1 + sha256 << "sheet" << false;
    // An algorithm other than SHA-1 or SHA-256 is refused, even with a key that SHA-256 would
    // accept.
    QTest::newRow("other algorithm")
        << on + sheetSha256 +
               R"( table:protection-key-digest-algorithm="http://www.w3.org/2001/04/xmldsig-more#sha384")"
        << "sheet" << false;
    // A second-round algorithm attribute in the loext namespace means the same key no longer
    // accepts the plain password.
    QTest::newRow("digest of a digest")
        << on + sheetSha1 + sha1 +
               R"( loext:protection-key-digest-algorithm-2="http://www.w3.org/2000/09/xmldsig#sha1")"
        << "sheet" << false;
    // Protected but without a key, no password passes. The same holds for a key that does not
    // decode as base64.
    QTest::newRow("protected without key") << on + sha1 << "sheet" << false;
    QTest::newRow("key not base64")
        << on + R"( table:protection-key="!!!=")" + sha1 << "sheet" << false;
    // An unprotected sheet accepts any password, including the empty one.
    QTest::newRow("not protected") << QByteArray() << "anything" << true;
    QTest::newRow("not protected, empty")
        << QByteArray(R"( table:protected="false")") << "" << true;
}

void TestOdsDocument::checksThePasswordByItsDigest() {
    QFETCH(QByteArray, attributes);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QByteArray xml = fods("<table:table table:name=\"Sheet\"" + attributes +
                          "><table:table-row><table:table-cell/></table:table-row>"
                          "</table:table>");
    // The loext declaration is added before office:version because fods() does not declare it, and
    // the "digest of a digest" row uses that prefix.
    xml.replace("office:version=",
                "xmlns:loext=\"urn:org:documentfoundation:names:"
                "experimental:office:xmlns:loext:1.0\" office:version=");
    OdsDocument doc;
    QVERIFY(doc.loadXml(xml).ok());
    // Recorded before unprotect so the reload check can tell a sheet that stayed protected from
    // one that never was.
    const bool wasProtected = doc.isProtected("Sheet");
    QCOMPARE(doc.checkPassword("Sheet", password).ok(), accepted);
    QCOMPARE(doc.checkPassword("Missing", password).status, OdsStatus::NoSuchSheet);

    // unprotect checks the password the same way checkPassword does. On success it lifts the
    // protection; on failure it reports WrongPassword.
    const OdsResult r = doc.unprotect("Sheet", password);
    QCOMPARE(r.status, accepted ? OdsStatus::Ok : OdsStatus::WrongPassword);
    OdsDocument back;
    QVERIFY(reload(doc, back));
    // After a save and reload the sheet is protected only if it was before and the password was
    // refused.
    QCOMPARE(back.isProtected("Sheet"), wasProtected && !accepted);
    if (accepted) {
        // Once unprotected, even the empty password passes, and no protection-key attribute is
        // left in the saved XML.
        QVERIFY(back.checkPassword("Sheet", QString()).ok());
        QVERIFY(!doc.toXml().contains("protection-key"));
    }
}

void TestOdsDocument::writesTextCells_data() {
    QTest::addColumn<QStringList>("writes");  // each cell gets "w-" and its address
    // B2 lies in the middle of the three repeated rows and three repeated cells, so both runs must
    // be split around it.
    QTest::newRow("inside a run of rows and cells") << QStringList{"B2"};
    QTest::newRow("first of the runs") << QStringList{"A1"};
    QTest::newRow("last of the runs") << QStringList{"C3"};
    // Writing the whole run in scrambled order splits pieces that earlier writes have already
    // split.
    QTest::newRow("the whole run, cell by cell")
        << QStringList{"B2", "A2", "C2", "A1", "B1", "C1", "C3", "B3", "A3"};
    // D2 is a number in the repeated row. It must become a string cell, and D1 and D3 must keep
    // the number.
    QTest::newRow("a number replaced") << QStringList{"D2"};
    // The formula must go while the style ce2 stays.
    QTest::newRow("a formula dropped") << QStringList{"A4"};
    QTest::newRow("two paragraphs replaced") << QStringList{"B4"};
    // The first cell of a merged area can be written, and it keeps its style ce3.
    QTest::newRow("first cell of a merged area") << QStringList{"C4"};
    // F2 lies past the four columns the row holds, so cells must be added and E2 stays empty.
    QTest::newRow("cells added to a row") << QStringList{"F2"};
    // Row 9 lies past the last row, so rows are added first; E9 then extends that added row.
    QTest::newRow("cells added to an added row") << QStringList{"B9", "E9"};
    // B9 adds rows up to 9. B7 and F6 then land in rows that the earlier write added.
    QTest::newRow("rows added, then one of them") << QStringList{"B9", "B7", "F6"};
    QTest::newRow("the same cell twice") << QStringList{"B2", "B2"};
}

// Each write expects a string cell with the new text and the style the cell had before. Formula
// and covered flag are dropped. An address not in the map has no style, because value() gives a
// default cell.
void TestOdsDocument::writesTextCells() {
    QFETCH(QStringList, writes);
    OdsDocument doc;
    QVERIFY(doc.loadXml(kGrid).ok());
    QMap<QString, OdsCell> expected = gridCells();
    for (const QString &address : writes) {
        const OdsResult r = doc.setCellText("S", address, "w-" + address);
        QVERIFY2(r.ok(), qPrintable(r.message));
        expected[address] = cellOf("w-" + address, expected.value(address).styleName, "string");
    }
    OdsDocument back;
    QVERIFY(reload(doc, back));
    // Every address in A1:G10 is checked in both the edited document and its reloaded copy, so
    // neighbours of a split run, and cells past the data, must also match. cell() must return a
    // value for each of them.
    for (const OdsDocument *d : {&doc, &back}) {
        for (int row = 1; row <= 10; ++row) {
            for (const char column : QByteArray("ABCDEFG")) {
                const QString address = QChar(column) + QString::number(row);
                const std::optional<OdsCell> got = d->cell("S", address);
                QVERIFY(got.has_value());
                const OdsCell want = expected.value(address);
                QVERIFY2(same(*got, want), qPrintable(address + ": " + describe(*got) +
                                                      ", expected " + describe(want)));
            }
        }
    }
}

void TestOdsDocument::refusesCellsInsideMergedAreas_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("address");
    QTest::addColumn<OdsStatus>("status");
    // Spanning cells without the covered cells that should follow them.
    const QByteArray spanOnly = fods(R"(<table:table table:name="T">
 <table:table-row>
  <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2"/>
  <table:table-cell table:number-columns-repeated="2"/>
 </table:table-row>
 <table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3"/></table:table-row>
</table:table>)");
    // QVERIFY here fails the data function itself if the fixture cannot be read.
    QFile file(kSavedByOffice);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();

    // D4 is the covered element right of the merge start C4 in kGrid.
    QTest::newRow("covered cell") << kGrid << "S"
                                  << "D4" << OdsStatus::MergedCell;
    // D5 sits inside the covered element repeated over two columns in row 5.
    QTest::newRow("covered cell in a run") << kGrid << "S"
                                           << "D5" << OdsStatus::MergedCell;
    QTest::newRow("covered cell below") << kGrid << "S"
                                        << "C5" << OdsStatus::MergedCell;
    // B5 is left of the merged area C4:D5, so it can be written.
    QTest::newRow("beside the area") << kGrid << "S"
                                     << "B5" << OdsStatus::Ok;
    // spanOnly has no covered elements, so the 2×2 area starting at A1 must be worked out from the
    // span counts alone. B1, A2 and B2 are inside it; C1 and A3 are outside.
    QTest::newRow("span, right of first") << spanOnly << "T"
                                          << "B1" << OdsStatus::MergedCell;
    QTest::newRow("span, below first") << spanOnly << "T"
                                       << "A2" << OdsStatus::MergedCell;
    QTest::newRow("span, inner corner") << spanOnly << "T"
                                        << "B2" << OdsStatus::MergedCell;
    QTest::newRow("span, its first cell") << spanOnly << "T"
                                          << "A1" << OdsStatus::Ok;
    QTest::newRow("span, right of it") << spanOnly << "T"
                                       << "C1" << OdsStatus::Ok;
    QTest::newRow("span, below it") << spanOnly << "T"
                                    << "A3" << OdsStatus::Ok;
    // C4 lies inside the area that starts at B3 in the office file.
    QTest::newRow("saved by the office, covered") << saved << "Data"
                                                  << "C4" << OdsStatus::MergedCell;
    QTest::newRow("saved by the office, first") << saved << "Data"
                                                << "B3" << OdsStatus::Ok;
    QTest::newRow("no such sheet") << kGrid << "Missing"
                                   << "A1" << OdsStatus::NoSuchSheet;
    // Row 0 is no address, so J0 gives BadAddress.
    QTest::newRow("not an address") << kGrid << "S"
                                    << "J0" << OdsStatus::BadAddress;
}

// A refused write must leave the serialised document byte for byte unchanged. Its message names
// the address, except when the sheet itself is missing.
void TestOdsDocument::refusesCellsInsideMergedAreas() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, sheet);
    QFETCH(QString, address);
    QFETCH(OdsStatus, status);
    OdsDocument doc;
    QVERIFY(doc.loadXml(xml).ok());
    const QByteArray before = doc.toXml();
    const OdsResult r = doc.setCellText(sheet, address, "x");
    QCOMPARE(r.status, status);
    if (status == OdsStatus::Ok) {
        QCOMPARE(doc.cellText(sheet, address), QStringLiteral("x"));
    } else {
        QVERIFY(r.message.contains(address) || status == OdsStatus::NoSuchSheet);
        QCOMPARE(doc.toXml(), before);
    }
}

void TestOdsDocument::keepsTextAsWritten_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "SEN-Q CHK PASS"
                           << "SEN-Q CHK PASS";
    // Leading, trailing and repeated blanks must come back exactly. ODF text does not keep such
    // spaces as plain characters.
    QTest::newRow("blank before") << " 23.4 C"
                                  << " 23.4 C";
    QTest::newRow("blank after") << "A17 "
                                 << "A17 ";
    QTest::newRow("two blanks inside") << "a  b"
                                       << "a  b";
    QTest::newRow("blanks only") << "   "
                                 << "   ";
    QTest::newRow("tab") << "a\tb"
                         << "a\tb";
    QTest::newRow("line feed") << "a\nb"
                               << "a\nb";
    // CR LF and a lone CR are each stored as a single line feed.
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\nb";
    QTest::newRow("blank beside a break") << "a \n b"
                                          << "a \n b";
    // 0x01 and 0x1B cannot appear in XML 1.0 and become spaces. 0x7F is allowed and is kept.
    QTest::newRow("control characters") << QString(
                                               "a\x01"
                                               "b\x1B"
                                               "c\x7F")
                                        << "a b c\x7F";
    // Each unpaired surrogate becomes one space.
    QTest::newRow("lone surrogates")
        << QString("x") + QChar(0xD800) + "y" + QChar(0xDC00) << "x y ";
    // U+FFFE and U+FFFF are not XML characters either, so each becomes a space.
    QTest::newRow("non-characters") << QString("x") + QChar(0xFFFE) + QChar(0xFFFF) << "x  ";
    // A character outside the BMP, stored as a valid surrogate pair, must survive unchanged.
    QTest::newRow("outside the BMP")
        << QString::fromUtf8("flow \xF0\x9F\x8C\x80") << QString::fromUtf8("flow \xF0\x9F\x8C\x80");
    // Markup characters must be escaped on write and read back literally, not as markup.
    QTest::newRow("markup characters") << "<b>&amp;\"'"
                                       << "<b>&amp;\"'";
    QTest::newRow("empty") << ""
                           << "";
}

void TestOdsDocument::keepsTextAsWritten() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    OdsDocument doc;
    QVERIFY(doc.loadXml(kGrid).ok());
    // D2 is a number cell in the repeated row, so each write also splits that row.
    QVERIFY(doc.setCellText("S", "D2", text).ok());
    OdsDocument back;
    QVERIFY(reload(doc, back));
    const std::optional<OdsCell> c = back.cell("S", "D2");
    QVERIFY(c.has_value());
    QCOMPARE(c->text, stored);
    // An empty text leaves an empty cell, not an empty text cell.
    QCOMPARE(c->valueType, stored.isEmpty() ? QString() : QStringLiteral("string"));
    // D1 still reads 7, so splitting the repeated row left its neighbour intact.
    QCOMPARE(back.cellText("S", "D1"), QStringLiteral("7"));
}

void TestOdsDocument::readsOwnPrefixesAndRowGroups() {
    // Other prefixes for the same namespaces, rows inside header rows and a
    // row group, a blank-only text between two spans.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<o:document xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:t="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:p="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
 <o:body><o:spreadsheet><t:table t:name="G">
  <t:table-header-rows><t:table-row><t:table-cell o:value-type="string"><p:p><p:span>head</p:span> <p:span>line</p:span></p:p></t:table-cell></t:table-row></t:table-header-rows>
  <t:table-row-group>
   <t:table-row t:number-rows-repeated="2"><t:table-cell t:style-name="g"/></t:table-row>
  </t:table-row-group>
  <t:table-row><t:table-cell o:value-type="string"><p:p>after</p:p></t:table-cell></t:table-row>
 </t:table></o:spreadsheet></o:body></o:document>)";
    OdsDocument doc;
    QVERIFY(doc.loadXml(xml).ok());
    QCOMPARE(doc.sheetNames(), QStringList{"G"});
    // The blank text between the two spans is kept, giving "head line".
    QCOMPARE(doc.cellText("G", "A1"), QStringLiteral("head line"));
    // Header rows and the row group share one row count: head is row 1, the group rows 2 and 3, so
    // "after" is A4.
    QCOMPARE(doc.cellText("G", "A4"), QStringLiteral("after"));
    // A3 is the second of the group's repeated rows, so the write must split the run inside the
    // group.
    QVERIFY(doc.setCellText("G", "A3", "in group").ok());
    // B6 lies past row 4, so rows are added after the last row.
    QVERIFY(doc.setCellText("G", "B6", "added").ok());
    OdsDocument back;
    QVERIFY(reload(doc, back));
    QCOMPARE(back.cellText("G", "A1"), QStringLiteral("head line"));
    // A2 still has style g after the split, just like the written A3.
    QCOMPARE(back.cell("G", "A2")->styleName, QStringLiteral("g"));
    QCOMPARE(back.cell("G", "A3")->styleName, QStringLiteral("g"));
    QCOMPARE(back.cellText("G", "A3"), QStringLiteral("in group"));
    QCOMPARE(back.cellText("G", "A4"), QStringLiteral("after"));
    QCOMPARE(back.cellText("G", "B6"), QStringLiteral("added"));
}

// The stored form names the sheet in quotes on both ends and uses upper case. Refused ranges are
// stored as nothing.
void TestOdsDocument::setsThePrintRange_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("stored");  // empty: refused
    QTest::newRow("certificate range") << "SEN-Q certificate"
                                       << "A1:K51"
                                       << "'SEN-Q certificate'.A1:'SEN-Q certificate'.K51";
    QTest::newRow("lower case") << "Zero"
                                << "a1:h39"
                                << "'Zero'.A1:'Zero'.H39";
    // An apostrophe in a sheet name is doubled inside the quotes.
    QTest::newRow("apostrophe in the name") << "Bob's"
                                            << "B2:C3"
                                            << "'Bob''s'.B2:'Bob''s'.C3";
    // A single cell, reversed corners, three ends and an end without a row are all refused.
    QTest::newRow("one cell") << "Zero"
                              << "A1"
                              << "";
    QTest::newRow("backwards") << "Zero"
                               << "K51:A1"
                               << "";
    QTest::newRow("three ends") << "Zero"
                                << "A1:B2:C3"
                                << "";
    QTest::newRow("not cells") << "Zero"
                               << "A1:K"
                               << "";
}

void TestOdsDocument::setsThePrintRange() {
    QFETCH(QString, sheet);
    QFETCH(QString, range);
    QFETCH(QString, stored);
    // replace() changes the string it is called on. The copy escapes the apostrophe for the XML
    // attribute while sheet keeps the plain name for the API calls.
    QString name = sheet;
    OdsDocument doc;
    QVERIFY(doc.loadXml(fods("<table:table table:name=\"" + name.replace("'", "&apos;").toUtf8() +
                             "\"><table:table-row><table:table-cell/></table:table-row>"
                             "</table:table>"))
                .ok());
    const OdsResult r = doc.setPrintRange(sheet, range);
    // Refused ranges report BadAddress and leave no print range behind, so the reloaded copy
    // returns an empty string.
    QCOMPARE(r.status, stored.isEmpty() ? OdsStatus::BadAddress : OdsStatus::Ok);
    OdsDocument back;
    QVERIFY(reload(doc, back));
    QCOMPARE(back.printRange(sheet), stored);
    QCOMPARE(doc.setPrintRange("Missing", "A1:B2").status, OdsStatus::NoSuchSheet);
}

void TestOdsDocument::fileSavedByLibreOffice() {
    OdsDocument doc;
    const OdsResult loaded = doc.load(kSavedByOffice);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message));
    // filePath gives back exactly the path the document was loaded from.
    QCOMPARE(doc.filePath(), kSavedByOffice);
    QCOMPARE(doc.sheetNames(), (QStringList{"Data", "Other"}));
    // What the office wrote: its own key of "sheet", styles, values, formulas,
    // blanks as text:s, rich text, a merged area.
    QVERIFY(doc.isProtected("Data"));
    QVERIFY(doc.checkPassword("Data", "sheet").ok());
    QCOMPARE(doc.checkPassword("Data", "sheets").status, OdsStatus::WrongPassword);
    QCOMPARE(doc.cell("Data", "A1")->styleName, QStringLiteral("Heading"));
    QCOMPARE(doc.cellText("Data", "A1"), QStringLiteral("Title"));
    // Blanks the office stored as text:s elements read back as that many spaces.
    QCOMPARE(doc.cellText("Data", "A2"), QStringLiteral("  lead and  double"));
    QCOMPARE(doc.cellText("Data", "A9"), QStringLiteral("bold italic"));
    QCOMPARE(doc.cell("Data", "B1")->valueType, QStringLiteral("float"));
    // The formula is kept as written, namespace prefix and all.
    QCOMPARE(doc.cell("Data", "C1")->formula, QStringLiteral("of:=[.B1]*2"));
    QCOMPARE(doc.cellText("Data", "B3"), QStringLiteral("merged"));
    QVERIFY(doc.cell("Data", "C3")->covered);
    QCOMPARE(doc.cellText("Data", "E5"), QStringLiteral("far"));
    QCOMPARE(doc.cellText("Other", "A1"), QStringLiteral("other sheet"));

    // Filled as a certificate is: cells written, the print range set, the
    // other sheet dropped, a copy saved.
    QVERIFY(doc.setCellText("Data", "C1", "no formula").ok());
    // D7 lies inside a run styled ce5. The checks on C7 and E7 below show the split pieces on both
    // sides keep that style.
    QVERIFY(doc.setCellText("Data", "D7", "styled run").ok());
    // K60 lies far past the used area, so both rows and cells must be added.
    QVERIFY(doc.setCellText("Data", "K60", "far away").ok());
    QVERIFY(doc.setPrintRange("Data", "A1:F9").ok());
    QVERIFY(doc.keepOnlySheet("Data").ok());
    // Once only Data is kept, Other no longer exists.
    QCOMPARE(doc.keepOnlySheet("Other").status, OdsStatus::NoSuchSheet);
    QTemporaryDir dir;
    const QString copy = dir.filePath("filled.fods");
    const OdsResult saved = doc.saveCopy(copy);
    QVERIFY2(saved.ok(), qPrintable(saved.message));

    OdsDocument back;
    QVERIFY(back.load(copy).ok());
    QCOMPARE(back.sheetNames(), QStringList{"Data"});
    // The writes did not need the password, and the protection and its key survive them.
    QVERIFY(back.isProtected("Data"));
    QVERIFY(back.checkPassword("Data", "sheet").ok());
    QCOMPARE(back.printRange("Data"), QStringLiteral("'Data'.A1:'Data'.F9"));
    const OdsCell c1 = *back.cell("Data", "C1");
    QCOMPARE(c1.text, QStringLiteral("no formula"));
    QVERIFY(c1.formula.isEmpty());
    QCOMPARE(c1.valueType, QStringLiteral("string"));
    QCOMPARE(back.cell("Data", "D7")->styleName, QStringLiteral("ce5"));
    QCOMPARE(back.cell("Data", "C7")->styleName, QStringLiteral("ce5"));
    QCOMPARE(back.cell("Data", "E7")->styleName, QStringLiteral("ce5"));
    QCOMPARE(back.cellText("Data", "K60"), QStringLiteral("far away"));
    QCOMPARE(back.cellText("Data", "A2"), QStringLiteral("  lead and  double"));
    QCOMPARE(back.cellText("Data", "A9"), QStringLiteral("bold italic"));
    QCOMPARE(back.cellText("Data", "E5"), QStringLiteral("far"));
    QCOMPARE(back.cell("Data", "B1")->valueType, QStringLiteral("float"));
}

void TestOdsDocument::savesCopiesOnly() {
    QTemporaryDir dir;
    const QString source = dir.filePath("template.fods");
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kGrid);
    }
    OdsDocument doc;
    QVERIFY(doc.load(source).ok());
    QVERIFY(doc.setCellText("S", "A1", "filled").ok());
    // The same file reached through "/./" must be refused just as the plain path is.
    const QString sameThroughDot = dir.path() + "/./template.fods";
    for (const QString &target : {source, sameThroughDot}) {
        const OdsResult r = doc.saveCopy(target);
        QCOMPARE(r.status, OdsStatus::SaveFailed);
    }
    // A link to the template is also refused as a target, and so is a folder that does not exist.
    QVERIFY(QFile::link(source, dir.filePath("link.fods")));
    QCOMPARE(doc.saveCopy(dir.filePath("link.fods")).status, OdsStatus::SaveFailed);
    QCOMPARE(doc.saveCopy(dir.filePath("no-folder/copy.fods")).status, OdsStatus::SaveFailed);
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // After the refused saves, the template bytes on disk are unchanged.
    QCOMPARE(f.readAll(), kGrid);

    QVERIFY(doc.saveCopy(dir.filePath("copy.fods")).ok());
    // Hidden files are listed too. Only these three files exist, so neither the refused saves nor
    // the successful one left any other file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"copy.fods", "link.fods", "template.fods"}));
    OdsDocument copy;
    QVERIFY(copy.load(dir.filePath("copy.fods")).ok());
    QCOMPARE(copy.cellText("S", "A1"), QStringLiteral("filled"));
    OdsDocument empty;
    // A document that was never loaded cannot be saved.
    QCOMPARE(empty.saveCopy(dir.filePath("empty.fods")).status, OdsStatus::SaveFailed);
}

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOdsDocument)
#include "tst_ods_document.moc"
