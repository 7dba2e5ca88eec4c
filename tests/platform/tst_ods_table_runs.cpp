// The run model under the flat ODS document, on what reading cells back does
// not show: the elements a split leaves (a run cut at its first, a middle and
// its last copy, no repeat count of 1 left behind, rows and cells added where
// the sheet ends, inside its row group, after its columns), one model serving
// several splits, and the merged-area check through spans that have no
// covered cells after them, that sit in runs or reach into one.

#include "platform/OdsTableRuns.h"

#include <QDomDocument>
#include <QTest>

using namespace kestiva::platform;

namespace {

// A table:table as the root, the test's rows inside.
QDomDocument tableOf(const QByteArray &rows) {
    QDomDocument doc;
    const bool parsed = doc.setContent(
        R"(<table:table xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
        R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" table:name="T">)" +
        rows + "</table:table>");
    return parsed ? doc : QDomDocument();
}

const OdsTableNames kNames = OdsTableNames::forPrefixes("table", "office");

CellAddress at(int column, int row) {
    return CellAddress{column, row};
}

// The table's elements in order, one word each: R for a row, C for a cell, X
// for a covered cell, "s" for a cell styled "s", the repeat attribute as
// written in brackets, "*" for an element a split returned; row groups in braces,
// anything else by its local name.
QString describe(const QDomElement &parent) {
    QStringList words;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        QString word;
        if (tag == "table:table-row") {
            word = "R";
            if (e.hasAttribute("table:number-rows-repeated")) {
                word += "(" + e.attribute("table:number-rows-repeated") + ")";
            }
            word += "[" + describe(e) + "]";
        } else if (tag == "table:table-cell" || tag == "table:covered-table-cell") {
            word = tag == "table:table-cell" ? "C" : "X";
            if (e.attribute("table:style-name") == "s") {
                word += "s";
            }
            if (e.hasAttribute("table:number-columns-repeated")) {
                word += "(" + e.attribute("table:number-columns-repeated") + ")";
            }
        } else if (tag == "table:table-row-group") {
            word = "{" + describe(e) + "}";
        } else {
            word = tag.section(':', 1);
        }
        if (e.hasAttribute("split")) {
            word += "*";
        }
        words << word;
    }
    return words.join(' ');
}

// Three rows of three cells styled "s", in one run of each.
const QByteArray kRun3x3 =
    R"(<table:table-row table:number-rows-repeated="3">)"
    R"(<table:table-cell table:style-name="s" table:number-columns-repeated="3"/>)"
    "</table:table-row>";

}  // namespace

class TestOdsTableRuns : public QObject {
    Q_OBJECT

private slots:
    void splitsDownToOneCell_data();
    void splitsDownToOneCell();
    void findsMergedAreas_data();
    void findsMergedAreas();
};

void TestOdsTableRuns::splitsDownToOneCell_data() {
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QList<CellAddress>>("splits");  // through one model, in turn
    QTest::addColumn<QString>("after");

    QTest::newRow("first copy of both runs")
        << kRun3x3 << QList{at(0, 0)} << "R[Cs* Cs(2)] R(2)[Cs(3)]";
    QTest::newRow("middle copy of both runs")
        << kRun3x3 << QList{at(1, 1)} << "R[Cs(3)] R[Cs Cs* Cs] R[Cs(3)]";
    QTest::newRow("last copy of both runs")
        << kRun3x3 << QList{at(2, 2)} << "R(2)[Cs(3)] R[Cs(2) Cs*]";
    QTest::newRow("a single row and cell stay as they are")
        << QByteArray("<table:table-row><table:table-cell/></table:table-row>") << QList{at(0, 0)}
        << "R[C*]";
    QTest::newRow("two splits, one model")
        << kRun3x3 << QList{at(1, 1), at(2, 2)} << "R[Cs(3)] R[Cs Cs* Cs] R[Cs(2) Cs*]";
    QTest::newRow("the same cell twice")
        << kRun3x3 << QList{at(1, 1), at(1, 1)} << "R[Cs(3)] R[Cs Cs* Cs] R[Cs(3)]";
    QTest::newRow("a split, then a row added")
        << kRun3x3 << QList{at(1, 2), at(0, 4)} << "R(2)[Cs(3)] R[Cs Cs* Cs] R[C] R[C*]";

    QTest::newRow("cells added after the row's last")
        << kRun3x3 << QList{at(5, 0)} << "R[Cs(3) C(2) C*] R(2)[Cs(3)]";
    QTest::newRow("the cell just after the row's last")
        << kRun3x3 << QList{at(3, 2)} << "R(2)[Cs(3)] R[Cs(3) C*]";
    QTest::newRow("rows added after the last")
        << kRun3x3 << QList{at(1, 6)} << "R(3)[Cs(3)] R(3)[C] R[C C*]";
    QTest::newRow("rows added inside the last row's group")
        << QByteArray("<table:table-row-group>" + kRun3x3 +
                      "</table:table-row-group><table:named-expressions/>")
        << QList{at(0, 3)} << "{R(3)[Cs(3)] R[C*]} named-expressions";
    QTest::newRow("the first row of a sheet goes after its columns")
        << QByteArray("<table:table-column/><table:table-column/><table:named-expressions/>")
        << QList{at(0, 1)} << "table-column table-column R[C] R[C*] named-expressions";
    QTest::newRow("the first row of an empty sheet")
        << QByteArray("<table:named-expressions/>") << QList{at(1, 0)}
        << "R[C C*] named-expressions";
}

