/*
 * Keeps the communication log as a fixed ring of timestamped lines. add fills the next slot and
 * wraps, and fileLines reads slots from 0 up to the first empty one. writeFile saves through
 * QSaveFile so that a failed write leaves the old file, and PrintComLog asks for the name and
 * reports failure.
 */
#include "link/ComLog.h"

#include <QSaveFile>

#include "platform/Paths.h"
#include "platform/Prompts.h"

namespace kestiva::link {

namespace {

QString twoDigits(int value) {
    // The modulo keeps the last two digits of a four-digit year, and rightJustified pads single
    // digits, so 7 becomes "07".
    return QString::number(value % 100).rightJustified(2, u'0');
}

}  // namespace

QString ComLogTimestamp(const QDateTime &when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return twoDigits(d.day()) + u'/' + twoDigits(d.month()) + u'/' + twoDigits(d.year()) + u' ' +
           twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second()) + u' ';
}

void CommLog::add(const QString &text) {
    add(text, QDateTime::currentDateTime());
}

void CommLog::add(const QString &text, const QDateTime &when) {
    // The timestamp already ends with a blank, so each stored line has two blanks before its text.
    slots_[next_] = ComLogTimestamp(when) + u' ' + text;
    ++next_;
    // next_ wraps after slot 9998, so slots 9999 and 10000 stay empty; after a wrap fileLines
    // gives slot order, not age order.
    if (next_ > kUsedSlots - 1) {
        next_ = 0;
    }
}

QStringList CommLog::fileLines() const {
    QStringList lines;
    for (const QString &line : slots_) {
        if (line.isEmpty()) {
            break;
        }
        lines << line;
    }
    return lines;
}

bool CommLog::writeFile(const QString &path) const {
    // The proposed name lies in a folder of its own that a fresh machine does
    // not have yet.
    if (!platform::createFoldersOf(path)) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (const QString &line : fileLines()) {
        file.write(line.toLatin1());
        file.write("\r\n", 2);
    }
    return file.commit();
}

CommLog &ComLog() {
    static CommLog log;
    return log;
}

void AddComLog(const QString &text) {
    ComLog().add(text);
}

void PrintComLog() {
    const platform::InputAnswer answer =
        platform::inputBox(QStringLiteral("Enter Log Filename"), QStringLiteral("Log Filename"),
                           platform::mapDefaultPath(QStringLiteral("c:\\veltrum\\KX4_log.txt")));
    if (answer.cancelled || answer.text.isEmpty()) {
        return;
    }
    if (!ComLog().writeFile(answer.text)) {
        platform::messageBox(QStringLiteral("Log file could not be written:\n") + answer.text,
                             platform::Buttons::Ok, platform::Icon::Exclamation);
    }
}

}  // namespace kestiva::link
