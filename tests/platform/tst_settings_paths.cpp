// Settings store, access codes and path helpers.

#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "support/FileAccess.h"
#include "support/ScriptedPrompts.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestiva::platform;

namespace {

// Collects the text of every Qt message raised while captureMessages is the installed handler;
// accessCodesRoundTripOwnerOnly clears it first and afterwards checks that no line holds an access
// code.
QStringList g_logged;

// Drops the message type and context and keeps only the text. It is installed only around the
// write and read of the access codes, and the earlier handler is put back straight after.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_logged << message;
}

// Returns only the permission bits, because the 0777 mask drops the file type and the setuid,
// setgid and sticky bits. For example, a folder with st_mode 040700 gives 0700. When stat fails it
// returns 0, so a missing path never matches an expected mode such as 0600 or 0700.
mode_t fileMode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0;
    }
    return st.st_mode & 0777;
}

// The home folder with exactly one trailing slash. It is the prefix for the expected paths in
// mapDefaultPath_data; for example, home "/home/u" plus "Documents/x.txt" gives
// "/home/u/Documents/x.txt".
QString homeSlash() {
    return QDir::homePath() + QLatin1Char('/');
}

}  // namespace

// Each private slot is one Qt Test case, and each _data slot feeds rows through QFETCH to the slot
// with the same name minus the suffix. There is no init or cleanup here, so every test that
// touches the store builds its own TempSettings for the length of that test.
class TestSettingsPaths : public QObject {
    Q_OBJECT

private slots:
    void applicationNameIsTheProgramFile();
    void defaultFolderFollowsConfigHome();
    void dataFolderFollowsDataHome();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void missingKeyGivesDefault();
    void handWrittenFileIsRead();
    void storedNumbers_data();
    void storedNumbers();
    void accessCodesRoundTripOwnerOnly();
    void accessFileMadeOwnerOnly();
    void missingAccessFileGivesEmptyCodes();
    void accessFileMode_data();
    void accessFileMode();
    void notRegularFilesCountAsMissing_data();
    void notRegularFilesCountAsMissing();
    void settingsNotSavedToldOnce_data();
    void settingsNotSavedToldOnce();
    void codeMatches_data();
    void codeMatches();

    void userName();
    void mapDefaultPath_data();
    void mapDefaultPath();
    void isRelativePath_data();
    void isRelativePath();
    void foldersAndDrive();
};

// The folder and file names below (tst_settings_paths/ and tst_settings_paths.ini) are built from
// this name, so this check comes first.
void TestSettingsPaths::applicationNameIsTheProgramFile() {
    QCOMPARE(Settings::applicationName(), QStringLiteral("tst_settings_paths"));
}

