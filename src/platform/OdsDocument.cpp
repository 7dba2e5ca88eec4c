/*
 * Reads a flat OpenDocument spreadsheet (one XML file) into a DOM, edits it in place and writes
 * the result to a different file. loadXml resets the object, builds the DOM with its own
 * stream-based builder, finds the prefixes the root element binds to the OpenDocument namespaces,
 * and fills n_ with the prefixed names. Every later lookup goes through n_ and spreadsheet_, so
 * nothing finds a sheet before a load has succeeded. Cell reads and writes go through OdsTableRuns
 * with the names in n_.runs. Failures come back as an OdsResult that carries a status, a full
 * message and a short problem text.
 */
#include "platform/OdsDocument.h"

#include <QCryptographicHash>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace kestiva::platform {

namespace {

// Compared with the values of the root's xmlns attributes to learn which prefix the file uses for
// each namespace.
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kCalcExtNs =
    QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");
// The two digest algorithm values checkPassword accepts; a missing algorithm attribute counts as
// SHA-1.
const QString kSha1 = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");
const QString kSha256 = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
// Any sheet attribute whose name ends in this marks a key that is a digest of a digest:
// checkPassword refuses the sheet, and unprotect removes these attributes.
const QString kAlgorithm2Suffix = QStringLiteral(":protection-key-digest-algorithm-2");

// Zero-based column to letters in bijective base 26: column 0 gives "A", column 26 gives c = 27,
// which prepends "A" and then "A" again for "AA", and column 701 gives "ZZ".
QString columnName(int column) {
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) {
        name.prepend(QChar('A' + (c - 1) % 26));
    }
    return name;
}

// Zero-based cell to the A1 form, for example column 2, row 9 gives "C10".
QString addressName(CellAddress a) {
    return columnName(a.column) + QString::number(a.row + 1);
}

