#pragma once
// The meter's alarm word (parameter 106) as its reply brings it. The main
// window's panel and the configuration window read the reply the same way
// and differ only in their texts and in how many lines they show.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kestiva::shared {

struct AlarmReading {
    enum class Kind {
        NoResponse,  // no valid reply
        NoAlarms,    // "R 106 0" exactly, or a reply holding "None"
        Unknown,     // the value is not a number
        OutOfRange,  // a number beyond a signed 32-bit word: no condition shown
        Word,        // the alarm word in `word`
    };
    Kind kind = Kind::NoResponse;
    qint32 word = 0;
};

// Reads one reply to "R 106": its value (blanks around the number allowed),
// rounded to a whole number.
AlarmReading readAlarmReply(bool replyValid, const QString &reply);

// The texts of the conditions present in a word, lowest bit first: texts[bit]
// for bits 0 to 14, then texts[15] for bit 15 or any higher bit (so a negative
// word shows it too); at most maxLines of them.
QStringList alarmConditions(qint64 word, const QStringList &texts, int maxLines);

}  // namespace kestiva::shared