// Clearing the override makes the settings folder fall back to XDG_CONFIG_HOME/<application name>.
// The test points that variable at a temporary folder and restores both the variable and the
// override at its end.
void TestSettingsPaths::defaultFolderFollowsConfigHome() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // Both the value and whether the variable was set are kept. This lets the end restore the
    // exact earlier state, unsetting the variable instead of leaving it set to an empty value.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    const bool hadOld = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString oldOverride = Settings::folderOverride();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // An empty folder removes any override, so Settings::folder() is worked out from
    // XDG_CONFIG_HOME from here on.
    Settings::setFolder(QString());

    const QString expected = config.path() + "/tst_settings_paths";
    QCOMPARE(Settings::folder(), expected);
    QCOMPARE(Settings::filePath(), expected + "/tst_settings_paths.ini");
    QCOMPARE(accessFilePath(), expected + "/access.ini");
    // This first write must create the default folder and its .ini file. The next check proves
    // writes go to the path that filePath() reports.
    Settings::set("Comm Settings", "Port", "3");
    QVERIFY(QFileInfo::exists(expected + "/tst_settings_paths.ini"));
    QCOMPARE(Settings::get("Comm Settings", "Port"), QStringLiteral("3"));

    {
        // While the fixture lives, the folder points at its own place, so the Port written above
        // is not visible there and the default "none" comes back. Leaving the block must restore
        // the default folder.
        kestiva::test::TempSettings temp;
        QCOMPARE(Settings::folder(), temp.folder());
        QCOMPARE(Settings::get("Comm Settings", "Port", "none"), QStringLiteral("none"));
    }
    QCOMPARE(Settings::folder(), expected);  // the fixture put the default back

    // The restore steps run here, so an early return from a failed check above skips them.
    Settings::setFolder(oldOverride);
    if (hadOld) {
        qputenv("XDG_CONFIG_HOME", old);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

// The data folder is made owner-only when first asked for, beside (not in)
// the real program's; the settings fixture points it into its own folder.
void TestSettingsPaths::dataFolderFollowsDataHome() {
    // dataFolder() is checked from the moment it first creates the folder under
    // XDG_DATA_HOME/<application name>, through the fixture's redirect, to a folder whose mode was
    // changed by hand.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    const bool hadOld = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QString oldOverride = dataFolderOverride();
    // The scope guard restores the override and XDG_DATA_HOME even when a check fails and returns
    // early.
    const auto restore = qScopeGuard([&] {
        setDataFolder(oldOverride);
        if (hadOld) {
            qputenv("XDG_DATA_HOME", old);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    });
    // The "/share" folder does not exist yet inside the temporary folder, so the first
    // dataFolder() call has to create two levels.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path() + "/share"));
    setDataFolder(QString());

    const QString expected = data.path() + "/share/tst_settings_paths";
    // The folder is absent before the call, so the checks that follow show that dataFolder()
    // itself created it with mode 0700.
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(dataFolder(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(fileMode(expected), mode_t(0700));
    QCOMPARE(fileMode(data.path() + "/share"), mode_t(0700));  // made on the way

    {
        kestiva::test::TempSettings temp;
        QCOMPARE(dataFolder(), temp.dataFolder());
        // The fixture's data folder lies inside its own settings folder, never at the real default
        // place.
        QVERIFY(temp.dataFolder().startsWith(temp.folder() + QLatin1Char('/')));
        QCOMPARE(fileMode(temp.dataFolder()), mode_t(0700));
    }
    QCOMPARE(dataFolder(), expected);  // the fixture put the default back

    // An existing folder keeps its mode.
    QVERIFY(QFile::setPermissions(expected, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup));
    // After a chmod to 0750, calling dataFolder() again leaves the mode alone. Owner-only is
    // applied only when the folder is created.
    QCOMPARE(dataFolder(), expected);
    QCOMPARE(fileMode(expected), mode_t(0750));
}

// These rows hold text that an INI reader could take for syntax: "=", ";", "#", quotes,
// backslashes, brackets, leading and trailing blanks, a leading "@", a blank inside a key,
// non-ASCII letters and an empty value. Each must come back exactly as written.
void TestSettingsPaths::valuesRoundTrip_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "Comm Settings"
                           << "Port"
                           << "4";
    QTest::newRow("commas") << "Comm Settings"
                            << "Settings"
                            << "9600,n,8,1";
    QTest::newRow("blanks kept") << "Chart Settings"
                                 << "Title0"
                                 << "  Flow rate  ";
    QTest::newRow("ini characters") << "Log_Setting"
                                    << "File"
                                    << "a=b;c#d\"e\\f[g]";
    QTest::newRow("folder path") << "LogSetting"
                                 << "Folder"
                                 << "/home/u/veltrum/";
    QTest::newRow("non-ascii") << "SEN_Q"
                               << "Operator" << QString::fromUtf8("Jörg Ærø µ");
    QTest::newRow("empty value") << "Configuration"
                                 << "Backup"
                                 << "";
    QTest::newRow("at sign") << "Configuration"
                             << "Name"
                             << "@Variant(x)";
    QTest::newRow("key with blank") << "Port Map"
                                    << "COM 2"
                                    << "/dev/ttyUSB1";
}

// Each value is read twice: once straight after it is written, and once after a write to another
// section, which proves a rewrite of the file keeps it. The same key under "Other" must give the
// default, so sections stay apart.
void TestSettingsPaths::valuesRoundTrip() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    kestiva::test::TempSettings temp;
    Settings::set(section, key, value);
    QCOMPARE(Settings::get(section, key, "default"), value);
    Settings::set("Other", "x", "1");  // a rewrite of the file keeps it
    QCOMPARE(Settings::get(section, key, "default"), value);
    QCOMPARE(Settings::get("Other", key, "default"), QStringLiteral("default"));
}

// The default is used only when the key is absent. The two-argument get returns a null QString for
// a missing key, while a key stored as empty gives an empty string, not the default "1".
void TestSettingsPaths::missingKeyGivesDefault() {
    kestiva::test::TempSettings temp;
    QCOMPARE(Settings::get("Comm Settings", "USBPort", "1"), QStringLiteral("1"));
    QVERIFY(Settings::get("Comm Settings", "USBPort").isNull());
    Settings::set("Comm Settings", "USBPort", "");
    QCOMPARE(Settings::get("Comm Settings", "USBPort", "1"), QString());  // set, though empty
}

// Blanks around "=" (as in "COM2 = ...") are read, and resolvePortDevice(n) returns the "Port Map"
// entry COMn.
void TestSettingsPaths::handWrittenFileIsRead() {
    kestiva::test::TempSettings temp;
    QVERIFY(
        temp.writeIni("[Port Map]\n"
                      "COM1=/dev/pts/3\n"
                      "COM2 = /dev/ttyUSB7\n"
                      "\n"
                      "[Comm Settings]\n"
                      "checksum_disabled=1\n"
                      "Settings=9600,n,8,1\n"));
    QCOMPARE(Settings::get("Port Map", "COM1"), QStringLiteral("/dev/pts/3"));
    QCOMPARE(Settings::get("Port Map", "COM2"), QStringLiteral("/dev/ttyUSB7"));
    QCOMPARE(Settings::get("Comm Settings", "checksum_disabled", "0"), QStringLiteral("1"));
    QCOMPARE(Settings::get("Comm Settings", "Settings"), QStringLiteral("9600,n,8,1"));
    QCOMPARE(resolvePortDevice(1), QStringLiteral("/dev/pts/3"));
    QCOMPARE(resolvePortDevice(2), QStringLiteral("/dev/ttyUSB7"));
    // The list form (the port window's tooltips) follows the same rule.
    const QStringList all = resolvePortDevices(255);
    QCOMPARE(all.size(), 255);
    for (int n = 1; n <= 255; ++n) {
        QCOMPARE(all.at(n - 1), resolvePortDevice(n));
    }

    // Writing another key keeps the hand-written entries readable.
    Settings::set("Comm Settings", "Port", "2");
    QCOMPARE(Settings::get("Port Map", "COM1"), QStringLiteral("/dev/pts/3"));
    QCOMPARE(resolvePortDevice(1), QStringLiteral("/dev/pts/3"));
}

void TestSettingsPaths::storedNumbers_data() {
    QTest::addColumn<QString>("stored");  // the value as written by hand; null: no such key
    QTest::addColumn<bool>("whole");      // read with getInt rather than getNumber
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("expected");  // the default is 7 (whole: 1)
    // The largest finite double, used as both bounds in rows that the range must not cut off.
    constexpr double big = std::numeric_limits<double>::max();
    // Numbers in range; "." is the point under the German locale too.
    QTest::newRow("point, German locale") << "1.125" << false << 0.0 << 10.0 << 1.125;
    QTest::newRow("whole number") << "3" << false << 0.0 << 10.0 << 3.0;
    QTest::newRow("leading point") << ".5" << false << 0.0 << 10.0 << 0.5;
    QTest::newRow("exponent") << "1.5e2" << false << 0.0 << 1000.0 << 150.0;
    QTest::newRow("plus sign") << "+3" << false << 0.0 << 10.0 << 3.0;
    QTest::newRow("negative in range") << "-2.5" << false << -big << big << -2.5;
    QTest::newRow("blanks and a unit") << "  \t20 s" << false << 0.1 << 90060.0 << 20.0;
    QTest::newRow("lowest") << "0.1" << false << 0.1 << 90060.0 << 0.1;
    QTest::newRow("highest") << "90060" << false << 0.1 << 90060.0 << 90060.0;
    QTest::newRow("huge, no range") << "1e300" << false << -big << big << 1e300;
    // Only the leading number counts: a comma ends it.
    QTest::newRow("comma") << "1,5" << false << 0.0 << 10.0 << 1.0;
    QTest::newRow("German grouping") << "1.000,5" << false << 0.0 << 10.0 << 1.0;
    // Not a number, not finite or out of range: the default.
    QTest::newRow("missing key") << QString() << false << 0.0 << 10.0 << 7.0;
    QTest::newRow("empty") << "" << false << 0.0 << 10.0 << 7.0;
    QTest::newRow("letters") << "abc" << false << 0.0 << 10.0 << 7.0;
    QTest::newRow("sign alone") << "-" << false << -10.0 << 10.0 << 7.0;
    QTest::newRow("two signs") << "+-3" << false << -10.0 << 10.0 << 7.0;
    QTest::newRow("German decimal comma alone") << ",5" << false << 0.0 << 10.0 << 7.0;
    QTest::newRow("zero below range") << "0" << false << 0.1 << 90060.0 << 7.0;
    QTest::newRow("millisecond below range") << "0.001" << false << 0.1 << 90060.0 << 7.0;
    QTest::newRow("negative below range") << "-1" << false << 0.1 << 90060.0 << 7.0;
    QTest::newRow("above range") << "90060.5" << false << 0.1 << 90060.0 << 7.0;
    QTest::newRow("beyond a double") << "1e400" << false << -big << big << 7.0;
    QTest::newRow("nan") << "nan" << false << -big << big << 7.0;
    QTest::newRow("infinity") << "inf" << false << -big << big << 7.0;
    QTest::newRow("minus infinity") << "-infinity" << false << -big << big << 7.0;
    // Whole numbers round to the nearest; the range is of the number read.
    QTest::newRow("whole: in range") << "2" << true << 0.0 << 2.0 << 2.0;
    QTest::newRow("whole: rounds down") << "1.4" << true << 0.0 << 2.0 << 1.0;
    QTest::newRow("whole: rounds half up") << "1.5" << true << 0.0 << 2.0 << 2.0;
    QTest::newRow("whole: above range") << "2.6" << true << 0.0 << 2.0 << 1.0;
    QTest::newRow("whole: below range") << "-0.4" << true << 0.0 << 2.0 << 1.0;
    QTest::newRow("whole: port 254") << "254" << true << 1.0 << 254.0 << 254.0;
    QTest::newRow("whole: port 256") << "256" << true << 1.0 << 254.0 << 1.0;
    QTest::newRow("whole: letters") << "x1" << true << 0.0 << 2.0 << 1.0;
}

// The German default locale is set so that a locale-based reader would get 1125 for "1.125"; the
// check on the next lines shows that locale is really in effect. The scope guard puts the earlier
// locale back. A null stored value writes the section without "Value", which tests a missing key
// while the file is present.
void TestSettingsPaths::storedNumbers() {
    QFETCH(QString, stored);
    QFETCH(bool, whole);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, expected);
    // The user's locale reads "1.125" as 1125 and writes "1,5" for 1.5; the
    // store's numbers do not depend on it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(before); });
    QCOMPARE(QLocale().toDouble(QStringLiteral("1.125")), 1125.0);

    kestiva::test::TempSettings temp;
    QVERIFY(temp.writeIni(stored.isNull() ? QStringLiteral("[Chart Settings]\nOther=1\n")
                                          : "[Chart Settings]\nValue=" + stored + "\n"));
    if (whole) {
        QCOMPARE(Settings::getInt("Chart Settings", "Value", 1, int(min), int(max)), int(expected));
    } else {
        QCOMPARE(Settings::getNumber("Chart Settings", "Value", 7, min, max), expected);
    }
}

// umask(0) is set for the write only, so the 0600 checked below comes from writeAccessCodes itself
// and not from a strict user umask. The checks run after the old message handler is back, so their
// own failure messages are not taken into g_logged.
void TestSettingsPaths::accessCodesRoundTripOwnerOnly() {
    kestiva::test::TempSettings temp;
    AccessCodes codes;
    codes.factoryAccessCode = "f4ct0ry";
    codes.defaultUserPassword = "user;1=2";
    // These values contain blanks at both ends, ";" and "=", and non-ASCII letters, and all of
    // them must read back unchanged.
    codes.fieldServiceCode = " field service ";
    codes.certificateSheetPassword = QString::fromUtf8("zertifikat-ß");

    g_logged.clear();
    const QtMessageHandler old = qInstallMessageHandler(captureMessages);
    const mode_t oldMask = ::umask(0);  // the file must not depend on the user's umask
    const bool written = writeAccessCodes(codes);
    ::umask(oldMask);
    const AccessCodes back = accessCodes();
    qInstallMessageHandler(old);

    QVERIFY(written);
    QCOMPARE(accessFilePath(), temp.folder() + "/access.ini");
    QCOMPARE(fileMode(accessFilePath()), mode_t(0600));
    QCOMPARE(back.factoryAccessCode, codes.factoryAccessCode);
    QCOMPARE(back.defaultUserPassword, codes.defaultUserPassword);
    QCOMPARE(back.fieldServiceCode, codes.fieldServiceCode);
    QCOMPARE(back.certificateSheetPassword, codes.certificateSheetPassword);
    for (const QString &line : std::as_const(g_logged)) {
        QVERIFY2(!line.contains("f4ct0ry") && !line.contains("user;1"), qPrintable(line));
    }

    // The file is in the section and keys a person editing it expects.
    QFile file(accessFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The file begins with an [Access] section and uses the key names that a hand-written file
    // also uses.
    QVERIFY(text.startsWith("[Access]"));
    QVERIFY(text.contains("FactoryAccessCode=f4ct0ry"));
}

// Writing over an existing 0644 file leaves it at 0600. The write replaces the whole set, so
// FieldServiceCode, present before but empty in the new codes, reads back empty.
void TestSettingsPaths::accessFileMadeOwnerOnly() {
    kestiva::test::TempSettings temp;
    const QString path = temp.folder() + "/codes/access.ini";
    QVERIFY(QDir().mkpath(temp.folder() + "/codes"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Access]\nFactoryAccessCode=old\nFieldServiceCode=keep?\n");
    }
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    AccessCodes codes;
    codes.factoryAccessCode = "new";
    QVERIFY(writeAccessCodes(codes, path));
    QCOMPARE(fileMode(path), mode_t(0600));
    const AccessCodes back = readAccessCodes(path);
    QCOMPARE(back.factoryAccessCode, QStringLiteral("new"));
    QCOMPARE(back.fieldServiceCode, QString());  // the whole set is replaced

    // A hand-written file is read as well.
    const QString hand = temp.folder() + "/hand.ini";
    QFile file(hand);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "[Access]\nFactoryAccessCode=abc123\nDefaultUserPassword=9999\n"
        "FieldServiceCode=fs\nCertificateSheetPassword=sheet\n");
    file.close();
    // The hand-written file is made 0600 before reading, because accessFileMode shows that a file
    // with any group or other bit is not used.
    QVERIFY(::chmod(QFile::encodeName(hand).constData(), 0600) == 0);
    const AccessCodes handCodes = readAccessCodes(hand);
    QCOMPARE(handCodes.factoryAccessCode, QStringLiteral("abc123"));
    QCOMPARE(handCodes.defaultUserPassword, QStringLiteral("9999"));
    QCOMPARE(handCodes.fieldServiceCode, QStringLiteral("fs"));
    QCOMPARE(handCodes.certificateSheetPassword, QStringLiteral("sheet"));
}

void TestSettingsPaths::missingAccessFileGivesEmptyCodes() {
    kestiva::test::TempSettings temp;
    const AccessCodes codes = accessCodes();
    QVERIFY(codes.factoryAccessCode.isEmpty());
    QVERIFY(codes.defaultUserPassword.isEmpty());
    QVERIFY(codes.fieldServiceCode.isEmpty());
    QVERIFY(codes.certificateSheetPassword.isEmpty());
    // Reading a missing file creates no file and reports no problem.
    QVERIFY(!QFileInfo::exists(accessFilePath()));  // reading creates nothing
    QCOMPARE(accessFileProblem(), QString());       // nothing to tell either
    // With no codes configured nothing typed is ever accepted.
    QVERIFY(!kestiva::platform::codeMatches(QString(), codes.factoryAccessCode));
}

// Codes in a file that other users may read or write are not used; the
// problem names the file and how to mend it.
void TestSettingsPaths::accessFileMode_data() {
    // The mode column is in octal. Any group or other bit, whether read or write, makes the codes
    // unused, while owner-only modes, including read-only 0400, are accepted.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("used");
    QTest::newRow("0600") << 0600 << true;
    QTest::newRow("0400") << 0400 << true;
    QTest::newRow("0640 group reads") << 0640 << false;
    QTest::newRow("0644 all read") << 0644 << false;
    QTest::newRow("0660 group writes") << 0660 << false;
    QTest::newRow("0620 group writes only") << 0620 << false;
    QTest::newRow("0606 others read and write") << 0606 << false;
    QTest::newRow("0602 others write only") << 0602 << false;
}

// The codes are written, the file's mode is set from the row, and then the file is read. Unused
// codes come back empty, and the problem text names the file and the exact chmod command but never
// a code. The final check shows that reading does not change the mode.
void TestSettingsPaths::accessFileMode() {
    QFETCH(int, mode);
    QFETCH(bool, used);
    kestiva::test::TempSettings temp;
    AccessCodes codes;
    codes.factoryAccessCode = "f4ct0ry";
    codes.defaultUserPassword = "1234";
    codes.fieldServiceCode = "5678";
    codes.certificateSheetPassword = "sheet";
    QVERIFY(writeAccessCodes(codes));
    QVERIFY(::chmod(QFile::encodeName(accessFilePath()).constData(), mode_t(mode)) == 0);

    const AccessCodes read = accessCodes();
    const QString problem = accessFileProblem();
    if (used) {
        QCOMPARE(read.factoryAccessCode, codes.factoryAccessCode);
        QCOMPARE(read.defaultUserPassword, codes.defaultUserPassword);
        QCOMPARE(read.fieldServiceCode, codes.fieldServiceCode);
        QCOMPARE(read.certificateSheetPassword, codes.certificateSheetPassword);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QVERIFY(read.factoryAccessCode.isEmpty());
        QVERIFY(read.defaultUserPassword.isEmpty());
        QVERIFY(read.fieldServiceCode.isEmpty());
        QVERIFY(read.certificateSheetPassword.isEmpty());
        QVERIFY(!kestiva::platform::codeMatches("f4ct0ry", read.factoryAccessCode));
        QVERIFY2(problem.contains(accessFilePath() + " can be read or written by other users"),
                 qPrintable(problem));
        QVERIFY2(problem.contains("chmod 600 " + accessFilePath()), qPrintable(problem));
        QVERIFY(!problem.contains("f4ct0ry"));  // never the codes themselves
    }
    QCOMPARE(fileMode(accessFilePath()), mode_t(mode));  // reading changes nothing
}

// Only regular files are opened: a FIFO (whose open would wait for a writer
// for good) or a folder in the place of the settings file or the access file
// counts as missing, is left as it is, and the start-up's words name it once.
void TestSettingsPaths::notRegularFilesCountAsMissing_data() {
    // Each row swaps one of the two files for a FIFO or a folder, and the other file stays a
    // regular file.
    QTest::addColumn<bool>("accessFile");  // else the settings file
    QTest::addColumn<bool>("fifo");        // else a folder
    QTest::newRow("settings file, a FIFO") << false << true;
    QTest::newRow("settings file, a folder") << false << false;
    QTest::newRow("access file, a FIFO") << true << true;
    QTest::newRow("access file, a folder") << true << false;
}

void TestSettingsPaths::notRegularFilesCountAsMissing() {
    QFETCH(bool, accessFile);
    QFETCH(bool, fifo);
    kestiva::test::TempSettings temp;
    AccessCodes codes;
    codes.factoryAccessCode = "f4ct0ry";
    QVERIFY(writeAccessCodes(codes));
    QVERIFY(temp.writeIni("[Comm Settings]\nPort=3\n"));
    const QString path = accessFile ? accessFilePath() : Settings::filePath();
    QVERIFY(QFile::remove(path));
    // WatchedFifo counts how often its FIFO is opened, and the end of the test expects zero.
    std::unique_ptr<kestiva::test::WatchedFifo> pipe;
    if (fifo) {
        pipe = std::make_unique<kestiva::test::WatchedFifo>(path);
        QVERIFY(pipe->isValid());
    } else {
        QVERIFY(QDir().mkdir(path));
        // The folder is made 0700 so the only problem reported is that it is not a regular file,
        // not also that others may read it.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0700) == 0);  // not "others may read"
    }

    // With the settings file replaced, reads give the default "none". With the access file
    // replaced, the settings file is untouched and still gives 3.
    QCOMPARE(Settings::get("Comm Settings", "Port", "none"),
             accessFile ? QStringLiteral("3") : QStringLiteral("none"));
    kestiva::test::ScriptedPrompts prompts;
    if (!accessFile) {
        // Only a replaced settings file leads to a message box: a single box with Ok whose text
        // holds this phrase. A replaced access file must produce no box.
        prompts.expectMessage(Answer::Ok, "so the settings were not saved");  // see below
    }
    Settings::set("Comm Settings", "USBPort", "2");
    // Pumping until no box is waiting lets a deferred box be shown and answered by ScriptedPrompts
    // before the count is checked.
    QVERIFY(pumpUntil([] { return waitingBoxCount() == 0; }, 5000));
    QCOMPARE(prompts.remaining(), 0);
    // The write of USBPort has no effect while the settings file is not a regular file.
    QCOMPARE(Settings::get("Comm Settings", "USBPort", "none"),
             accessFile ? QStringLiteral("2") : QStringLiteral("none"));
    QCOMPARE(accessCodes().factoryAccessCode, accessFile ? QString() : codes.factoryAccessCode);
    if (accessFile) {
        // Writing the codes fails instead of replacing the FIFO or folder that stands in the
        // file's place.
        QVERIFY(!writeAccessCodes(codes));
    }

    // The start-up text equals the replaced file's own problem, names its path once, and the other
    // file adds nothing.
    const QString problem = startUpFileProblems();
    const QString own = accessFile ? accessFileProblem() : settingsFileProblem();
    QVERIFY2(own.startsWith(QStringLiteral("The %1 %2 is not a regular file")
                                .arg(accessFile ? "access file" : "settings file", path)),
             qPrintable(own));
    QCOMPARE(problem, own);  // the other file is fine: told once, alone
    QCOMPARE(problem.count(path), 1);
    QVERIFY(!problem.contains("f4ct0ry"));
    QCOMPARE(accessFile ? settingsFileProblem() : accessFileProblem(), QString());

    // Left as it was, and never opened.
    QCOMPARE(QFileInfo(path).isDir(), !fifo);
    if (pipe) {
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        QCOMPARE(pipe->openings(), 0);
    }
}

// A settings file that cannot take the settings any more while the program
// runs: a FIFO or a folder in its place, a file or a folder that may not be
// written, a folder path through a file, a name too long, a write the file
// system refuses part way (as a full disk does). Nothing is said inside the
// writes (they may run inside a procedure or a wait for the meter): once they
// have returned, the first setting dropped is told of in one box naming the
// file (and the system's cause); the settings dropped after it say nothing,
// nor do those dropped after the start-up has told of the file. The FIFO is
// never opened.
void TestSettingsPaths::settingsNotSavedToldOnce_data() {
    // The error column is the errno whose strerror text must appear in the box; 0 selects the "not
    // a regular file" wording instead.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("atStartUp");  // there when the start-up looked
    QTest::addColumn<int>("error");       // the system's cause; 0: not a regular file
    QTest::newRow("a FIFO while the program runs") << "fifo" << false << 0;
    QTest::newRow("a folder while the program runs") << "folder" << false << 0;
    QTest::newRow("a FIFO the start-up told of") << "fifo" << true << 0;
    QTest::newRow("a file made read-only") << "read-only file" << false << EACCES;
    QTest::newRow("its folder made read-only") << "read-only folder" << false << EACCES;
    QTest::newRow("a folder path through a file") << "through a file" << false << ENOTDIR;
    QTest::newRow("a folder name too long") << "name too long" << false << ENAMETOOLONG;
    QTest::newRow("a write refused part way") << "write refused" << false << EFBIG;
}

// Each row breaks the settings file or its folder, makes the same three writes in two rounds, and
// then checks that one box, or none if the start-up already told of the fault, came after the
// writes returned and that the file's bytes are unchanged.
void TestSettingsPaths::settingsNotSavedToldOnce() {
    QFETCH(QString, fault);
    QFETCH(bool, atStartUp);
    QFETCH(int, error);
    kestiva::test::TempSettings temp;
    QVERIFY(temp.writeIni("[LogSetting]\nSampleTime=5\n"));
    kestiva::test::ScriptedPrompts prompts;
    std::unique_ptr<kestiva::test::WatchedFifo> pipe;
    // The guard makes the fixture's folder writable again whichever row ran. After "read-only
    // folder" set it to 0555, its entries could not otherwise be removed.
    const auto restoreModes =
        qScopeGuard([&] { ::chmod(QFile::encodeName(temp.folder()).constData(), 0700); });
    // This applies the row's fault. The "through a file" and "name too long" rows move the
    // settings folder with setFolder instead of touching the file. "write refused" does nothing
    // here; its fault is a file size limit held only around the writes below.
    const auto replace = [&] {
        const QString path = Settings::filePath();
        if (fault == "fifo") {
            QVERIFY(QFile::remove(path));
            pipe = std::make_unique<kestiva::test::WatchedFifo>(path);
            QVERIFY(pipe->isValid());
        } else if (fault == "folder") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        } else if (fault == "read-only file") {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        } else if (fault == "read-only folder") {
            QVERIFY(::chmod(QFile::encodeName(temp.folder()).constData(), 0555) == 0);
        } else if (fault == "through a file") {
            QVERIFY(kestiva::test::writeFile(temp.folder() + "/plain", "a file"));
            // The folder path runs through "plain", which is a regular file, so creating the
            // settings folder fails with ENOTDIR.
            Settings::setFolder(temp.folder() + "/plain/settings");
        } else if (fault == "name too long") {
            // A single 300-character path part is longer than the usual 255-byte name limit of
            // Linux file systems, which gives ENAMETOOLONG.
            Settings::setFolder(temp.folder() + "/" + QString(300, QLatin1Char('s')));
        }
    };
    // In the start-up case the fault is in place before startUpFileProblems() looks, so the
    // start-up reports it and later dropped writes stay silent. In the other case the start-up
    // finds nothing, one write succeeds, and then the fault is applied.
    if (atStartUp) {
        replace();
        QCOMPARE(startUpFileProblems(), settingsFileProblem());
        QVERIFY(!startUpFileProblems().isEmpty());
    } else {
        QCOMPARE(startUpFileProblems(), QString());
        Settings::set("LogSetting", "SampleTime", "6");
        QCOMPARE(Settings::get("LogSetting", "SampleTime"), QStringLiteral("6"));
        replace();
    }
    const QString path = Settings::filePath();
    // The file's bytes (a FIFO is never opened, not even here).
    const auto content = [&] { return pipe ? QByteArray() : kestiva::test::contentOf(path); };
    const QByteArray before = content();
    // The exact box text expected for the row. The path is given in native separators, and the
    // cause is the system's strerror text for the row's errno.
    const QString told =
        error == 0
            ? QStringLiteral(
                  "The settings file %1 is not a regular file, so the settings were not saved, "
                  "nor will any be while it is there. Remove it or put a regular file in its "
                  "place.")
                  .arg(QDir::toNativeSeparators(path))
            : QStringLiteral(
                  "The settings file %1 cannot be written (%2), so the settings were not saved, "
                  "nor will any be until it can. Check that the file and its folder may be "
                  "written and that its disk has space.")
                  .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(error)));
    if (!atStartUp) {
        prompts.expectMessage(Answer::Ok, told);
    }
    // What a window's close saves: several keys, one after the other, each
    // of them, twice over, inside a window's work.
    for (int round = 0; round < 2; ++round) {
        // A snapshot of the box count, so the wait inside the block detects only a box raised by
        // this round's writes.
        const qsizetype boxesBefore = prompts.requests.size();
        {
            // The scope objects in this block are held across the three writes and the 100 ms
            // wait. The box may appear only after they are gone, at the end of the block.
            const PromptOwnerScope work(nullptr);
            const kestiva::test::WithoutFileOverride asUser;
            std::optional<kestiva::test::FileSizeLimit> sizeLimit;
            if (fault == "write refused") {
                // A 16-byte limit is below the size the file already has, so rewriting it fails
                // partway, as on a full disk.
                sizeLimit.emplace(16);  // below what the file holds
                QVERIFY(sizeLimit->isValid());
            }
            Settings::set("LogSetting", "SampleTime", "7");
            Settings::set("Chart Settings", "NumPoints0", "30");
            Settings::set("Chart Settings", "ChartSampleTime0", "5");
            // Not told inside the writes, nor while the work waits.
            QVERIFY(!pumpUntil([&] { return prompts.requests.size() > boxesBefore; }, 100));
        }
        // Once the block is left, the box is shown and answered. By the end of each round the
        // total is one box, or none when the start-up already told of the fault.
        QVERIFY(pumpUntil([] { return waitingBoxCount() == 0; }, 5000));
        QCOMPARE(prompts.requests.size(), atStartUp ? 0 : 1);
    }
    QCOMPARE(prompts.remaining(), 0);
    if (!atStartUp) {
        const kestiva::test::PromptRequest &box = prompts.requests.first();
        QCOMPARE(box.text, told);
        QCOMPARE(box.buttons, Buttons::Ok);
        QCOMPARE(box.icon, Icon::Exclamation);
    }
    // Nothing written: the file (or what stands in its place) as it was. (A
    // file that is there but cannot be written is still read, and the store
    // may keep what it could not save for the rest of the run.)
    if (error == 0) {
        QCOMPARE(Settings::get("LogSetting", "SampleTime", "none"), QStringLiteral("none"));
    }
    // The file's bytes are the same as before the writes; for a FIFO both sides are empty, because
    // it is never opened.
    QCOMPARE(content(), before);
    QCOMPARE(QFileInfo(path).isDir(), fault == "folder");
    if (pipe) {
        QCOMPARE(pipe->openings(), 0);
    }
}