// Whether a code point may stand in an XML 1.0 document.
bool xmlAllowed(char32_t u) {
    // The Char production of XML 1.0, with C0 controls other than tab, line feed and carriage
    // return excluded.
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
           (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
}

// The text with every character XML cannot carry (control characters, lone
// surrogates, U+FFFE and U+FFFF) replaced by a blank.
QString xmlSafe(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A well-formed surrogate pair is copied whole; a lone surrogate becomes a blank, so the
        // output keeps the input's length.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || !xmlAllowed(c.unicode())) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

bool isBreakOrBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// The password as UTF-16 code units, low byte first, which is the input to the SHA-1 key digest.
QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Sizes are compared first; after that every byte is compared, with no early exit at the first
// difference.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// An apostrophe inside the name is doubled, so O'Brien becomes 'O''Brien'.
QString quotedSheet(const QString &sheet) {
    QString name = sheet;
    name.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

OdsResult fail(OdsStatus status, const QString &message, const QString &problem) {
    return OdsResult{status, message, problem};
}

// Builds the DOM from the XML as written: names with their prefixes (no
// namespace processing), and every text kept, blanks-only ones too (a blank
// between two spans of a paragraph is text; QDomDocument's own parser drops it).
bool parseXml(const QByteArray &xml, QDomDocument &doc, QString &error) {
    QXmlStreamReader reader(xml);
    // With namespace processing off, qualifiedName() is the name as written in the file, prefix
    // included, which is what the names in n_ are built from.
    reader.setNamespaceProcessing(false);
    // The declaration first (this also gives the empty document its node).
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // parent is the element currently open: a start tag descends into the new element and an end
    // tag climbs back to its parent.
    QDomNode parent = doc;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                QDomElement e = doc.createElement(reader.qualifiedName().toString());
                for (const QXmlStreamAttribute &a : reader.attributes()) {
                    e.setAttribute(a.qualifiedName().toString(), a.value().toString());
                }
                parent = parent.appendChild(e);
                break;
            }
            case QXmlStreamReader::EndElement:
                parent = parent.parentNode();
                break;
            case QXmlStreamReader::Characters:
                if (reader.isCDATA()) {
                    parent.appendChild(doc.createCDATASection(reader.text().toString()));
                } else if (parent != doc) {
                    parent.appendChild(doc.createTextNode(reader.text().toString()));
                }
                break;
            case QXmlStreamReader::Comment:
                parent.appendChild(doc.createComment(reader.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                parent.appendChild(
                    doc.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                    reader.processingInstructionData().toString()));
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) {
        // The position and reason of the first parse error go into the message that loadXml
        // reports.
        error = QStringLiteral("line %1, column %2: %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString());
        return false;
    }
    return true;
}

}  // namespace

// Reads an A1-style address: one to three ASCII letters in either case, then a row number with no
// leading zero and nothing after it. "ab12" gives column 1 * 26 + 2 = 28 and row 12, which become
// the zero-based {27, 11}; "B07", "$A$1" and "A1B" all return the default address.
CellAddress parseCellAddress(const QString &text) {
    qsizetype i = 0;
    int column = 0;
    // The loop stops after three letters, so "AAAA1" leaves "A1" as the digits and is refused
    // there.
    while (i < text.size() && i < 3 && text.at(i).isLetter() && text.at(i).unicode() < 128) {
        column = column * 26 + (text.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // column is still one-based here, which is why it is compared with kColumns before the shift
    // to zero-based.
    if (i == 0 || column > CellAddress::kColumns) {
        return {};
    }
    const QStringView digits = QStringView(text).mid(i);
    if (digits.isEmpty() || digits.front() == QLatin1Char('0')) {
        return {};
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return {};
        }
    }
    bool ok = false;
    const int row = digits.toInt(&ok);
    // toInt fails on a number too large for an int, so very long digit strings are refused here as
    // well.
    if (!ok || row > CellAddress::kRows) {
        return {};
    }
    return CellAddress{column - 1, row - 1};
}

// ---- Loading -------------------------------------------------------------------

OdsResult OdsDocument::load(const QString &path) {
    // On an open failure the object is reset to an unloaded document; the short problem text tells
    // a file that is not there from one that cannot be opened.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = OdsDocument();
        return fail(OdsStatus::Unreadable,
                    QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()),
                    QFileInfo::exists(path) ? QStringLiteral("cannot be read")
                                            : QStringLiteral("not found"));
    }
    const QByteArray xml = file.readAll();
    OdsResult result = loadXml(xml, path);
    // path_ is set only on success; saveCopy uses it to refuse writing over the file the document
    // came from.
    if (result.ok()) {
        path_ = path;
    }
    return result;
}

OdsResult OdsDocument::loadXml(const QByteArray &xml, const QString &origin) {
    *this = OdsDocument();
    const QString name = origin.isEmpty() ? QStringLiteral("the document") : origin;
    // Prefixes are kept as written, so a saved copy reads like the original;
    // the names below are built from the prefixes the file binds to the
    // OpenDocument namespaces on its root element (where every producer puts them).
    QDomDocument doc;
    QString error;
    if (!parseXml(xml, doc, error)) {
        return fail(OdsStatus::Unreadable,
                    QStringLiteral("%1 is not well-formed XML (%2)").arg(name, error),
                    QStringLiteral("not a spreadsheet"));
    }
    const QDomElement root = doc.documentElement();
    QString office;
    QString table;
    QString text;
    QString calcext;
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        if (!a.name().startsWith(QLatin1String("xmlns:"))) {
            continue;
        }
        // The prefix is what follows "xmlns:"; a plain "xmlns" default declaration is skipped, so
        // a file that uses only a default namespace fails the check below.
        const QString prefix = a.name().mid(6);
        if (a.value() == kOfficeNs) {
            office = prefix;
        } else if (a.value() == kTableNs) {
            table = prefix;
        } else if (a.value() == kTextNs) {
            text = prefix;
        } else if (a.value() == kCalcExtNs) {
            calcext = prefix;
        }
    }
    // body must be a direct child of the root and spreadsheet a direct child of body; neither is
    // searched for deeper.
    const QDomElement spreadsheet = root.firstChildElement(office + QLatin1String(":body"))
                                        .firstChildElement(office + QLatin1String(":spreadsheet"));
    // The calcext prefix is optional; office, table and text must all be bound, and the root must
    // be office:document.
    if (office.isEmpty() || table.isEmpty() || text.isEmpty() ||
        root.tagName() != office + QLatin1String(":document") || spreadsheet.isNull()) {
        return fail(OdsStatus::NotSpreadsheet,
                    QStringLiteral("%1 is not a flat OpenDocument spreadsheet").arg(name),
                    QStringLiteral("not a spreadsheet"));
    }

    auto t = [&table](const char *local) {
        return table + QLatin1Char(':') + QLatin1String(local);
    };
    auto x = [&text](const char *local) { return text + QLatin1Char(':') + QLatin1String(local); };
    Names &n = n_;
    n.table = t("table");
    n.tableName = t("name");
    n.styleName = t("style-name");
    n.formula = t("formula");
    n.isProtected = t("protected");
    n.protectionKey = t("protection-key");
    n.digestAlgorithm = t("protection-key-digest-algorithm");
    n.printRanges = t("print-ranges");
    n.validation = t("content-validation-name");
    n.valueType = office + QLatin1String(":value-type");
    // Left empty when the file binds no calcext prefix; writeText then sets only the office value
    // type.
    n.calcValueType = calcext.isEmpty() ? QString() : calcext + QLatin1String(":value-type");
    n.textP = x("p");
    n.textH = x("h");
    n.textList = x("list");
    n.textS = x("s");
    n.textC = x("c");
    n.textTab = x("tab");
    n.textBreak = x("line-break");
    n.textSpan = x("span");
    n.textA = x("a");
    // The row, cell and span names that OdsTableRuns needs, built from the same prefixes.
    n.runs = OdsTableNames::forPrefixes(table, office);

    // QDom objects are handles to shared nodes, so spreadsheet_ stays a node of the tree held in
    // doc_, and edits through it change doc_.
    doc_ = doc;
    spreadsheet_ = spreadsheet;
    origin_ = name;
    return {};
}

