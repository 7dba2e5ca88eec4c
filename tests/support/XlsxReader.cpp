/*
 * Loads an .xlsx workbook into memory for tests in one pass. Every zip part is unpacked and kept
 * by name. The shared strings, the cell formats and the workbook's relations and sheet list are
 * then parsed from those parts, and each sheet's XML fills its rows and column widths. load()
 * drives the whole sequence and resets all state before it starts; readSheet() needs the
 * shared-string list load() built, and both report failure through fail(), which stores the
 * message error() returns. Cells keep their style as an index into formats, and format() turns
 * that index into a format, with a default for indexes outside the list.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QXmlStreamReader>
#include <cmath>

#include <unzip.h>

namespace kestiva::test {

namespace {

// The few built-in number formats a check may meet; the rest by number.
QString builtInFormat(int id) {
    switch (id) {
        case 0:
            return QStringLiteral("General");
        case 1:
            return QStringLiteral("0");
        case 2:
            return QStringLiteral("0.00");
        case 14:
            return QStringLiteral("mm-dd-yy");
        case 22:
            return QStringLiteral("m/d/yy h:mm");
        default:
            // Any other id comes back as its number, e.g. 49 gives "built-in 49", so a check can
            // still compare it.
            return QStringLiteral("built-in %1").arg(id);
    }
}

// The text of an <si> or <is> element, the reader at its start: its <t>
// parts (rich-text runs joined), phonetic hints left out.
QString readStringItem(QXmlStreamReader &xml) {
    QString text;
    // depth starts at 1 for the <si> or <is> the reader stands on. Wrapping elements such as <r>
    // raise it, and their end tags lower it again, so the loop stops at the item's own end tag.
    // For example, <si><r><t>a</t></r><r><t>b</t></r></si> gives "ab".
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t")) {
                // readElementText consumes the </t> too, so that end tag never reaches the depth
                // count.
                text += xml.readElementText();
            } else if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

// A leading slash marks a path from the package root, e.g. "/xl/worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml". Anything else is taken relative to base, e.g.
// "worksheets/sheet1.xml" with "xl/" gives the same part.
QString resolvePart(const QString &base, const QString &target) {
    if (target.startsWith(QLatin1Char('/'))) {
        return target.mid(1);
    }
    return base + target;
}

}  // namespace

bool parseCellReference(const QString &reference, int *row, int *column) {
    int c = 0;
    int r = 0;
    qsizetype i = 0;
    // Letters are read as base-26 digits with A as 1: "C" gives 3 and "AA" gives 1*26+1 = 27.
    // Lower case counts the same after toUpper.
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        c = c * 26 + (reference.at(i).toUpper().unicode() - 'A' + 1);
    }
    // A reference with no letters (i == 0) is rejected, and so is one with only letters (i reaches
    // the end).
    if (i == 0 || i == reference.size()) {
        return false;
    }
    for (; i < reference.size(); ++i) {
        if (!reference.at(i).isDigit()) {
            return false;
        }
        r = r * 10 + reference.at(i).digitValue();
    }
    *row = r;
    *column = c;
    // The outputs are written even when the result is false. For example, "A0" sets row 0 and
    // column 1 but returns false, because rows start at 1.
    return r > 0;
}

const XlsxCell *XlsxSheet::cell(int row, int column) const {
    // Both lookups use constFind on const maps, so they never detach. The returned pointer stays
    // valid only while the sheet's rows are left unchanged.
    const auto r = rows.constFind(row);
    if (r == rows.constEnd()) {
        return nullptr;
    }
    const auto c = r->constFind(column);
    return c == r->constEnd() ? nullptr : &*c;
}

double XlsxSheet::shownWidth(int column) const {
    // A column without a <col> entry gives 0. For example, a stored 10.7109375 times 7 is 74.98,
    // which rounds to 75; 75 less 5 is 70, and 70 over 7 gives 10.
    const auto it = widths.constFind(column);
    if (it == widths.constEnd()) {
        return 0;
    }
    // Stored: whole pixels (7 a digit, 5 of padding) over the digit width.
    return (std::round(*it * 7) - 5) / 7;
}

// Stores the message and returns false, so every failing path in load and readSheet can end with
// return fail(...).
bool XlsxFile::fail(const QString &why) {
    error_ = why;
    return false;
}

QString XlsxFile::error() const {
    return error_;
}

QStringList XlsxFile::entries() const {
    // QMap keys come out sorted by part name, not in the zip's own order.
    return parts_.keys();
}

QByteArray XlsxFile::entry(const QString &name) const {
    // An unknown name gives an empty QByteArray.
    return parts_.value(name);
}

const XlsxSheet *XlsxFile::sheet(const QString &name) const {
    // Linear scan; with two sheets of the same name, the first in workbook order wins.
    for (const XlsxSheet &s : sheets) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

XlsxCellFormat XlsxFile::format(const XlsxCell &cell) const {
    // A negative or too large style index gives the default format: "General" with an empty
    // alignment.
    return cell.style >= 0 && cell.style < formats.size() ? formats.at(cell.style)
                                                          : XlsxCellFormat{};
}

bool XlsxFile::load(const QString &path) {
    // Everything is reset first, so a reused XlsxFile never mixes two files. A failed load keeps
    // whatever was read up to the failure.
    parts_.clear();
    sheets.clear();
    formats.clear();
    error_.clear();

    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (zip == nullptr) {
        return fail(QStringLiteral("%1 is not a zip file").arg(path));
    }
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        unz_file_info info{};
        // One byte is held back from the buffer so the name always ends in a zero.
        char name[1024] = {};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            unzClose(zip);
            return fail(QStringLiteral("a part of %1 cannot be read").arg(path));
        }
        // The buffer is sized from the size the zip directory declares, and the read count is
        // checked against it below.
        QByteArray data(static_cast<qsizetype>(info.uncompressed_size), Qt::Uninitialized);
        const int read = unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
        // Closing checks the part's CRC.
        const int closed = unzCloseCurrentFile(zip);
        // A short read or a failed CRC check closes the archive and rejects the whole load.
        if (read != data.size() || closed != UNZ_OK) {
            unzClose(zip);
            return fail(
                QStringLiteral("the part %1 of %2 is damaged").arg(QString::fromUtf8(name), path));
        }
        // A repeated part name replaces the earlier data.
        parts_.insert(QString::fromUtf8(name), data);
    }
    unzClose(zip);

    // Shared strings, when the file has them.
    QStringList shared;
    {
        // Without the part, the reader gets empty input, the loop ends at once and the list stays
        // empty. A later "s" cell index then finds no string.
        QXmlStreamReader xml(parts_.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("si")) {
                shared << readStringItem(xml);
            }
        }
    }

    // Cell formats: <numFmts> codes and the <cellXfs> entries a cell's s names.
    {
        QMap<int, QString> codes;
        bool inCellXfs = false;
        QXmlStreamReader xml(parts_.value(QStringLiteral("xl/styles.xml")));
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // The end of <cellXfs> is handled before start elements are filtered out. This matters
            // because <cellStyleXfs> also holds <xf> elements: only those inside <cellXfs> may be
            // appended, so that formats lines up with a cell's s index.
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                // The numFmt codes must be collected before the xf entries that name them, so the
                // code relies on <numFmts> coming before <cellXfs> in the part.
                codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                             attributes.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                XlsxCellFormat format;
                // A custom code from <numFmts> wins over the built-in name for the same id.
                format.numberFormat = codes.value(id, builtInFormat(id));
                formats << format;
            } else if (inCellXfs && xml.name() == QLatin1String("alignment") &&
                       !formats.isEmpty()) {
                formats.last().horizontal =
                    attributes.value(QLatin1String("horizontal")).toString();
            }
        }
        if (xml.hasError()) {
            return fail(QStringLiteral("xl/styles.xml: %1").arg(xml.errorString()));
        }
    }

    // The sheets in workbook order, found through the workbook's relations.
    QMap<QString, QString> targets;
    {
        // Maps each relationship Id to its part path, resolved against "xl/". The sheet list below
        // looks its parts up here.
        QXmlStreamReader xml(parts_.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("Relationship")) {
                targets.insert(
                    xml.attributes().value(QLatin1String("Id")).toString(),
                    resolvePart(QStringLiteral("xl/"),
                                xml.attributes().value(QLatin1String("Target")).toString()));
            }
        }
    }
    {
        const QByteArray workbook = parts_.value(QStringLiteral("xl/workbook.xml"));
        // Without the workbook there is no sheet list, so this is the one part whose absence fails
        // the load outright.
        if (workbook.isEmpty()) {
            return fail(QStringLiteral("%1 has no xl/workbook.xml").arg(path));
        }
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("sheet")) {
                XlsxSheet sheet;
                sheet.name = xml.attributes().value(QLatin1String("name")).toString();
                // The sheet's relation attribute is matched by its local name "id", so the lookup
                // does not depend on the prefix the file gives the namespace. With no match, part
                // stays empty and readSheet later fails on it.
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id")) {  // r:id
                        sheet.part = targets.value(a.value().toString());
                    }
                }
                sheets << sheet;
            }
        }
        if (xml.hasError()) {
            return fail(QStringLiteral("xl/workbook.xml: %1").arg(xml.errorString()));
        }
    }
    // Sheets are read only after the shared strings exist; the first sheet that fails stops the
    // load.
    for (XlsxSheet &sheet : sheets) {
        if (!readSheet(sheet, shared)) {
            return false;
        }
    }
    return true;
}

bool XlsxFile::readSheet(XlsxSheet &sheet, const QStringList &sharedStrings) {
    // Covers an empty part path as well as a relation target that names no part in the zip.
    if (!parts_.contains(sheet.part)) {
        return fail(QStringLiteral("sheet %1 has no part %2").arg(sheet.name, sheet.part));
    }
    QXmlStreamReader xml(parts_.value(sheet.part));
    int currentRow = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("col")) {
            const int first = attributes.value(QLatin1String("min")).toInt();
            const int last = attributes.value(QLatin1String("max")).toInt();
            const double width = attributes.value(QLatin1String("width")).toDouble();
            // Fills every column from min to max, e.g. min 2 and max 4 give three entries. The c >
            // 0 test skips the range when min is missing or not a number, because toInt then gives
            // 0.
            for (int c = first; c <= last && c > 0; ++c) {
                sheet.widths.insert(c, width);
            }
        } else if (xml.name() == QLatin1String("row")) {
            currentRow = attributes.value(QLatin1String("r")).toInt();
            // operator[] creates the row's entry even when no cells follow, as the header
            // promises.
            sheet.rows[currentRow];
        } else if (xml.name() == QLatin1String("c")) {
            int row = 0;
            int column = 0;
            // Each cell must carry a reference inside the row just opened. A <c> without r, or a
            // row without r (currentRow 0), fails the load.
            if (!parseCellReference(attributes.value(QLatin1String("r")).toString(), &row,
                                    &column) ||
                row != currentRow) {
                return fail(QStringLiteral("%1: a cell outside its row at line %2")
                                .arg(sheet.part)
                                .arg(xml.lineNumber()));
            }
            XlsxCell cell;
            // Without s the cell gets 0, which is the first <cellXfs> entry.
            cell.style = attributes.value(QLatin1String("s")).toInt();
            const QString type = attributes.value(QLatin1String("t")).toString();
            // readNextStartElement walks the children of this <c> and returns false at its end
            // tag, so the outer loop resumes after the cell.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    const QString value = xml.readElementText();
                    if (type == QLatin1String("s")) {
                        cell.kind = XlsxCell::Kind::Text;
                        // An index outside the shared list gives an empty text rather than a
                        // failure.
                        cell.text = sharedStrings.value(value.toInt());
                    } else if (type == QLatin1String("str")) {
                        cell.kind = XlsxCell::Kind::Text;
                        cell.text = value;
                    } else {
                        bool ok = false;
                        cell.number = value.toDouble(&ok);
                        if (!ok) {
                            return fail(QStringLiteral("%1: cell %2%3 holds \"%4\", not a number")
                                            .arg(sheet.part)
                                            .arg(column)
                                            .arg(row)
                                            .arg(value));
                        }
                        cell.kind = XlsxCell::Kind::Number;
                    }
                } else if (xml.name() == QLatin1String("is")) {
                    cell.kind = XlsxCell::Kind::Text;
                    // The reader stands on <is>, which is what readStringItem expects.
                    cell.text = readStringItem(xml);
                } else {
                    // Children such as <f> are skipped whole. A cell with neither <v> nor <is>
                    // stays Blank but still gets an entry.
                    xml.skipCurrentElement();
                }
            }
            // A second cell with the same reference replaces the first.
            sheet.rows[row].insert(column, cell);
        }
    }
    // A malformed part also ends the while loop, since atEnd turns true on an error, so the check
    // belongs here after it.
    if (xml.hasError()) {
        return fail(QStringLiteral("%1: %2").arg(sheet.part, xml.errorString()));
    }
    return true;
}

}  // namespace kestiva::test
