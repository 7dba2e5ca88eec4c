/*
 * Builds each settings key as a section, key name, default and allowed range, and routes every
 * read and write through platform::Settings. Chart keys are made per chart by appending the chart
 * index to the key name. Numbers are read with their range, so the range given here decides which
 * stored values count as valid. Text defaults are paths in the user's Documents folder, except the
 * logger workbook's, which goes through platform::mapDefaultPath.
 */
#include "shared/SettingsKeys.h"

#include <cmath>
#include <limits>

#include "platform/Paths.h"
#include "platform/Settings.h"
#include "shared/Folders.h"

namespace kestiva::shared::settings {

namespace {

// The margin and the manual range are kept in single precision.
constexpr double kMaxFloat = std::numeric_limits<float>::max();
// The chart setup's shortest period, matching the main loop's 100 ms tick.
constexpr double kMinSampleTime = 0.1;    // the main loop ticks every 100 ms
// 24 × 3600 + 60 × 60 + 60 = 90060 seconds.
constexpr double kMaxSampleTime = 90060;  // 24:60:60 as hours, minutes and seconds
// Used as a range so wide that almost any stored whole number is kept.
constexpr double kAnyInt = std::numeric_limits<int>::max();

// For example, chartKey("NumPoints", 1, ...) gives the key "NumPoints1" in "Chart Settings".
NumberKey chartKey(const char *key, int i, double def, double min, double max) {
    return {section::Chart, QLatin1String(key) + QString::number(i), def, min, max};
}

}  // namespace

QString TextKey::read() const {
    return platform::Settings::get(section, key, defaultValue);
}

void TextKey::write(const QString &value) const {
    platform::Settings::set(section, key, value);
}

double NumberKey::read() const {
    return platform::Settings::getNumber(section, key, defaultValue, min, max);
}

int NumberKey::readInt() const {
    // Rounds to the nearest whole number, with halves away from zero: a stored 2.5 gives 3.
    return static_cast<int>(std::lround(read()));
}

// Stores the text as given; its range is checked only when it is read back.
void NumberKey::write(const QString &text) const {
    platform::Settings::set(section, key, text);
}

NumberKey commPort() {
    return {section::Comm, QStringLiteral("Port"), 1, 1, kLastSearchedPort};
}

NumberKey usbPort() {
    // The default 0 lies below the minimum of 1, so a missing key reads as "no port"; a stored
    // kUsbPortNotFound (256) lies above the range and reads as that default too.
    return {section::Comm, QStringLiteral("USBPort"), 0, 1, kLastSearchedPort};
}

NumberKey checksumDisabled() {
    return {section::Comm, QStringLiteral("checksum_disabled"), 0, -kAnyInt, kAnyInt};
}

NumberKey chartNumPoints(int i) {
    return chartKey("NumPoints", i, 20, 2, 1000);
}

NumberKey chartSampleTime(int i) {
    return chartKey("ChartSampleTime", i, 2, kMinSampleTime, kMaxSampleTime);
}

NumberKey chartVerticalMargin(int i) {
    return chartKey("VerticalMargin", i, 0.2, -kMaxFloat, kMaxFloat);
}

NumberKey chartScaleMode(int i) {
    return chartKey("VerticalMarginFixed", i, 2, 0, 2);
}

NumberKey chartMin(int i) {
    return chartKey("ChartMin", i, 25, -kMaxFloat, kMaxFloat);
}

NumberKey chartMax(int i) {
    return chartKey("ChartMax", i, 50, -kMaxFloat, kMaxFloat);
}

NumberKey chartDataType(int i) {
    // The default is the chart index, so chart 0 starts on flow and chart 1 on total.
    return chartKey("DataType", i, i, 0, 2);
}

TextKey configurationFile() {
    return {section::Configuration, QStringLiteral("Filename"),
            userDocumentsPath(QStringLiteral("config.txt"))};
}

TextKey verifyLogFileForSenQ() {
    // Shares its section and key with verifyLogFileForZeroCheck; only the default differs.
    return {section::SenQ, QStringLiteral("Filename"),
            userDocumentsPath(QStringLiteral("SEN_Q_log.txt"))};
}

TextKey verifyLogFileForZeroCheck() {
    return {section::SenQ, QStringLiteral("Filename"),
            userDocumentsPath(QStringLiteral("SEN-Q_Zero Check_log.txt"))};
}

TextKey logWorkbookFile() {
    return {section::LogFile, QStringLiteral("Filename"),
            platform::mapDefaultPath(QStringLiteral("c:\\users\\test1.xls"))};
}

NumberKey logSampleTime() {
    // Unlike the chart period, the minimum here is 0.
    return {section::LogTiming, QStringLiteral("SampleTime"), 5, 0, 90060};
}

}  // namespace kestiva::shared::settings