bool OdsDocument::isLoaded() const {
    return !spreadsheet_.isNull();
}

QString OdsDocument::filePath() const {
    return path_;
}

QString OdsDocument::where() const {
    return origin_.isEmpty() ? QStringLiteral("the document") : origin_;
}

// ---- Sheets --------------------------------------------------------------------

QDomElement OdsDocument::sheetElement(const QString &sheet) const {
    // The first table with that name wins; a later table with the same name is never found.
    for (QDomElement e = spreadsheet_.firstChildElement(n_.table); !e.isNull();
         e = e.nextSiblingElement(n_.table)) {
        if (e.attribute(n_.tableName) == sheet) {
            return e;
        }
    }
    return {};
}

OdsResult OdsDocument::noSheet(const QString &sheet) const {
    return fail(OdsStatus::NoSuchSheet,
                QStringLiteral("%1 has no sheet \"%2\"").arg(where(), sheet),
                QStringLiteral("no sheet named \"%1\"").arg(sheet));
}

QStringList OdsDocument::sheetNames() const {
    QStringList names;
    for (QDomElement e = spreadsheet_.firstChildElement(n_.table); !e.isNull();
         e = e.nextSiblingElement(n_.table)) {
        names << e.attribute(n_.tableName);
    }
    return names;
}

bool OdsDocument::hasSheet(const QString &sheet) const {
    return !sheetElement(sheet).isNull();
}

// Tables are collected first and removed afterwards, because removing one mid-walk would end
// nextSiblingElement at the removed node; children of the spreadsheet that are not tables stay.
OdsResult OdsDocument::keepOnlySheet(const QString &sheet) {
    const QDomElement keep = sheetElement(sheet);
    if (keep.isNull()) {
        return noSheet(sheet);
    }
    QList<QDomElement> others;
    for (QDomElement e = spreadsheet_.firstChildElement(n_.table); !e.isNull();
         e = e.nextSiblingElement(n_.table)) {
        if (e != keep) {
            others << e;
        }
    }
    for (QDomElement &e : others) {
        spreadsheet_.removeChild(e);
    }
    return {};
}

// ---- Protection ----------------------------------------------------------------

bool OdsDocument::isProtected(const QString &sheet) const {
    // An unknown sheet gives a null element with no attributes, so it reads as not protected.
    return sheetElement(sheet).attribute(n_.isProtected) == QLatin1String("true");
}

