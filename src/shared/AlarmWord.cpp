/*
 * Reads the meter's reply to the alarm-word request as a kind plus a signed 32-bit word, and turns
 * a word into condition texts. Empty, no-alarm, non-numeric and too-large replies are sorted out
 * before any word is made; alarmConditions takes any 64-bit word.
 */
#include "shared/AlarmWord.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "link/Protocol.h"

namespace kestiva::shared {

AlarmReading readAlarmReply(bool replyValid, const QString &reply) {
    AlarmReading r;
    if (!replyValid || reply.isEmpty()) {
        return r;
    }
    // The reply "R 106 0": its value exactly "0".
    if (link::valueAfterSecondBlank(reply) == QStringLiteral("0") ||
        reply.contains(QStringLiteral("None"))) {
        r.kind = AlarmReading::Kind::NoAlarms;
        return r;
    }
    const QString value = link::replyFrom(reply, link::valueColumn(106)).trimmed();
    bool numeric = false;
    // Parsed in the C locale, so the decimal point is '.' whatever the user's locale is.
    const double number = QLocale::c().toDouble(value, &numeric);
    if (!numeric || !std::isfinite(number)) {
        r.kind = AlarmReading::Kind::Unknown;
        return r;
    }
    const double rounded = std::nearbyint(number);  // half to even
    // The range check is on the rounded value: 2147483647.4 becomes 2147483647 and is a Word,
    // while 2147483648 is OutOfRange.
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max()) {
        r.kind = AlarmReading::Kind::OutOfRange;
        return r;
    }
    r.kind = AlarmReading::Kind::Word;
    r.word = static_cast<qint32>(rounded);
    return r;
}

QStringList alarmConditions(qint64 word, const QStringList &texts, int maxLines) {
    QStringList lines;
    for (int bit = 0; bit < 15 && lines.size() < maxLines; ++bit) {
        if (word & (qint64(1) << bit)) {
            lines << texts.value(bit);
        }
    }
    // Bit 15 and every higher bit share texts[15], added once: 0x18000 gives it a single time, and
    // a negative word shows it because its high bits are set.
    if (lines.size() < maxLines && (word < 0 || word >= 0x8000)) {
        lines << texts.value(15);
    }
    return lines;
}

}  // namespace kestiva::shared
