#pragma once
// Reads an .xlsx file back for tests: the zip's parts (minizip), the sheets in
// workbook order with their cells and column widths, and the cell formats
// (number format and horizontal alignment). Enough to check what a
// spreadsheet program would show; not a general reader.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kestiva::test {

struct XlsxCell {
    enum class Kind { Blank, Number, Text };
    Kind kind = Kind::Blank;
    double number = 0;  // Number
    QString text;       // Text: a shared, inline or formula string
    int style = 0;      // index into XlsxFile::formats
};

// What a cell's style gives it.
struct XlsxCellFormat {
    QString numberFormat = QStringLiteral("General");  // the format code
    QString horizontal;  // "center", ...; empty: the default alignment
};

struct XlsxSheet {
    QString name;
    QString part;  // its part in the zip, such as "xl/worksheets/sheet1.xml"
    // Row number -> column number -> cell, both from 1. A <row> without cells
    // still has its (empty) entry.
    QMap<int, QMap<int, XlsxCell>> rows;
    QMap<int, double> widths;                         // column -> width as stored in the file
    const XlsxCell *cell(int row, int column) const;  // null when the file has none
    // The width a spreadsheet program shows for a column (the stored width
    // less the cell padding); 0 when the file sets none.
    double shownWidth(int column) const;
};

class XlsxFile {
public:
    // Reads the file; false when it is not a readable workbook (error() says why).
    bool load(const QString &path);
    QString error() const;

    QStringList entries() const;  // the zip's part names
    QByteArray entry(const QString &name) const;
    const XlsxSheet *sheet(const QString &name) const;
    XlsxCellFormat format(const XlsxCell &cell) const;

    QList<XlsxSheet> sheets;  // in workbook order
    QList<XlsxCellFormat> formats;

private:
    bool fail(const QString &why);
    bool readSheet(XlsxSheet &sheet, const QStringList &sharedStrings);
    QMap<QString, QByteArray> parts_;
    QString error_;
};

// "C12" -> row 12, column 3; false when the text is not a cell reference.
bool parseCellReference(const QString &reference, int *row, int *column);

}  // namespace kestiva::test