// Matching is exact: case matters, nothing is trimmed, and an empty code matches no typed text at
// all.
void TestSettingsPaths::codeMatches_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "1234"
                          << "1234" << true;
    QTest::newRow("different") << "1235"
                               << "1234" << false;
    QTest::newRow("case matters") << "ABC"
                                  << "abc" << false;
    QTest::newRow("trailing blank") << "abc "
                                    << "abc" << false;
    QTest::newRow("empty code, empty typed") << ""
                                             << "" << false;
    QTest::newRow("empty code, null typed") << QString() << QString() << false;
    QTest::newRow("empty code, typed text") << "anything"
                                            << "" << false;
    QTest::newRow("typed nothing") << ""
                                   << "1234" << false;
}

void TestSettingsPaths::codeMatches() {
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(bool, matches);
    QCOMPARE(kestiva::platform::codeMatches(typed, code), matches);
}

// The expected name comes from the password entry of the real user id, and only when there is no
// such entry from the USER variable.
void TestSettingsPaths::userName() {
    const QString name = kestiva::platform::userName();
    QVERIFY(!name.isEmpty());
    const passwd *entry = ::getpwuid(::getuid());
    QCOMPARE(name, entry ? QString::fromLocal8Bit(entry->pw_name) : qEnvironmentVariable("USER"));
}

