/*
 * For the object's lifetime, points the settings folder at a temporary directory and the data
 * folder at its "data" subfolder, keeping the previous overrides and restoring them in the
 * destructor. The helpers build paths inside that directory and write the settings ini file
 * directly.
 */
#include "support/TempSettings.h"

#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QFile>

namespace kestiva::test {

TempSettings::TempSettings()
    : previous_(platform::Settings::folderOverride()),
      previousData_(platform::dataFolderOverride()) {
    platform::Settings::setFolder(dir_.path());
    platform::setDataFolder(dataFolder());
}

TempSettings::~TempSettings() {
    platform::Settings::setFolder(previous_);
    platform::setDataFolder(previousData_);
}

bool TempSettings::isValid() const {
    return dir_.isValid();
}

QString TempSettings::folder() const {
    return dir_.path();
}

QString TempSettings::filePath() const {
    // The name matches what Settings itself uses, so text written here is what the program reads
    // back.
    return dir_.path() + QLatin1Char('/') + platform::Settings::applicationName() +
           QStringLiteral(".ini");
}

QString TempSettings::dataFolder() const {
    return dir_.path() + QStringLiteral("/data");
}

bool TempSettings::writeIni(const QString &text) const {
    QFile file(filePath());
    // Truncate replaces any earlier contents instead of leaving a longer old tail behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write counts as failure.
    return file.write(bytes) == bytes.size();
}

}  // namespace kestiva::test
