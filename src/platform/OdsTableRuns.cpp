#include "platform/OdsTableRuns.h"

#include <QDomDocument>

#include <algorithm>

namespace kestiva::platform {

namespace {

// How many copies an element stands for: its number-*-repeated attribute,
// 1 when missing or not a count above 1, at most a sheet's rows.
qint64 repeatOf(const QDomElement &e, const QString &attribute) {
    bool ok = false;
    const qint64 n = e.attribute(attribute).toLongLong(&ok);
    return ok && n > 1 ? std::min<qint64>(n, CellAddress::kRows) : 1;
}

// How many rows or columns a cell spans: 1 when missing or not above 1.
int spanOf(const QDomElement &e, const QString &attribute) {
    bool ok = false;
    const int n = e.attribute(attribute).toInt(&ok);
    return ok && n > 1 ? n : 1;
}

// Writes a repeat count, leaving the attribute out for a single copy.
void setRepeat(QDomElement &e, const QString &attribute, qint64 n) {
    if (n > 1) {
        e.setAttribute(attribute, QString::number(n));
    } else {
        e.removeAttribute(attribute);
    }
}

}  // namespace

OdsTableNames OdsTableNames::forPrefixes(const QString &table, const QString &office) {
    auto t = [&table](const char *local) {
        return table + QLatin1Char(':') + QLatin1String(local);
    };
    OdsTableNames n;
    n.row = t("table-row");
    n.rowsRepeated = t("number-rows-repeated");
    n.cell = t("table-cell");
    n.coveredCell = t("covered-table-cell");
    n.columnsRepeated = t("number-columns-repeated");
    n.columnsSpanned = t("number-columns-spanned");
    n.rowsSpanned = t("number-rows-spanned");
    n.rowContainers = {t("table-row-group"), t("table-header-rows"), t("table-rows")};
    n.beforeRows = {t("title"),
                    t("desc"),
                    t("table-source"),
                    office + QLatin1String(":dde-source"),
                    t("scenario"),
                    office + QLatin1String(":forms"),
                    t("shapes"),
                    t("table-column"),
                    t("table-column-group"),
                    t("table-header-columns"),
                    t("table-columns")};
    return n;
}

OdsTableRuns::OdsTableRuns(const QDomElement &table, const OdsTableNames &names)
    : table_(table), n_(names) {
    collectRows(table_);
}

// The rows in order, through row groups and header rows.
void OdsTableRuns::collectRows(const QDomElement &parent) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == n_.row) {
            const qint64 count = repeatOf(e, n_.rowsRepeated);
            rows_.append(Run{e, rowCount_, count});
            rowCount_ += count;
        } else if (n_.rowContainers.contains(e.tagName())) {
            collectRows(e);
        }
    }
}

// The cells and covered cells of a row in order; cellCount gets how many
// cells they stand for.
QList<OdsTableRuns::Run> OdsTableRuns::cellRuns(const QDomElement &row, qint64 *cellCount) const {
    QList<Run> runs;
    qint64 next = 0;
    for (QDomElement e = row.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == n_.cell || e.tagName() == n_.coveredCell) {
            const qint64 count = repeatOf(e, n_.columnsRepeated);
            runs.append(Run{e, next, count});
            next += count;
        }
    }
    if (cellCount != nullptr) {
        *cellCount = next;
    }
    return runs;
}

// The run that holds the copy at index; null past the last run.
const OdsTableRuns::Run *OdsTableRuns::runAt(const QList<Run> &runs, qint64 index) {
    for (const Run &run : runs) {
        if (index >= run.start && index < run.start + run.count) {
            return &run;
        }
    }
    return nullptr;
}

// Cuts the run around the copy at index, so that its element stands for that
// copy alone; the copies before and after become runs of their own.
QDomElement OdsTableRuns::splitRun(const Run &run, qint64 index, const QString &repeated) {
    QDomElement e = run.element;
    QDomNode parent = e.parentNode();
    const qint64 before = index - run.start;
    const qint64 after = run.start + run.count - 1 - index;
    if (before > 0) {
        QDomElement head = e.cloneNode(true).toElement();
        setRepeat(head, repeated, before);
        parent.insertBefore(head, e);
    }
    if (after > 0) {
        QDomElement tail = e.cloneNode(true).toElement();
        setRepeat(tail, repeated, after);
        parent.insertAfter(tail, e);
    }
    e.removeAttribute(repeated);
    return e;
}

