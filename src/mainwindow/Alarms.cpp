#include "mainwindow/Alarms.h"

#include "link/Protocol.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace kestiva::mainwindow {

const QStringList &alarmConditionTexts() {
    static const QStringList texts = {
        QStringLiteral("System Initializing"),
        QStringLiteral("Flow is over high limit"),
        QStringLiteral("Flow is below low limit"),
        QStringLiteral("Temperature is over high limit"),
        QStringLiteral("Temperature is below low limit"),
        QStringLiteral("Sensor is out of range"),
        QStringLiteral("Velocity flow outside of calibration table"),
        QStringLiteral("Check settings"),
        QStringLiteral("In simulation mode"),
        QStringLiteral("Frequency output is out of range"),
        QStringLiteral("4-20 mA flow rate is out of range"),
        QStringLiteral("4-20 mA temperature is out of range"),
        QStringLiteral("Meter is Busy"),
        QStringLiteral("Sensor Bridge Shutdown"),
        QStringLiteral("Corrupted Database Error"),
        QStringLiteral("Error Detected with Total"),
    };
    return texts;
}

QStringList alarmLinesForWord(qint64 word) {
    const QStringList &texts = alarmConditionTexts();
    QStringList lines;
    for (int bit = 0; bit < 15 && lines.size() < kAlarmLineCount; ++bit) {
        if (word & (qint64(1) << bit)) {
            lines << texts.at(bit);
        }
    }
    // Bit 15 or anything above it (a negative word included).
    if (lines.size() < kAlarmLineCount && (word < 0 || word >= 0x8000)) {
        lines << texts.at(15);
    }
    return lines;
}

void applyAlarmReply(bool replyValid, const QString &reply, AlarmLines &lines) {
    if (!replyValid || reply.isEmpty()) {
        lines[0] = QStringLiteral("No response");
        return;
    }
    lines.fill(QString());
    if (reply == QStringLiteral("R 106 0") || reply.contains(QStringLiteral("None"))) {
        lines[0] = QStringLiteral("No alarms");
        return;
    }
    // The value with the blank before it; blanks around a number are allowed.
    const QString value = link::replyFrom(reply, 6).trimmed();
    bool numeric = false;
    const double number = QLocale::c().toDouble(value, &numeric);
    if (!numeric || !std::isfinite(number)) {
        lines[0] = QStringLiteral("Unknown alarm");
        return;
    }
    // A 32-bit word (rounded half to even); a number beyond that range shows no line.
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max()) {
        return;
    }
    const QStringList present = alarmLinesForWord(static_cast<qint64>(rounded));
    for (int i = 0; i < present.size(); ++i) {
        lines[i] = present.at(i);
    }
}

const QStringList &errorCodeListLines() {
    static const QStringList lines = {
        QStringLiteral("12 = Power up initialization"),
        QStringLiteral("13 = Flow rate above high limit"),
        QStringLiteral("14 = Flow rate below low limit"),
        QStringLiteral("15 = Temperature above  high limit"),
        QStringLiteral("16 = Temperature below low limit"),
        QStringLiteral("22 = Sensor out of range"),
        QStringLiteral("23 = Velocity out of calibration range"),
        QStringLiteral("24 = Illegal settings"),
        QStringLiteral("25 = Simulatio mode"),
        QStringLiteral("26 = Frequency output over range"),
        QStringLiteral("32 = Flow 4-20 out of range"),
        QStringLiteral("33 = Temperature 4-20 out of range"),
        QStringLiteral("34 = Busy"),
        QStringLiteral("35 = Bridge shutdown"),
        QStringLiteral("36 = CRC error"),
        QStringLiteral("37 = Invalid Total"),
    };
    return lines;
}

QString errorCodeListText() {
    QString text;
    for (const QString &line : errorCodeListLines()) {
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

}  // namespace kestiva::mainwindow
