#pragma once
// A flat OpenDocument spreadsheet (.fods, one XML file) held in memory: its
// sheets by name, their protection key, cell texts by address ("J9"), the
// print range, and a copy saved elsewhere. The certificates fill a template
// with it; the template file itself is only ever read.
//
// Every operation reports through its result; none throws.

#include "platform/OdsTableRuns.h"  // CellAddress

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestiva::platform {

// "J9", "aa100": column letters A to XFD, then a row number 1 to 1048576, no
// "$" and nothing else; anything else gives an invalid address.
CellAddress parseCellAddress(const QString &text);

enum class OdsStatus {
    Ok,
    Unreadable,      // the file cannot be read, or is not well-formed XML
    NotSpreadsheet,  // well-formed, but not a flat OpenDocument spreadsheet
    NoSuchSheet,
    BadAddress,     // not a cell address, or not a range of two
    MergedCell,     // the cell lies inside a merged area (not its first cell)
    WrongPassword,  // see checkPassword
    SaveFailed,
};

struct OdsResult {
    OdsStatus status = OdsStatus::Ok;
    QString message;  // what went wrong, naming the file, sheet or cell; empty when Ok
    // The problem in a few words for a user, without the file's name: "not
    // found", "not a spreadsheet", "no sheet named \"Data\"", "cell C9 is
    // merged"; empty when Ok.
    QString problem;
    bool ok() const { return status == OdsStatus::Ok; }
};

// What a cell holds, as read back.
struct OdsCell {
    QString text;          // its paragraphs joined by "\n"; blanks, tabs and breaks as written
    QString styleName;     // table:style-name; empty when the cell has none
    QString valueType;     // office:value-type ("string", "float", ...); empty for an empty cell
    QString formula;       // table:formula; empty when none
    bool covered = false;  // a covered cell of a merged area
};

class OdsDocument {
public:
    OdsDocument() = default;
    // The DOM would be shared between copies; a document is moved, not copied.
    OdsDocument(const OdsDocument &) = delete;
    OdsDocument &operator=(const OdsDocument &) = delete;
    OdsDocument(OdsDocument &&) = default;
    OdsDocument &operator=(OdsDocument &&) = default;

    // Reads a .fods file; a failed load leaves the document empty.
    OdsResult load(const QString &path);
    // The same from XML in memory; origin names it in messages.
    OdsResult loadXml(const QByteArray &xml, const QString &origin = QString());
    bool isLoaded() const;
    QString filePath() const;  // the file load read; empty after loadXml

    QStringList sheetNames() const;
    bool hasSheet(const QString &sheet) const;

    // Protection: table:protected with the key table:protection-key, the
    // base64 digest of the password by table:protection-key-digest-algorithm:
    // SHA-1 over the password's UTF-16LE bytes (LibreOffice's own form, and
    // the form when no algorithm is named), or SHA-256 over its UTF-8 bytes
    // for "http://www.w3.org/2001/04/xmlenc#sha256". A sheet that is not
    // protected takes any password. An empty password, a protected sheet
    // without a key, another algorithm and a digest that differs all give
    // WrongPassword.
    bool isProtected(const QString &sheet) const;
    OdsResult checkPassword(const QString &sheet, const QString &password) const;
    // Checks the password, then takes the protection off the sheet.
    OdsResult unprotect(const QString &sheet, const QString &password);

    // Makes the cell a text cell holding text, whatever it held before: its
    // value, formula and paragraphs go, its style stays; the text becomes one
    // paragraph, its blanks, tabs and line breaks kept. A character XML cannot
    // carry becomes a blank. An empty text leaves the cell empty (style kept).
    // Repeated rows and cells are split at the cell; rows and cells missing up
    // to it are added. A cell inside a merged area, other than its first
    // cell, is refused (MergedCell) and nothing changes.
    OdsResult setCellText(const QString &sheet, const QString &address, const QString &text);
    // What the cell holds; an empty cell past the sheet's last row or cell.
    // Nothing for a missing sheet or a bad address.
    std::optional<OdsCell> cell(const QString &sheet, const QString &address) const;
    QString cellText(const QString &sheet, const QString &address) const;

    // Sets the sheet's print range (table:print-ranges) to range, "A1:K51".
    OdsResult setPrintRange(const QString &sheet, const QString &range);
    QString printRange(const QString &sheet) const;  // the attribute as stored

    // Removes every other sheet.
    OdsResult keepOnlySheet(const QString &sheet);

    // Writes the document to path, atomically (the file appears whole or not
    // at all). Never onto the file it was loaded from.
    OdsResult saveCopy(const QString &path) const;
    QByteArray toXml() const;

private:
    struct Names {  // qualified names under the file's own prefixes
        QString table, tableName, styleName, formula, isProtected, protectionKey, digestAlgorithm,
            printRanges, validation, valueType, textP, textH, textList, textS, textC, textTab,
            textBreak, textSpan, textA, calcValueType;
        OdsTableNames runs;  // rows and cells
    };
    QDomElement sheetElement(const QString &sheet) const;
    // Makes cell, an element of its own, a text cell holding text, as
    // setCellText describes.
    void writeText(QDomElement cell, const QString &text);
    // One text:p holding text, which XML can carry.
    QDomElement paragraph(const QString &text);
    OdsResult noSheet(const QString &sheet) const;
    QString where() const;

    QDomDocument doc_;
    QDomElement spreadsheet_;
    Names n_;
    QString path_;
    QString origin_;
};

}  // namespace kestiva::platform
