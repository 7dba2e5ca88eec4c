#pragma once
// A grid of text cells numbered as the windows were laid out: rows and
// columns from 0, the first fixedRows rows and fixedColumns columns fixed
// (headings). The fixed row is the table's header, so a click on it reports
// row 0; fixed columns are header-styled cells that cannot be selected.
// Every click on a cell, fixed or not, is reported as cellClicked(row,
// column) in the grid's own numbering, as a user action of the grid's window
// (ui/UserActionGate.h: held while other work waits on the meter). Sizes are
// in twips.
//
// Rows are the design grid's default height (240 twips) until a window sets
// its own. A click brings its cell into view without scrolling sideways when
// the cell shows already, so the first columns stay in view.
//
// Only one fixed row is supported (the windows have at most one).

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTableWidget;
class QTableWidgetItem;

namespace kestiva::ui {

class CellGrid : public QWidget {
    Q_OBJECT
public:
    // rows and columns count the fixed ones; fixedRows is 0 or 1.
    CellGrid(int rows, int columns, int fixedRows = 1, int fixedColumns = 0,
             QWidget *parent = nullptr);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int fixedRows() const { return fixedRows_; }
    int fixedColumns() const { return fixedColumns_; }

    void setText(int row, int column, const QString &text);
    QString text(int row, int column) const;
    // Texts the column's cells may show later (the window's fitTexts fits
    // the grid's font to them as to the texts it holds; ui/TextFit.h).
    void addColumnTexts(int column, const QStringList &texts);

    void setColumnWidthTwips(int column, int twips);
    int columnWidthTwips(int column) const;
    // Every row, the fixed row included.
    void setRowHeightTwips(int twips);
    // A row that the window keeps empty is not drawn (its number stays).
    void setRowShown(int row, bool shown);
    // The column as wide as its heading needs (the design's width for a column
    // that is given none).
    void fitColumnToHeading(int column);
    // The last column takes what is left of the grid's width (the whole table
    // shows without sideways scrolling).
    void fillWidthWithLastColumn();
    void setGeometryTwips(int left, int top, int width, int height);

    // Where a cell is drawn, in the grid's coordinates (the fixed row's cells
    // on the header); empty for a cell outside the grid.
    QRect cellRect(int row, int column) const;

    // The grid's picture: headings and every row as shown.
    QImage picture();

    QTableWidget *table() const { return table_; }

    // The design grid's default row height.
    static constexpr int kDefaultRowTwips = 240;

signals:
    void cellClicked(int row, int column);

private:
    QTableWidgetItem *itemAt(int row, int column) const;

    int rows_;
    int columns_;
    int fixedRows_;
    int fixedColumns_;
    QTableWidget *table_;
};

}  // namespace kestiva::ui
