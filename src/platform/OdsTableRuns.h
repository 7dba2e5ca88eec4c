#pragma once
// One sheet of a flat OpenDocument spreadsheet seen as runs of rows and cells.
// The file does not hold one element per cell: a table:table-row with
// table:number-rows-repeated="3" stands for three equal rows, a cell with
// table:number-columns-repeated for as many equal cells, and the rows may sit
// inside row groups and header rows. A merged area is a cell that spans rows
// or columns (table:number-rows-spanned, table:number-columns-spanned)
// followed by the covered cells of its area.
//
// OdsDocument reads a cell through this model and, before it writes one, asks
// whether the cell lies in a merged area and has the runs split down to that
// one cell. The model touches nothing but the rows and cells of its sheet.

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestiva::platform {

// A cell's place, both 0-based: "J9" is column 9, row 8.
struct CellAddress {
    static constexpr int kColumns = 16384;  // A to XFD
    static constexpr int kRows = 1048576;
    int column = -1;
    int row = -1;
    bool isValid() const { return column >= 0 && row >= 0; }
    friend bool operator==(const CellAddress &, const CellAddress &) = default;
};

// The qualified names of a sheet's rows and cells, under the prefixes the
// file binds to the OpenDocument table and office namespaces.
struct OdsTableNames {
    QString row;                // table:table-row
    QString rowsRepeated;       // table:number-rows-repeated
    QString cell;               // table:table-cell
    QString coveredCell;        // table:covered-table-cell
    QString columnsRepeated;    // table:number-columns-repeated
    QString columnsSpanned;     // table:number-columns-spanned
    QString rowsSpanned;        // table:number-rows-spanned
    QStringList rowContainers;  // row groups and header rows, which hold rows
    QStringList beforeRows;     // what may stand before a sheet's first row

    static OdsTableNames forPrefixes(const QString &table, const QString &office);
};

class OdsTableRuns {
public:
    // Reads the rows of table, a table:table element. The model stays true
    // through splitToCell; any other change to the table needs a new model.
    OdsTableRuns(const QDomElement &table, const OdsTableNames &names);

    // The element that stands for the cell: a table:table-cell or a
    // table:covered-table-cell, possibly one of a run of copies. Null past the
    // sheet's last row or past its row's last cell (the cell is empty there).
    QDomElement cellAt(CellAddress a) const;

    // Whether the cell lies inside a merged area other than as its first
    // cell: it is a covered cell, or it falls within the rows and columns
    // spanned by a cell before it (also when the covered cells that should
    // follow that cell are missing). The first cell of an area is not merged.
    bool isMerged(CellAddress a) const;

    // Makes the cell an element of its own and returns it. Its row is split
    // out of a run of repeated rows and the cell out of a run of repeated
    // cells: the copies before and after stay as runs of the same element
    // (number-*-repeated dropped where one copy is left). A cell past the
    // sheet's last row or its row's last cell is added, with one empty run of
    // rows or cells to fill the gap up to it; rows are added after the
    // sheet's last row (inside its row group, if it is in one), or in a sheet
    // without rows after its columns and what else stands before rows.
    QDomElement splitToCell(CellAddress a);

private:
    // table:number-*-repeated copies of one element, the first at index start.
    struct Run {
        QDomElement element;
        qint64 start = 0;
        qint64 count = 1;
    };

    void collectRows(const QDomElement &parent);
    QList<Run> cellRuns(const QDomElement &row, qint64 *cellCount = nullptr) const;
    static const Run *runAt(const QList<Run> &runs, qint64 index);
    static QDomElement splitRun(const Run &run, qint64 index, const QString &repeated);
    QDomElement splitRow(qint64 index);
    QDomElement splitCell(QDomElement row, qint64 index);

    QDomElement table_;
    OdsTableNames n_;
    QList<Run> rows_;
    qint64 rowCount_ = 0;  // rows in the sheet, counting every copy
};

}  // namespace kestiva::platform
