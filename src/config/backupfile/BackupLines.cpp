/*
 * Reads a backup file's lines, decides which may be replayed, and builds the requests and message
 * texts that the backup operations use. LineReader pulls one line or piece at a time and records
 * its line end. checkReplayLine then requires that end to be CR LF and the text to have the
 * read-reply form. A passing line yields its parameter, its value column and the set and read-back
 * requests. lineFaultText and readFaultText turn every other outcome into a message naming the
 * line.
 */
#include "config/backupfile/BackupLines.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>

#include "link/Protocol.h"

namespace kestiva::backupfile {

namespace {

// Only 0x20 to 0x7E pass, so a tab, a stray CR or any Latin-1 byte above 0x7E makes the line
// Malformed.
bool printable(const QString &text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

// The read-reply form "R", blank, 1-3 digits up to 300, blank, printable
// ASCII. On success *param and *secondBlank (0-based) are set.
bool readReplyForm(const QString &text, int *param, qsizetype *secondBlank) {
    if (text.size() < 2 || text[0] != u'R' || text[1] != u' ' || !printable(text)) {
        return false;
    }
    qsizetype i = 2;
    // Digits are counted before parsing, so a four-digit number such as "R 0022 1" is refused.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
    }
    const qsizetype digits = i - 2;
    if (digits < 1 || digits > 3 || i >= text.size() || text[i] != u' ') {
        return false;
    }
    const int number = text.mid(2, digits).toInt();
    if (number > link::kMaxParamNumber) {
        return false;
    }
    *param = number;
    *secondBlank = i;
    return true;
}

}  // namespace

bool LineReader::next(FileLine *line) {
    if (failed_ || device_.atEnd()) {
        return false;
    }
    constexpr qsizetype kPiece = kMaxLineBytes + 2;  // the line and CR LF
    QByteArray bytes = device_.readLine(kPiece + 1);
    // None remains only for a final piece that has no LF, is shorter than kPiece and ends the
    // file.
    FileLine::End end = FileLine::End::None;
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
        end = FileLine::End::LfOnly;
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
            end = FileLine::End::CrLf;
        }
    } else if (bytes.size() == kPiece) {
        end = FileLine::End::Cut;
    } else if (bytes.isEmpty() || !device_.atEnd()) {
        // Nothing, or part of a line, and the file goes on: the device failed.
        failed_ = true;
        error_ = deviceError(device_, QStringLiteral("the file ends before its size"));
        return false;
    }
    line->text = QString::fromLatin1(bytes);
    line->end = end;
    return true;
}

QString deviceError(const QIODevice &device, const QString &otherwise) {
    const QString error = device.errorString();
    // QIODevice reports "Unknown error" when no reason was set, so that text counts as no reason,
    // as does an empty one.
    if (error.isEmpty() || error == QLatin1String("Unknown error")) {
        return otherwise;
    }
    return error;
}

QList<FileLine> readLines(const QByteArray &bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer);
    QList<FileLine> lines;
    FileLine line;
    while (reader.next(&line)) {
        lines.append(line);
    }
    return lines;
}

QByteArray lineBytes(const QString &reply) {
    return reply.toLatin1() + "\r\n";
}

ReplayLine checkReplayLine(const FileLine &line) {
    ReplayLine result;
    const QString &text = line.text;
    // Length is judged first, so an overlong line is TooLong even when it does not start with R.
    if (line.end == FileLine::End::Cut || text.size() > kMaxLineBytes) {
        result.verdict = LineVerdict::TooLong;
        return result;
    }
    // The empty line a save writes for an unread parameter lands here, so a replay stops at it.
    if (text.isEmpty() || text[0] != u'R') {
        result.verdict = LineVerdict::NotAReading;
        return result;
    }
    int param = -1;
    qsizetype secondBlank = 0;
    // The line end is checked together with the form, so "R 22 0" is Malformed when it ends with
    // LF alone or is the last line with no end.
    if (line.end != FileLine::End::CrLf || !readReplyForm(text, &param, &secondBlank)) {
        result.verdict = LineVerdict::Malformed;
        return result;
    }
    result.param = param;
    if (param == 24 || param == 57) {
        result.verdict = LineVerdict::Refused;
        return result;
    }
    result.verdict = LineVerdict::Replay;
    // For "R 22 0" the second blank is at 0-based index 4, so valueColumn is 5, the digit width is
    // 4 - 2 = 2 and the value sent is "0".
    result.valueColumn = int(secondBlank) + 1;
    // The number as the line writes it, leading zeros kept.
    const link::Digits digits = link::digitsOfWidth(int(secondBlank) - 2);
    result.setRequest = link::setRequest(param, digits, text.mid(secondBlank + 1));
    result.readBackRequest = link::readRequest(param, digits);
    return result;
}