OdsResult OdsDocument::checkPassword(const QString &sheet, const QString &password) const {
    const QDomElement e = sheetElement(sheet);
    if (e.isNull()) {
        return noSheet(sheet);
    }
    // A sheet that is not protected passes with any password, the empty one included.
    if (e.attribute(n_.isProtected) != QLatin1String("true")) {
        return {};
    }
    auto refused = [&](const QString &why) {
        return fail(OdsStatus::WrongPassword,
                    QStringLiteral("sheet \"%1\" of %2: %3").arg(sheet, where(), why),
                    QStringLiteral("sheet \"%1\" is protected: %2").arg(sheet, why));
    };
    if (password.isEmpty()) {
        return refused(QStringLiteral("no password given"));
    }
    const QString key = e.attribute(n_.protectionKey);
    if (key.isEmpty()) {
        return refused(QStringLiteral("the sheet's protection has no key"));
    }
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        if (attributes.item(i).nodeName().endsWith(kAlgorithm2Suffix)) {
            return refused(QStringLiteral("the key is a digest of another digest"));
        }
    }
    const QString algorithm = e.attribute(n_.digestAlgorithm);
    QByteArray digest;
    // No algorithm attribute or the SHA-1 value means SHA-1 over the UTF-16LE password; SHA-256 is
    // taken over the UTF-8 password instead.
    if (algorithm.isEmpty() || algorithm == kSha1) {
        digest = QCryptographicHash::hash(utf16le(password), QCryptographicHash::Sha1);
    } else if (algorithm == kSha256) {
        digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
    } else {
        return refused(QStringLiteral("unknown key digest \"%1\"").arg(algorithm));
    }
    // The key is decoded strictly: a key that is not valid base64 is refused with the same message
    // as a wrong password.
    const auto decoded =
        QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !sameBytes(*decoded, digest)) {
        return refused(QStringLiteral("the password does not match the key"));
    }
    return {};
}

OdsResult OdsDocument::unprotect(const QString &sheet, const QString &password) {
    OdsResult result = checkPassword(sheet, password);
    if (!result.ok()) {
        return result;
    }
    QDomElement e = sheetElement(sheet);
    // Runs only after checkPassword succeeded; it removes the protected flag, the key, the
    // algorithm and any algorithm-2 attribute.
    QStringList remove = {n_.isProtected, n_.protectionKey, n_.digestAlgorithm};
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        if (attributes.item(i).nodeName().endsWith(kAlgorithm2Suffix)) {
            remove << attributes.item(i).nodeName();
        }
    }
    for (const QString &name : remove) {
        e.removeAttribute(name);
    }
    return {};
}

// ---- Cells ---------------------------------------------------------------------

std::optional<OdsCell> OdsDocument::cell(const QString &sheet, const QString &address) const {
    // nullopt means an unknown sheet or an address that does not parse; a cell beyond the sheet's
    // data comes back as an empty OdsCell.
    const QDomElement table = sheetElement(sheet);
    const CellAddress a = parseCellAddress(address);
    if (table.isNull() || !a.isValid()) {
        return std::nullopt;
    }
    OdsCell result;
    const QDomElement e = OdsTableRuns(table, n_.runs).cellAt(a);
    if (e.isNull()) {
        return result;  // past the sheet's last row or its row's last cell: empty
    }
    // A cell covered by a merge still reports its own attributes and text, together with the
    // covered flag.
    result.covered = e.tagName() == n_.runs.coveredCell;
    result.styleName = e.attribute(n_.styleName);
    result.valueType = e.attribute(n_.valueType);
    result.formula = e.attribute(n_.formula);

    // Character data by the OpenDocument white-space rule: tabs and line ends
    // count as blanks, a run of blanks as one, a blank that opens the
    // paragraph as none; text:s, text:tab and text:line-break are kept as such.
    QStringList paragraphs;
    for (QDomElement p = e.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        if (p.tagName() != n_.textP && p.tagName() != n_.textH) {
            continue;
        }
        QString text;
        // Starting as if after a blank drops the blanks that open a paragraph: "  a \n b" gives "a
        // b".
        bool afterBlank = true;
        std::function<void(const QDomNode &)> walk = [&](const QDomNode &parent) {
            for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
                if (node.isText()) {
                    for (const QChar c : node.toText().data()) {
                        if (isBreakOrBlank(c)) {
                            if (!afterBlank) {
                                text += QLatin1Char(' ');
                            }
                            afterBlank = true;
                        } else {
                            text += c;
                            afterBlank = false;
                        }
                    }
                    continue;
                }
                const QDomElement child = node.toElement();
                if (child.isNull()) {
                    continue;
                }
                const QString tag = child.tagName();
                if (tag == n_.textS) {
                    bool ok = false;
                    const int count = child.attribute(n_.textC).toInt(&ok);
                    // text:c gives the count of blanks; a missing, invalid or 1-or-less count
                    // gives one blank, and counts are capped at 65536.
                    text += QString(ok && count > 1 ? std::min(count, 65536) : 1, QLatin1Char(' '));
                    afterBlank = false;
                } else if (tag == n_.textTab) {
                    text += QLatin1Char('\t');
                    afterBlank = false;
                } else if (tag == n_.textBreak) {
                    text += QLatin1Char('\n');
                    afterBlank = false;
                } else if (tag == n_.textSpan || tag == n_.textA) {
                    walk(child);
                }
            }
        };
        walk(p);
        paragraphs << text;
    }
    // Each text:p or text:h becomes one line; several paragraphs are joined with line feeds.
    result.text = paragraphs.join(QLatin1Char('\n'));
    return result;
}

