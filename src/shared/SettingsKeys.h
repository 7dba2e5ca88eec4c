#pragma once
// Every settings section, key and default of the program, named once. Texts
// are read and written as they stand; numbers are read through the one
// settings number reader (platform::Settings::getNumber): "." as the point
// whatever the locale, and a stored value outside what the windows can set
// reads as the key's default. The serial port map ("Port Map", "COM<n>")
// belongs to the serial layer (platform/SerialPort.h).

#include <QString>

namespace kestiva::shared::settings {

// A stored text with its default.
struct TextKey {
    QString section;
    QString key;
    QString defaultValue;

    QString read() const;
    void write(const QString &value) const;
};

// A stored number with its default and the range a window can set.
struct NumberKey {
    QString section;
    QString key;
    double defaultValue;
    double min;
    double max;

    double read() const;
    int readInt() const;  // rounded to the nearest whole number
    void write(const QString &text) const;
};

namespace section {
inline const QString Comm = QStringLiteral("Comm Settings");
inline const QString Chart = QStringLiteral("Chart Settings");
inline const QString Configuration = QStringLiteral("Configuration");
inline const QString SenQ = QStringLiteral("SEN_Q");
inline const QString LogFile = QStringLiteral("Log_Setting");
inline const QString LogTiming = QStringLiteral("LogSetting");
}  // namespace section

// The highest COM port number the meter search visits.
inline constexpr int kLastSearchedPort = 254;

// ---- "Comm Settings" ----
NumberKey commPort();  // "Port": where the search starts (1 to 254, default 1)
NumberKey usbPort();   // "USBPort": where the meter last answered (none when outside 1 to 254)
NumberKey checksumDisabled();  // "checksum_disabled": not 0 turns the checksum off (default 0)
// "USBPort" after a search found nothing.
inline constexpr int kUsbPortNotFound = 256;

// ---- "Chart Settings", each key with the chart index (0 or 1) appended ----
NumberKey chartNumPoints(int i);  // "NumPoints": 2 to 1000, default 20
// "ChartSampleTime": the sampling period, 0.1 s (the main loop's tick) to
// 90060 s, default 2 s; the time caption under the chart is the points times it.
NumberKey chartSampleTime(int i);
NumberKey chartVerticalMargin(int i);  // "VerticalMargin": default 0.2
NumberKey chartScaleMode(int i);       // "VerticalMarginFixed": 0 to 2, default 2
NumberKey chartMin(int i);             // "ChartMin": default 25
NumberKey chartMax(int i);             // "ChartMax": default 50
NumberKey chartDataType(int i);        // "DataType": 0 to 2, default the chart index

// ---- the other sections ----
// "Configuration"/"Filename": the user window's configuration backup file
// (default the user's Documents folder and "config.txt").
TextKey configurationFile();
// "SEN_Q"/"Filename": the verification log, read only. The two windows that
// use it give two defaults: "SEN_Q_log.txt" in the SEN-Q window,
// "SEN-Q_Zero Check_log.txt" in the zero window (both in Documents).
TextKey verifyLogFileForSenQ();
TextKey verifyLogFileForZeroCheck();
// "Log_Setting"/"Filename": the data logger's workbook (default "c:\users\test1.xls",
// mapped to the user's home folder).
TextKey logWorkbookFile();
// "LogSetting"/"SampleTime": the data logger's interval in whole seconds, 0 to 90060 (default 5).
NumberKey logSampleTime();

}  // namespace kestiva::shared::settings