QString lineFaultText(int lineNumber, const FileLine &line, const ReplayLine &checked) {
    const QString number = QString::number(lineNumber);
    switch (checked.verdict) {
        case LineVerdict::Replay:
            return QString();
        case LineVerdict::NotAReading:
            return line.text.isEmpty()
                       ? QStringLiteral("Line %1 is empty.").arg(number)
                       : QStringLiteral("Line %1 does not start with \"R\".").arg(number);
        case LineVerdict::Malformed:
            return QStringLiteral(
                       "Line %1 is not a meter read reply (\"R\", a blank, a parameter number "
                       "up to 300, a blank and the value, ended by CR LF).")
                .arg(number);
        case LineVerdict::TooLong:
            return QStringLiteral("Line %1 is longer than %2 characters.")
                .arg(number, QString::number(kMaxLineBytes));
        case LineVerdict::Refused:
            // Only 24 and 57 are ever Refused, so the branch for anything other than 24 names the
            // actions.
            return QStringLiteral(
                       "Line %1 names parameter %2 (%3), which is never taken from a "
                       "file.")
                .arg(number, QString::number(checked.param),
                     checked.param == 24 ? QStringLiteral("the meter login")
                                         : QStringLiteral("the meter's actions"));
    }
    return QString();
}

QString readFaultText(int lineNumber, const QString &error) {
    return QStringLiteral("Line %1 could not be read (%2).")
        .arg(QString::number(lineNumber), error);
}

QString setErrorText(const QString &line, const QString &reply) {
    return QStringLiteral("Error in setting data into KX4.\r\nFile=") + link::MaskPasswords(line) +
           QStringLiteral("     KX4=") + link::MaskPasswords(reply);
}

link::ReplyValue valueOf(const QString &text) {
    return link::ReplyValue::fromText(link::valueAfterSecondBlank(text).value_or(QString()));
}

QString userBackupParamList() {
    struct Run {
        int first;
        int last;
    };
    // Runs expand in table order, not numeric order, so 22, 36 and 38 come first; {25, 30} adds
    // the six numbers 25 to 30, each written with three digits.
    static const Run kRuns[] = {
        {22, 22},   {36, 36},   {38, 38},   {25, 30},   {32, 35},   {37, 37},   {39, 40},
        {43, 44},   {47, 56},   {60, 99},   {102, 105}, {107, 113}, {116, 116}, {121, 211},
        {216, 216}, {228, 229}, {231, 231}, {235, 235}, {240, 241}, {243, 243}, {245, 246},
        {248, 249}, {263, 264}, {267, 267}, {270, 270}, {273, 273},
    };
    QStringList items;
    for (const Run &run : kRuns) {
        for (int p = run.first; p <= run.last; ++p) {
            items.append(link::requestNumber(p, link::Digits::Three));
        }
    }
    return items.join(u',');
}

QList<int> listParams(const QString &list) {
    QList<int> params;
    // An empty item from doubled commas fails to parse and is dropped; duplicates stay, in list
    // order.
    for (const QString &item : list.split(u',')) {
        bool ok = false;
        const int p = item.toInt(&ok);
        if (ok && p >= 0 && p <= link::kMaxParamNumber) {
            params.append(p);
        }
    }
    return params;
}

}  // namespace kestiva::backupfile