QDomElement OdsTableRuns::cellAt(CellAddress a) const {
    const Run *row = runAt(rows_, a.row);
    if (row == nullptr) {
        return {};
    }
    const QList<Run> cells = cellRuns(row->element);
    const Run *cell = runAt(cells, a.column);
    return cell == nullptr ? QDomElement() : cell->element;
}

bool OdsTableRuns::isMerged(CellAddress a) const {
    for (const Run &row : rows_) {
        if (row.start > a.row) {
            break;
        }
        for (const Run &c : cellRuns(row.element)) {
            if (c.start > a.column) {
                break;
            }
            const bool isTarget = row.start <= a.row && a.row < row.start + row.count &&
                                  c.start <= a.column && a.column < c.start + c.count;
            if (isTarget && c.element.tagName() == n_.coveredCell) {
                return true;
            }
            const int rowSpan = spanOf(c.element, n_.rowsSpanned);
            const int columnSpan = spanOf(c.element, n_.columnsSpanned);
            if (c.element.tagName() != n_.cell || (rowSpan == 1 && columnSpan == 1)) {
                continue;
            }
            // Copy (i, j) of the run spans rows row.start + i .. + rowSpan - 1
            // and columns c.start + j .. + columnSpan - 1: the copies whose
            // area holds the cell.
            const qint64 iLow = std::max<qint64>(0, a.row - row.start - rowSpan + 1);
            const qint64 iHigh = std::min<qint64>(row.count - 1, a.row - row.start);
            const qint64 jLow = std::max<qint64>(0, a.column - c.start - columnSpan + 1);
            const qint64 jHigh = std::min<qint64>(c.count - 1, a.column - c.start);
            if (iLow > iHigh || jLow > jHigh) {
                continue;
            }
            const bool onlyItsFirstCell = iLow == iHigh && jLow == jHigh &&
                                          row.start + iLow == a.row && c.start + jLow == a.column;
            if (!onlyItsFirstCell) {
                return true;
            }
        }
    }
    return false;
}

QDomElement OdsTableRuns::splitToCell(CellAddress a) {
    const QDomElement cell = splitCell(splitRow(a.row), a.column);
    // The row runs changed; read them again so the model stays true.
    rows_.clear();
    rowCount_ = 0;
    collectRows(table_);
    return cell;
}

// The row at index as an element of its own: split out of its run, or added
// after the last row.
QDomElement OdsTableRuns::splitRow(qint64 index) {
    if (const Run *run = runAt(rows_, index)) {
        return splitRun(*run, index, n_.rowsRepeated);
    }
    QDomDocument doc = table_.ownerDocument();
    QDomNode parent = table_;
    QDomNode after;
    if (!rows_.isEmpty()) {
        after = rows_.last().element;
        parent = after.parentNode();
    } else {
        for (QDomElement e = table_.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (n_.beforeRows.contains(e.tagName())) {
                after = e;
            }
        }
    }
    auto add = [&](const QDomElement &e) {
        after = after.isNull() ? parent.insertBefore(e, parent.firstChild())
                               : parent.insertAfter(e, after);
    };
    const qint64 missing = index - rowCount_;
    if (missing > 0) {
        QDomElement filler = doc.createElement(n_.row);
        setRepeat(filler, n_.rowsRepeated, missing);
        filler.appendChild(doc.createElement(n_.cell));
        add(filler);
    }
    QDomElement row = doc.createElement(n_.row);
    add(row);
    return row;
}

// The cell at index of row as an element of its own: split out of its run,
// or added after the row's last cell.
QDomElement OdsTableRuns::splitCell(QDomElement row, qint64 index) {
    qint64 cellCount = 0;
    const QList<Run> cells = cellRuns(row, &cellCount);
    if (const Run *run = runAt(cells, index)) {
        return splitRun(*run, index, n_.columnsRepeated);
    }
    QDomDocument doc = table_.ownerDocument();
    QDomNode after = cells.isEmpty() ? QDomNode() : QDomNode(cells.last().element);
    auto add = [&](const QDomElement &e) {
        after = after.isNull() ? row.appendChild(e) : row.insertAfter(e, after);
    };
    const qint64 missing = index - cellCount;
    if (missing > 0) {
        QDomElement filler = doc.createElement(n_.cell);
        setRepeat(filler, n_.columnsRepeated, missing);
        add(filler);
    }
    QDomElement cell = doc.createElement(n_.cell);
    add(cell);
    return cell;
}

}  // namespace kestiva::platform