QString OdsDocument::cellText(const QString &sheet, const QString &address) const {
    const std::optional<OdsCell> c = cell(sheet, address);
    // An empty string comes back alike for an empty cell, an unknown sheet and a bad address.
    return c ? c->text : QString();
}

OdsResult OdsDocument::setCellText(const QString &sheet, const QString &address,
                                   const QString &text) {
    QDomElement table = sheetElement(sheet);
    if (table.isNull()) {
        return noSheet(sheet);
    }
    const CellAddress a = parseCellAddress(address);
    if (!a.isValid()) {
        const QString why = QStringLiteral("\"%1\" is not a cell address").arg(address);
        return fail(OdsStatus::BadAddress, why, why);
    }

    // Refused before anything changes: a cell inside a merged area, other
    // than the area's first cell.
    OdsTableRuns runs(table, n_.runs);
    // Checked before splitToCell, so a refused write leaves the sheet unchanged.
    if (runs.isMerged(a)) {
        const QString name = addressName(a);
        return fail(OdsStatus::MergedCell,
                    QStringLiteral("cell %1 of sheet \"%2\" in %3 lies inside a merged area")
                        .arg(name, sheet, where()),
                    QStringLiteral("cell %1 is merged").arg(name));
    }
    // The cell as an element of its own (rows and cells added up to it where
    // the sheet ends before it), then its new content.
    writeText(runs.splitToCell(a), text);
    return {};
}

void OdsDocument::writeText(QDomElement target, const QString &text) {
    // A text cell: the style, spans and validation stay; value, formula and
    // paragraphs go (notes and drawings anchored to the cell stay).
    const QStringList kept = {n_.styleName, n_.runs.columnsSpanned, n_.runs.rowsSpanned,
                              n_.validation};
    // Names are collected first and removed in a second pass, so the removals do not shift the
    // attribute map being walked.
    QStringList dropAttributes;
    const QDomNamedNodeMap attributes = target.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString attribute = attributes.item(i).nodeName();
        if (!kept.contains(attribute)) {
            dropAttributes << attribute;
        }
    }
    for (const QString &attribute : dropAttributes) {
        target.removeAttribute(attribute);
    }
    QList<QDomNode> dropNodes;
    for (QDomNode node = target.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // A node that is not an element gives a null element with an empty tag name, so comments
        // and other nodes stay unless they are text or CDATA.
        const QString tag = node.toElement().tagName();
        if (node.isText() || node.isCDATASection() || tag == n_.textP || tag == n_.textH ||
            tag == n_.textList) {
            dropNodes << node;
        }
    }
    for (QDomNode &node : dropNodes) {
        target.removeChild(node);
    }
    const QString clean = xmlSafe(text);
    // xmlSafe keeps the length, so only empty input arrives here empty: the cell is left with no
    // value type and no paragraph.
    if (clean.isEmpty()) {
        return;
    }
    target.setAttribute(n_.valueType, QStringLiteral("string"));
    if (!n_.calcValueType.isEmpty()) {
        target.setAttribute(n_.calcValueType, QStringLiteral("string"));
    }
    target.appendChild(paragraph(clean));
}

