/*
 * Turns the meter's alarm reply into the main window's alarm lines and builds the error code list
 * as text. The reply is read by shared::readAlarmReply. An alarm word is then passed to
 * shared::alarmConditions together with the condition texts here and kAlarmLineCount, and the
 * texts it returns fill the lines from the top. The error code lines are joined into one
 * CRLF-separated text.
 */
#include "mainwindow/Alarms.h"

#include "shared/AlarmWord.h"

namespace kestiva::mainwindow {

const QStringList &alarmConditionTexts() {
    // Built once on first use and returned by reference, so every caller shares one list;
    // shared::alarmConditions receives the texts in this order.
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
    return shared::alarmConditions(word, alarmConditionTexts(), kAlarmLineCount);
}

void applyAlarmReply(bool replyValid, const QString &reply, AlarmLines &lines) {
    using Kind = shared::AlarmReading::Kind;
    const shared::AlarmReading reading = shared::readAlarmReply(replyValid, reply);
    // With no response only the first line changes, and the lines below keep what the previous
    // reply showed.
    if (reading.kind == Kind::NoResponse) {
        lines[0] = QStringLiteral("No response");
        return;
    }
    // Any other reading clears every line first, so a shorter result leaves no stale text from the
    // last reply.
    lines.fill(QString());
    if (reading.kind == Kind::NoAlarms) {
        lines[0] = QStringLiteral("No alarms");
    } else if (reading.kind == Kind::Unknown) {
        lines[0] = QStringLiteral("Unknown alarm");
    } else if (reading.kind == Kind::Word) {
        const QStringList present = alarmLinesForWord(reading.word);
        for (int i = 0; i < present.size(); ++i) {
            lines[i] = present.at(i);
        }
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
    // Every line, the last included, ends in "\r\n", so the first two lines give "12 = Power up
    // initialization\r\n13 = Flow rate above high limit\r\n".
    QString text;
    for (const QString &line : errorCodeListLines()) {
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

}  // namespace kestiva::mainwindow