void TestSettingsPaths::mapDefaultPath_data() {
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("mapped");
    const QString home = homeSlash();
    const QString name = kestiva::platform::userName();
    QTest::newRow("user documents")
        << "c:\\users\\" + name + "\\Documents\\x.txt" << home + "Documents/x.txt";
    QTest::newRow("user folder, other case")
        << "C:\\Users\\" + name.toUpper() + "\\Documents\\" << home + "Documents/";
    QTest::newRow("user folder itself") << "c:\\users\\" + name + "\\" << home;
    QTest::newRow("user folder without slash") << "c:\\users\\" + name << home;
    QTest::newRow("users folder") << "c:\\users\\" << home;
    QTest::newRow("other user") << "c:\\users\\Public\\x.txt" << home + "Public/x.txt";
    QTest::newRow("log default") << "c:\\veltrum\\KX4_log.txt" << home + "veltrum/KX4_log.txt";
    QTest::newRow("drive root") << "c:\\" << home;
    QTest::newRow("drive root upper case") << "C:\\Data\\" << home + "Data/";
    QTest::newRow("not the users folder") << "c:\\usersfoo\\x" << home + "usersfoo/x";
    QTest::newRow("other drive") << "d:\\data\\x.txt"
                                 << "d:/data/x.txt";
    QTest::newRow("relative") << "logs\\today\\a.txt"
                              << "logs/today/a.txt";
    QTest::newRow("already a Linux path") << "/var/tmp/a.txt"
                                          << "/var/tmp/a.txt";
    QTest::newRow("drive without slash") << "c:x.txt"
                                         << "c:x.txt";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSettingsPaths::mapDefaultPath() {
    QFETCH(QString, windows);
    QFETCH(QString, mapped);
    QCOMPARE(kestiva::platform::mapDefaultPath(windows), mapped);
}

// Only a leading "/" counts as absolute. Windows drive text such as "c:\data", and an empty path,
// are relative.
void TestSettingsPaths::isRelativePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute") << "/home/u/data" << false;
    QTest::newRow("root") << "/" << false;
    QTest::newRow("plain name") << "data" << true;
    QTest::newRow("dot") << "./data" << true;
    QTest::newRow("parent") << "../data" << true;
    QTest::newRow("windows text") << "c:\\data" << true;
    QTest::newRow("empty") << "" << true;
}