QDomElement OdsDocument::paragraph(const QString &clean) {
    // Blanks that the white-space rule would fold (more than one, or one at
    // either end or beside a tab or break) go as text:s.
    QDomElement p = doc_.createElement(n_.textP);
    QString plain;
    auto flush = [&] {
        if (!plain.isEmpty()) {
            p.appendChild(doc_.createTextNode(plain));
            plain.clear();
        }
    };
    auto element = [&](const QString &tag, int count = 1) {
        flush();
        QDomElement e = doc_.createElement(tag);
        if (count > 1) {
            e.setAttribute(n_.textC, QString::number(count));
        }
        p.appendChild(e);
    };
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR LF pair makes a single line break; a lone CR or LF makes one too.
            if (c == QLatin1Char('\r') && i + 1 < clean.size() && clean.at(i + 1) == '\n') {
                ++i;
            }
            element(n_.textBreak);
        } else if (c == QLatin1Char('\t')) {
            element(n_.textTab);
        } else if (c == QLatin1Char(' ')) {
            qsizetype end = i;
            while (end < clean.size() && clean.at(end) == QLatin1Char(' ')) {
                ++end;
            }
            const int count = static_cast<int>(end - i);
            // A run of blanks counts as between only when non-blank text lies on both sides; then
            // its first blank stays plain text and only the rest become text:s.
            const bool between = i > 0 && !isBreakOrBlank(clean.at(i - 1)) && end < clean.size() &&
                                 !isBreakOrBlank(clean.at(end));
            if (between) {
                plain += QLatin1Char(' ');
                if (count > 1) {
                    element(n_.textS, count - 1);
                }
            } else {
                element(n_.textS, count);
            }
            // i moves to the run's last blank, and the loop's increment then steps past it.
            i = end - 1;
        } else {
            plain += c;
        }
    }
    flush();
    return p;
}

// ---- Print range and saving ----------------------------------------------------

OdsResult OdsDocument::setPrintRange(const QString &sheet, const QString &range) {
    QDomElement table = sheetElement(sheet);
    if (table.isNull()) {
        return noSheet(sheet);
    }
    // The range needs exactly one colon with a valid address on each side, and its last cell may
    // not lie left of or above its first.
    const QStringList ends = range.split(QLatin1Char(':'));
    const CellAddress first = ends.size() == 2 ? parseCellAddress(ends[0]) : CellAddress{};
    const CellAddress last = ends.size() == 2 ? parseCellAddress(ends[1]) : CellAddress{};
    if (!first.isValid() || !last.isValid() || last.column < first.column || last.row < first.row) {
        const QString why = QStringLiteral("\"%1\" is not a range").arg(range);
        return fail(OdsStatus::BadAddress, why, why);
    }
    const QString quoted = quotedSheet(sheet);
    // Sheet "Data" with A1:C10 stores 'Data'.A1:'Data'.C10; the addresses are rebuilt, so "a1" is
    // stored as "A1".
    table.setAttribute(n_.printRanges, quoted + QLatin1Char('.') + addressName(first) +
                                           QLatin1Char(':') + quoted + QLatin1Char('.') +
                                           addressName(last));
    return {};
}

QString OdsDocument::printRange(const QString &sheet) const {
    // Empty for an unknown sheet and for a sheet without a print range.
    return sheetElement(sheet).attribute(n_.printRanges);
}

QByteArray OdsDocument::toXml() const {
    // No indentation: white space added inside a paragraph would become text.
    return doc_.toByteArray(-1);
}

OdsResult OdsDocument::saveCopy(const QString &path) const {
    if (!isLoaded()) {
        return fail(OdsStatus::SaveFailed, QStringLiteral("no document to save"),
                    QStringLiteral("nothing to save"));
    }
    // Applies only to a document loaded from a file; canonical paths are compared only when the
    // target exists, which catches links and other spellings of the same path.
    if (!path_.isEmpty()) {
        const QFileInfo source(path_);
        const QFileInfo target(path);
        const bool same =
            source.absoluteFilePath() == target.absoluteFilePath() ||
            (target.exists() && source.canonicalFilePath() == target.canonicalFilePath());
        if (same) {
            return fail(OdsStatus::SaveFailed,
                        QStringLiteral("%1 is the file the document was read from").arg(path),
                        QStringLiteral("the file it was read from"));
        }
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(OdsStatus::SaveFailed,
                    QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()),
                    QStringLiteral("cannot be written"));
    }
    const QByteArray xml = toXml();
    // A short write or a failed commit counts as a failure, and the target is not replaced.
    if (file.write(xml) != xml.size() || !file.commit()) {
        return fail(OdsStatus::SaveFailed,
                    QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()),
                    QStringLiteral("cannot be written"));
    }
    return {};
}

}  // namespace kestiva::platform
