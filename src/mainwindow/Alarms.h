#pragma once
// The main window's alarm panel: the meter's alarm word (parameter 106) as up
// to four lines, and the fixed list of the meter's error codes.

#include <QString>
#include <QStringList>
#include <array>

namespace kestiva::mainwindow {

inline constexpr int kAlarmLineCount = 4;
using AlarmLines = std::array<QString, kAlarmLineCount>;

// The line of each condition, bit 0 first; the last one also stands for any
// bit above 15 and for a negative word.
const QStringList &alarmConditionTexts();

// Rewrites the panel's lines from one exchange of "R 106": replyValid false
// puts "No response" in line 0 and keeps the others.
void applyAlarmReply(bool replyValid, const QString &reply, AlarmLines &lines);

// The conditions of an alarm word, in panel order, at most four.
QStringList alarmLinesForWord(qint64 word);

// The error code list: sixteen lines, "12 = Power up initialization" to
// "37 = Invalid Total", and the same joined with CR LF after every line.
const QStringList &errorCodeListLines();
QString errorCodeListText();

}  // namespace kestiva::mainwindow
