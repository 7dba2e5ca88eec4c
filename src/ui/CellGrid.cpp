/*
 * Wraps a QTableWidget so that callers address cells in one numbering. In that numbering the
 * optional fixed row is the table's horizontal header, and every other row is a table row shifted
 * down by fixedRows. itemAt does the translation for setText and text, creating body items when
 * first needed; cellRect and the two click connections translate the other way, back into the
 * grid's numbering. Sizes go through the twips helpers. GridTable overrides scrollTo so that a
 * cell already partly in view does not move the view sideways.
 */
#include "ui/CellGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/TextFit.h"
#include "ui/TopLevelWindow.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"

namespace kestiva::ui {

namespace {

// The table of a grid: a cell brought into view (a click, a new current
// cell) scrolls sideways only when no part of it shows.
class GridTable : public QTableWidget {
public:
    GridTable(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent) {}

    // Lets the base class work out its scroll, then takes back only the sideways part, re-applying
    // it only when the cell would otherwise be wholly out of view. Vertical scrolling from the
    // base class stays as it is.
    void scrollTo(const QModelIndex &index, ScrollHint hint) override {
        QScrollBar *sideways = horizontalScrollBar();
        const int before = sideways->value();
        QTableWidget::scrollTo(index, hint);
        const int scrolled = sideways->value();
        sideways->setValue(before);
        // visualRect is measured with the old sideways position restored, so it tells whether the
        // cell shows without any sideways scroll.
        if (!viewport()->rect().intersects(visualRect(index))) {
            sideways->setValue(scrolled);
        }
    }
};

}  // namespace

CellGrid::CellGrid(int rows, int columns, int fixedRows, int fixedColumns, QWidget *parent)
    : QWidget(parent),
      rows_(qMax(0, rows)),
      columns_(qMax(0, columns)),
      fixedRows_(qBound(0, fixedRows, qMin(1, rows_))),
      fixedColumns_(qBound(0, fixedColumns, columns_)),
      table_(new GridTable(rows_ - fixedRows_, columns_, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);

    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setWordWrap(false);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setMinimumSectionSize(1);
    QHeaderView *header = table_->horizontalHeader();
    header->setVisible(fixedRows_ > 0);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Every column gets a header item, so itemAt can return one for the fixed row without creating
    // it.
    for (int c = 0; c < columns_; ++c) {
        table_->setHorizontalHeaderItem(c, new QTableWidgetItem);
    }

    // The fixed columns: cells drawn like headings, never selected.
    const QBrush fixedBackground = palette().brush(QPalette::Button);
    for (int r = 0; r < table_->rowCount(); ++r) {
        for (int c = 0; c < fixedColumns_; ++c) {
            auto *item = new QTableWidgetItem;
            // The only flag is enabled, not selectable, so these cells can never become the
            // selection.
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(fixedBackground);
            table_->setItem(r, c, item);
        }
    }

    // Gives the rows just created, and the header, the default height.
    setRowHeightTwips(kDefaultRowTwips);

    connectUserAction(header, &QHeaderView::sectionClicked, this,
                      [this](int column) { emit cellClicked(0, column); });
    connectUserAction(table_, &QTableWidget::cellClicked, this,
                      [this](int row, int column) { emit cellClicked(row + fixedRows_, column); });
}

QTableWidgetItem *CellGrid::itemAt(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
        return nullptr;
    }
    if (row < fixedRows_) {
        return table_->horizontalHeaderItem(column);
    }
    // Body cells that were never set have no item, so one is made here and callers can write into
    // any cell. The method is const, but it still adds items to the table through the pointer.
    QTableWidgetItem *item = table_->item(row - fixedRows_, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        table_->setItem(row - fixedRows_, column, item);
    }
    return item;
}

// A cell outside the grid gives itemAt a null, so the text is silently dropped.
void CellGrid::setText(int row, int column, const QString &text) {
    if (QTableWidgetItem *item = itemAt(row, column)) {
        item->setText(text);
    }
}

void CellGrid::addColumnTexts(int column, const QStringList &texts) {
    addGridTexts(table_, column, texts);
}

QString CellGrid::text(int row, int column) const {
    const QTableWidgetItem *item = itemAt(row, column);
    return item != nullptr ? item->text() : QString();
}

void CellGrid::setColumnWidthTwips(int column, int twips) {
    table_->setColumnWidth(column, pixelsFromTwips(twips));
}

int CellGrid::columnWidthTwips(int column) const {
    return twipsFromPixels(table_->columnWidth(column));
}

void CellGrid::setRowHeightTwips(int twips) {
    const int pixels = pixelsFromTwips(twips);
    table_->verticalHeader()->setDefaultSectionSize(pixels);
    // Sets both the default for rows added later and each existing row.
    for (int r = 0; r < table_->rowCount(); ++r) {
        table_->setRowHeight(r, pixels);
    }
    // The header, which is the fixed row, gets the same height as the body rows.
    table_->horizontalHeader()->setFixedHeight(pixels);
}

void CellGrid::setRowShown(int row, bool shown) {
    // The fixed row cannot be hidden this way, and rows outside the grid are ignored.
    if (row >= fixedRows_ && row < rows_) {
        table_->setRowHidden(row - fixedRows_, !shown);
    }
}

void CellGrid::fitColumnToHeading(int column) {
    QHeaderView *header = table_->horizontalHeader();
    // The header's size hint is measured from the heading's text, so the column becomes as wide as
    // its heading.
    header->resizeSection(column, header->sectionSizeHint(column));
}

void CellGrid::fillWidthWithLastColumn() {
    table_->horizontalHeader()->setStretchLastSection(true);
}

void CellGrid::setGeometryTwips(int left, int top, int width, int height) {
    setTwipsGeometry(this, left, top, width, height);
}

QRect CellGrid::cellRect(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
        return QRect();
    }
    if (row < fixedRows_) {
        const QHeaderView *header = table_->horizontalHeader();
        const QRect onHeader(header->sectionViewportPosition(column), 0,
                             header->sectionSize(column), header->height());
        // sectionViewportPosition already allows for sideways scrolling; the header-relative
        // rectangle is then mapped into the grid's coordinates.
        return QRect(header->mapTo(this, onHeader.topLeft()), onHeader.size());
    }
    const QRect onViewport = table_->visualRect(table_->model()->index(row - fixedRows_, column));
    // visualRect is in viewport coordinates, so its corner is mapped through the viewport into the
    // grid's coordinates.
    return QRect(table_->viewport()->mapTo(this, onViewport.topLeft()), onViewport.size());
}

QImage CellGrid::picture() {
    // grab renders the widget as it is shown now, scroll position included.
    return grab().toImage();
}

}  // namespace kestiva::ui
