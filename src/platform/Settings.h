#pragma once
// Per-user settings store: text values by section and key, kept as an INI
// file in the user's configuration folder under the program's own name.

#include <QString>

namespace kestiva::platform {

class Settings {
public:
    static QString get(const QString &section, const QString &key,
                       const QString &defaultValue = QString());
    static void set(const QString &section, const QString &key, const QString &value);

    // The folder that holds the settings and access files. Defaults to
    // <user configuration folder>/<application name>; tests point it elsewhere.
    static QString folder();
    static void setFolder(const QString &folder);  // empty: back to the default
    static QString folderOverride();               // what setFolder set; empty: default
    static QString filePath();                     // the settings INI file

    // The program file's own name without extension.
    static QString applicationName();
};

// Access codes: configuration, never literals in the code. Kept in a file of
// their own ("access.ini" in the settings folder, section "Access"), owner-only.
struct AccessCodes {
    QString factoryAccessCode;         // key FactoryAccessCode
    QString defaultUserPassword;       // key DefaultUserPassword
    QString fieldServiceCode;          // key FieldServiceCode
    QString certificateSheetPassword;  // key CertificateSheetPassword
};

QString accessFilePath();
AccessCodes readAccessCodes(const QString &path = accessFilePath());
bool writeAccessCodes(const AccessCodes &codes, const QString &path = accessFilePath());  // 0600
AccessCodes accessCodes();  // read from the access file each call

// A typed text matches a code only when the code is not empty.
bool codeMatches(const QString &typed, const QString &code);

}  // namespace kestiva::platform
