#pragma once
// Per-user settings store: text values by section and key, kept as an INI
// file in the user's configuration folder under the program's own name.

#include <QString>

namespace kestiva::platform {

// A settings file that is there but is not a regular file is never opened:
// get() gives the defaults and set() keeps nothing (settingsFileProblem). A
// set() also keeps nothing when the file cannot be written (a file or folder
// that may not be written, a folder path through a file, a full disk). The
// first set() that keeps nothing for either cause says so, once a run for
// the file and the cause (the not-regular one not at all when the start-up's
// box has told of the file), in a box naming the file and, for a file not
// written, the system's cause. The box does not open inside set(), which may
// run in a procedure, a tick or a wait for the meter, but once no work is on
// the stack (platform::messageBoxWhenIdle).
class Settings {
public:
    static QString get(const QString &section, const QString &key,
                       const QString &defaultValue = QString());
    static void set(const QString &section, const QString &key, const QString &value);

    // A stored number, read the same whatever the user's locale: blanks before
    // it are skipped, then its leading number is taken with "." as the point
    // ("1.5 s" reads 1.5, "1,5" reads 1). A missing key, a text that does not
    // start with a number, and a number that is not finite or lies outside
    // [min, max] all give defaultValue. Every stored count and period is read
    // through here.
    static double getNumber(const QString &section, const QString &key, double defaultValue,
                            double min, double max);
    // The same, the number rounded to the nearest whole one.
    static int getInt(const QString &section, const QString &key, int defaultValue, int min,
                      int max);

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
// The codes of an access file that group or others may read or write are not
// used, nor those of one that is not a regular file: such a file reads as
// holding none, like a missing one.
AccessCodes readAccessCodes(const QString &path = accessFilePath());
// Writes the codes, the file made owner-only (0600); false, and nothing
// written, where the path holds something other than a regular file.
bool writeAccessCodes(const AccessCodes &codes, const QString &path = accessFilePath());

// What is wrong with the settings file and the access file, in words for the
// user, each naming its file; empty when the file is fine or missing. Only
// regular files are ever opened: a folder, a FIFO or a device in a file's
// place counts as missing (the settings are neither read from it nor saved
// into it). The codes of an access file that others may use are not used.
QString settingsFileProblem(const QString &path = Settings::filePath());
QString accessFileProblem(const QString &path = accessFilePath());
// Both, one paragraph each: what the start-up shows, once, in one box. A
// settings file named there is not told of again when a setting is dropped.
QString startUpFileProblems();
AccessCodes accessCodes();  // read from the access file each call

// A typed text matches a code only when the code is not empty.
bool codeMatches(const QString &typed, const QString &code);

}  // namespace kestiva::platform