void TestOdsTableRuns::splitsDownToOneCell() {
    QFETCH(QByteArray, rows);
    QFETCH(QList<CellAddress>, splits);
    QFETCH(QString, after);
    QDomDocument doc = tableOf(rows);
    QVERIFY(!doc.isNull());
    OdsTableRuns runs(doc.documentElement(), kNames);
    for (const CellAddress a : splits) {
        QDomElement cell = runs.splitToCell(a);
        QCOMPARE(cell.tagName(), QStringLiteral("table:table-cell"));
        QVERIFY(!cell.hasAttribute("table:number-columns-repeated"));
        QVERIFY(!cell.parentNode().toElement().hasAttribute("table:number-rows-repeated"));
        // The model, kept true by the split, finds that same element there.
        QVERIFY(runs.cellAt(a) == cell);
        cell.setAttribute("split", "1");
    }
    QCOMPARE(describe(doc.documentElement()), after);
}

void TestOdsTableRuns::findsMergedAreas_data() {
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QString>("merged");  // the cells of A1:E4 inside an area
    // Neither covered cells nor rows follow the spanning cell.
    QTest::newRow("span past the row's last cell and the sheet's last row")
        << QByteArray(R"(<table:table-row><table:table-cell table:number-columns-spanned="3" )"
                      R"(table:number-rows-spanned="2"/></table:table-row>)")
        << "B1 C1 A2 B2 C2";
    // Each copy of a row run has its own area across two columns.
    QTest::newRow("column span in every copy of a row run")
        << QByteArray(R"(<table:table-row table:number-rows-repeated="3">)"
                      R"(<table:table-cell table:number-columns-spanned="2"/>)"
                      R"(<table:table-cell table:number-columns-repeated="3"/></table:table-row>)")
        << "B1 B2 B3";
    // Each copy of a cell run has its own area down two rows.
    QTest::newRow("row span in every copy of a cell run")
        << QByteArray(R"(<table:table-row><table:table-cell table:number-columns-repeated="2" )"
                      R"(table:number-rows-spanned="2"/><table:table-cell/></table:table-row>)"
                      R"(<table:table-row><table:table-cell table:number-columns-repeated="3"/>)"
                      "</table:table-row>")
        << "A2 B2";
    // The area reaches from its row into a run of rows below, and ends there.
    QTest::newRow("row span into a row run")
        << QByteArray(R"(<table:table-row><table:table-cell/><table:table-cell )"
                      R"(table:number-rows-spanned="3"/></table:table-row>)"
                      R"(<table:table-row table:number-rows-repeated="3">)"
                      R"(<table:table-cell table:number-columns-repeated="3"/></table:table-row>)")
        << "B2 B3";
}

void TestOdsTableRuns::findsMergedAreas() {
    QFETCH(QByteArray, rows);
    QFETCH(QString, merged);
    const QDomDocument doc = tableOf(rows);
    QVERIFY(!doc.isNull());
    const OdsTableRuns runs(doc.documentElement(), kNames);
    QStringList found;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            if (runs.isMerged(at(column, row))) {
                found << QChar('A' + column) + QString::number(row + 1);
            }
        }
    }
    QCOMPARE(found.join(' '), merged);
}

QTEST_GUILESS_MAIN(TestOdsTableRuns)
#include "tst_ods_table_runs.moc"
