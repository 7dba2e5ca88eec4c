#pragma once
// Points the settings store (and the access file) at a fresh temporary folder
// for the fixture's lifetime, then restores the previous folder. The data
// folder (platform::dataFolder) goes to its "data" folder inside, made when
// first used.

#include <QString>
#include <QTemporaryDir>

namespace kestiva::test {

class TempSettings {
public:
    TempSettings();
    ~TempSettings();
    TempSettings(const TempSettings &) = delete;
    TempSettings &operator=(const TempSettings &) = delete;

    bool isValid() const;
    QString folder() const;
    QString filePath() const;    // the settings INI file in the folder
    QString dataFolder() const;  // where platform::dataFolder() points meanwhile
    // Writes the settings file as the given text (as a user would edit it).
    bool writeIni(const QString &text) const;

private:
    QTemporaryDir dir_;
    QString previous_;
    QString previousData_;
};

}  // namespace kestiva::test