void TestSettingsPaths::isRelativePath() {
    QFETCH(QString, path);
    QFETCH(bool, relative);
    QCOMPARE(kestiva::platform::isRelativePath(path), relative);
}

// createFolder makes one level only, returns true if the folder already exists, and returns false
// for a regular file or an empty path. driveOfPath gives "/" for an absolute path and an empty
// string for a relative or empty one.
void TestSettingsPaths::foldersAndDrive() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fresh = dir.path() + "/fresh";
    QVERIFY(!folderExists(fresh));
    QVERIFY(createFolder(fresh));
    QVERIFY(folderExists(fresh));
    QVERIFY(createFolder(fresh));  // already there: still true

    QVERIFY(!createFolder(dir.path() + "/missing/deeper"));  // one level only
    QVERIFY(!folderExists(dir.path() + "/missing"));

    QFile file(dir.path() + "/plain.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!folderExists(file.fileName()));
    QVERIFY(!createFolder(file.fileName()));
    QVERIFY(!folderExists(QString()));
    QVERIFY(!createFolder(QString()));

    QCOMPARE(driveOfPath(fresh), QStringLiteral("/"));
    QCOMPARE(driveOfPath("/"), QStringLiteral("/"));
    QCOMPARE(driveOfPath("relative/path"), QString());
    QCOMPARE(driveOfPath(QString()), QString());
}

// Runs every private slot in declaration order under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSettingsPaths)
#include "tst_settings_paths.moc"
