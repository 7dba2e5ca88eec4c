#pragma once
// The communication log: the most recent lines the link wrote for every
// request sent and every reply received or missed, kept in memory for the run
// and written to a file on demand.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace kestiva::link {

// A ring of 10001 slots of which slots 0 to 9998 are written (9999 lines);
// after 9999 lines the next line overwrites slot 0 again.
class CommLog {
public:
    static constexpr int kSlots = 10001;
    static constexpr int kUsedSlots = 9999;

    // Stores the timestamp, a blank and text in the next slot.
    void add(const QString &text);
    void add(const QString &text, const QDateTime &when);

    const QString &slot(int index) const { return slots_.at(index); }
    int nextSlot() const { return next_; }

    // The file's lines: slots from 0 up to the first empty one, in slot order.
    QStringList fileLines() const;

    // Writes every line followed by CR LF into path, replacing the file only
    // once it is completely written. Missing folders on the way are created,
    // owner-only. False when it could not be written.
    bool writeFile(const QString &path) const;

private:
    std::array<QString, kSlots> slots_;
    int next_ = 0;
};

// "dd/mm/yy hh:mm:ss " (24-hour clock; the pattern ends with a blank).
QString ComLogTimestamp(const QDateTime &when);

// The program's communication log.
CommLog &ComLog();

// Appends one line to the program's log. Called by the link alone.
void AddComLog(const QString &text);

// Asks for a file name ("Enter Log Filename") and writes the log to it. Cancel
// or an empty name writes nothing; a file that cannot be written is reported
// in one message box and leaves any earlier file of that name as it was.
void PrintComLog();

}  // namespace kestiva::link
