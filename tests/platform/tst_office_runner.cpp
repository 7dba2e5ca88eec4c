// The LibreOffice runner with stand-in converters (shell scripts that behave
// as the office does, or fails to): finding the program, the argument list,
// the private profile and its lock, the verdicts, one conversion at a time,
// and the process group killed after the time limit and at program end.

#include "platform/OfficeRunner.h"
#include "support/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/types.h>

using namespace kestiva::platform;
using kestiva::test::processGone;

namespace {

// Returns 0 when the file cannot be opened or holds no number, so callers check for a positive id;
// trimmed() drops the newline that the script's echo writes after the id.
qint64 readPid(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

// Writes both the converter scripts and plain data files such as sources and old PDFs. It returns
// false on an open failure or a short write. The permissions then replace every bit with owner
// read and write, plus owner execute only when asked, so the non-executable case really is not
// runnable.
bool writeExecutable(const QString &path, const QByteArray &text, bool executable = true) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        return false;
    }
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) {
        p |= QFile::ExeOwner;
    }
    return f.setPermissions(p);
}

// A converter that records its arguments and process id in dir, finds the
// output folder and source in its arguments as the office does, then runs
// behaviour (with $out the folder and $stem the source's name less its
// extension).
QString standIn(const QString &dir, const QByteArray &behaviour) {
    // The script's name is fixed, so a second standIn call in the same folder overwrites the first
    // converter along with its args and pid files.
    const QString path = dir + QStringLiteral("/converter");
    // The shell preamble writes each argument on its own line to $dir/args and its own id to
    // $dir/pid. It sets out to the argument after --outdir and src to the last argument, then cuts
    // the last extension from src's base name, so "-filled copy.fods" gives the stem "-filled
    // copy". The behaviour text goes at the end so it can use dir, out and stem.
    const QByteArray script =
        "#!/bin/sh\n"
        "dir='" +
        dir.toUtf8() +
        "'\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/args\"\n"
        "echo $$ > \"$dir/pid\"\n"
        "prev=; for a in \"$@\"; do\n"
        "  [ \"$prev\" = --outdir ] && out=$a; prev=$a; src=$a\n"
        "done\n"
        "stem=$(basename \"$src\"); stem=${stem%.*}\n" +
        behaviour + "\n";
    // An empty path means the script could not be written.
    return writeExecutable(path, script) ? path : QString();
}

// Returns an empty list when the converter never ran and left no args file.
QStringList argumentsSeen(const QString &dir) {
    QFile f(dir + QStringLiteral("/args"));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// cache_ becomes the cache home for the whole run, so the private profile folder lands inside it.
// oldPath_ holds PATH so every test that replaces it gets it back.
class TestOfficeRunner : public QObject {
    Q_OBJECT

    QTemporaryDir cache_;
    QByteArray oldPath_;

private slots:
    void initTestCase() {
        QVERIFY(cache_.isValid());
        // This is set before any conversion so that the cache location, and with it the profile
        // folder, resolves under the temporary folder; the checks at 355 and 357 rely on it.
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
        oldPath_ = qgetenv("PATH");
    }
    // QTest runs this after each test function. It clears the hand-set program and resets the time
    // limit, where 0 gives back the default (see 448-449). It also restores the PATH that
    // findsTheConverterOnThePath overwrites.
    void cleanup() {
        setOfficeProgram(QString());
        setOfficeTimeoutMs(0);
        qputenv("PATH", oldPath_);
    }

    void findsTheConverterOnThePath_data();
    void findsTheConverterOnThePath();
    void runsWithArgumentsAndPrivateProfile();
    void usesAThrowAwayProfileWhileTheLockIsHeld();
    void judgesTheConversion_data();
    void judgesTheConversion();
    void killsTheWholeGroupAfterTheTimeLimit();
    void killsTheWholeGroupAtProgramEnd();
    void refusesASecondConversionMeanwhile();
};

// These rows show that soffice is preferred when both names exist, and that a file without execute
// permission is passed over for the next name.
void TestOfficeRunner::findsTheConverterOnThePath_data() {
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("notExecutable");
    QTest::addColumn<QString>("found");  // empty: none
    QTest::newRow("both") << QStringList{"soffice", "libreoffice"} << QStringList{} << "soffice";
    QTest::newRow("libreoffice only")
        << QStringList{"libreoffice"} << QStringList{} << "libreoffice";
    QTest::newRow("soffice not executable")
        << QStringList{"libreoffice"} << QStringList{"soffice"} << "libreoffice";
    QTest::newRow("none") << QStringList{} << QStringList{"soffice", "libreoffice"} << "";
}

void TestOfficeRunner::findsTheConverterOnThePath() {
    QFETCH(QStringList, executables);
    QFETCH(QStringList, notExecutable);
    QFETCH(QString, found);
    QTemporaryDir bin;
    for (const QString &name : executables) {
        QVERIFY(writeExecutable(bin.filePath(name), "#!/bin/sh\nexit 0\n"));
    }
    for (const QString &name : notExecutable) {
        QVERIFY(writeExecutable(bin.filePath(name), "#!/bin/sh\nexit 0\n", false));
    }
    // The temporary bin folder is the only PATH entry, so only its files can be found.
    qputenv("PATH", bin.path().toUtf8());
    QCOMPARE(officeProgram(), found.isEmpty() ? QString() : bin.filePath(found));

    QTemporaryDir work;
    const QString source = work.filePath("c.fods");
    // The found script exits 0 without writing a PDF, so a found program yields Failed, while no
    // program at all yields NotInstalled.
    QVERIFY(writeExecutable(source, "x", false));
    const OfficeResult r = convertToPdf(source, work.path());
    if (found.isEmpty()) {
        QCOMPARE(r.status, OfficeStatus::NotInstalled);
    } else {
        QCOMPARE(r.status, OfficeStatus::Failed);  // ran, wrote no PDF
    }

    // A program set by hand wins; one that cannot start counts as missing.
    setOfficeProgram(work.filePath("no-such-office"));
    QCOMPARE(officeProgram(), work.filePath("no-such-office"));
    QCOMPARE(convertToPdf(source, work.path()).status, OfficeStatus::NotInstalled);
}

void TestOfficeRunner::runsWithArgumentsAndPrivateProfile() {
    QTemporaryDir work;
    // printf turns %% into %, so the PDF starts with "%PDF-1.7".
    setOfficeProgram(standIn(work.path(), "printf '%%PDF-1.7\\n' > \"$out/$stem.pdf\""));
    // Names with blanks and a leading dash stay single arguments, as absolute paths.
    QVERIFY(QDir(work.path()).mkdir("out dir"));
    QVERIFY(writeExecutable(work.filePath("-filled copy.fods"), "x", false));
    // The source and output folder are given relative to the changed current folder. The expected
    // argument list at 358 shows the runner passes them as absolute paths, which keeps the leading
    // dash from being read as an option.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(work.path());
    const OfficeResult r = convertToPdf("-filled copy.fods", "out dir");
    QDir::setCurrent(oldCurrent);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(r.pdfPath, work.filePath("out dir/-filled copy.pdf"));

    const QString profile = officeProfileFolder();
    QCOMPARE(QFileInfo(profile).path(),
             QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    QVERIFY(profile.startsWith(cache_.path()));
    // This is the exact order of the nine arguments, with the profile as a file URL.
    // usesAThrowAwayProfileWhileTheLockIsHeld relies on it when it takes args[3] as the profile
    // argument.
    QCOMPARE(argumentsSeen(work.path()),
             (QStringList{"--headless", "--norestore", "--nolockcheck",
                          "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                          "--convert-to", "pdf", "--outdir", work.filePath("out dir"),
                          work.filePath("-filled copy.fods")}));
    // The profile's lock is released afterwards.
    QLockFile lock(profile + ".lock");
    // A zero-timeout tryLock succeeds only if no lock on the profile is held, so this shows
    // convertToPdf released its lock.
    QVERIFY(lock.tryLock(0));
}

void TestOfficeRunner::usesAThrowAwayProfileWhileTheLockIsHeld() {
    QTemporaryDir work;
    // $4 is the UserInstallation argument. The script strips the URL prefix and creates that
    // folder, so the check at 387 shows the runner removes a profile folder that really existed.
    setOfficeProgram(standIn(work.path(),
                             "mkdir -p \"${4#-env:UserInstallation=file://}\"\n"
                             "printf '%%PDF-' > \"$out/$stem.pdf\""));
    // The lock file's folder must exist before QLockFile can create the lock.
    QVERIFY(QDir().mkpath(QFileInfo(officeProfileFolder()).path()));
    // Holding the profile's lock in this process makes the runner choose another profile.
    QLockFile other(officeProfileFolder() + ".lock");  // as another Kestiva holds it
    QVERIFY(other.tryLock(0));
    QVERIFY(writeExecutable(work.filePath("c.fods"), "x", false));
    const OfficeResult r = convertToPdf(work.filePath("c.fods"), work.path());
    QVERIFY2(r.ok(), qPrintable(r.detail));

    const QStringList args = argumentsSeen(work.path());
    QCOMPARE(args.size(), 9);
    const QString prefix = QStringLiteral("-env:UserInstallation=");
    QVERIFY(args[3].startsWith(prefix));
    const QString used = QUrl(args[3].mid(prefix.size())).toLocalFile();
    QVERIFY2(used != officeProfileFolder(), qPrintable(used));
    QVERIFY2(used.startsWith(QDir::tempPath() + "/kestiva-office-"), qPrintable(used));
    QVERIFY2(!QFileInfo::exists(used), "the throw-away profile stays behind");
}

// detail is matched as a substring at 428, so an empty detail matches any text. oldPdf puts
// "%PDF-old" at cert.pdf beforehand. The "an old PDF is no new one" row shows that a file already
// there is not accepted as the result.
void TestOfficeRunner::judgesTheConversion_data() {
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<bool>("oldPdf");  // a PDF of that name there before
    QTest::addColumn<OfficeStatus>("status");
    QTest::addColumn<QString>("detail");
    QTest::newRow("writes a PDF, exits 0")
        << QByteArray("printf '%%PDF-1.7\\n' > \"$out/$stem.pdf\"") << false << OfficeStatus::Ok
        << "";
    QTest::newRow("replaces an old PDF") << QByteArray("printf '%%PDF-1.7\\n' > \"$out/$stem.pdf\"")
                                         << true << OfficeStatus::Ok << "";
    QTest::newRow("exits 0, writes nothing")
        << QByteArray("echo 'Error: source file could not be loaded'") << false
        << OfficeStatus::Failed << "source file could not be loaded";
    QTest::newRow("an old PDF is no new one")
        << QByteArray("exit 0") << true << OfficeStatus::Failed << "no PDF written";
    QTest::newRow("writes something else") << QByteArray("echo '<html>' > \"$out/$stem.pdf\"")
                                           << false << OfficeStatus::Failed << "not a PDF";
    // A PDF-looking file does not save the run: a non-zero exit still gives Failed.
    QTest::newRow("writes a PDF, exits 1")
        << QByteArray("printf '%%PDF-' > \"$out/$stem.pdf\"; echo 'no filter' >&2; exit 1") << false
        << OfficeStatus::Failed << "exit code 1";
    QTest::newRow("killed by a signal")
        << QByteArray("printf '%%PDF-' > \"$out/$stem.pdf\"; kill -9 $$") << false
        << OfficeStatus::Failed << "crashed";
}

void TestOfficeRunner::judgesTheConversion() {
    QFETCH(QByteArray, behaviour);
    QFETCH(bool, oldPdf);
    QFETCH(OfficeStatus, status);
    QFETCH(QString, detail);
    QTemporaryDir work;
    setOfficeProgram(standIn(work.path(), behaviour));
    QVERIFY(writeExecutable(work.filePath("cert.fods"), "x", false));
    if (oldPdf) {
        QVERIFY(writeExecutable(work.filePath("cert.pdf"), "%PDF-old", false));
    }
    const OfficeResult r = convertToPdf(work.filePath("cert.fods"), work.path());
    QCOMPARE(r.status, status);
    QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
    // pdfPath is filled only when the status is Ok.
    QCOMPARE(r.pdfPath, status == OfficeStatus::Ok ? work.filePath("cert.pdf") : QString());
    QVERIFY(!officeBusy());
}

// The script starts a background sleep as its own child, records its id, and writes a PDF before
// sleeping. The one-second limit still gives TimedOut despite the PDF. The child outlives the
// script unless the runner ends the whole process group.
void TestOfficeRunner::killsTheWholeGroupAfterTheTimeLimit() {
    QTemporaryDir work;
    setOfficeProgram(standIn(work.path(),
                             "sleep 30 & echo $! > \"$dir/child\"\n"
                             "printf '%%PDF-' > \"$out/$stem.pdf\"\nsleep 30"));
    setOfficeTimeoutMs(1000);
    QCOMPARE(officeTimeoutMs(), 1000);
    QVERIFY(writeExecutable(work.filePath("cert.fods"), "x", false));
    const OfficeResult r = convertToPdf(work.filePath("cert.fods"), work.path());
    QCOMPARE(r.status, OfficeStatus::TimedOut);
    const qint64 pid = readPid(work.filePath("pid"));
    const qint64 child = readPid(work.filePath("child"));
    QVERIFY(pid > 0 && child > 0);
    QVERIFY(processGone(pid));
    QVERIFY(kestiva::test::waitUntilGone(child));
    // Setting 0 restores kOfficeTimeoutMs, as the next check shows.
    setOfficeTimeoutMs(0);
    QCOMPARE(officeTimeoutMs(), kOfficeTimeoutMs);
}

void TestOfficeRunner::killsTheWholeGroupAtProgramEnd() {
    QTemporaryDir work;
    setOfficeProgram(standIn(work.path(), "sleep 300 & echo $! > \"$dir/child\"\nsleep 300"));
    QVERIFY(writeExecutable(work.filePath("cert.fods"), "x", false));
    const QString childFile = work.filePath("child");
    // The timer fires while convertToPdf is still waiting, so the stop comes from inside the call.
    // It waits for the child file so that the background sleep is known to exist before stopOffice
    // is called.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileInfo::exists(childFile)) {
            poll.stop();
            stopOffice();
        }
    });
    poll.start();
    // Left alone it would time out.
    const OfficeResult r = convertToPdf(work.filePath("cert.fods"), work.path(), 30000);
    QCOMPARE(r.status, OfficeStatus::Failed);
    QVERIFY2(r.detail.contains("stopped"), qPrintable(r.detail));
    QVERIFY(processGone(readPid(work.filePath("pid"))));
    const qint64 child = readPid(childFile);
    QVERIFY(kestiva::test::waitUntilGone(child));

    // A stray child left by a converter that ended normally goes as well.
    setOfficeProgram(standIn(work.path(),
                             "sleep 30 & echo $! > \"$dir/stray\"\n"
                             "printf '%%PDF-' > \"$out/$stem.pdf\""));
    QVERIFY(convertToPdf(work.filePath("cert.fods"), work.path()).ok());
    const qint64 stray = readPid(work.filePath("stray"));
    QVERIFY(stray > 0);
    QVERIFY(kestiva::test::waitUntilGone(stray));
}

void TestOfficeRunner::refusesASecondConversionMeanwhile() {
    QTemporaryDir work;
    setOfficeProgram(standIn(work.path(), "sleep 0.5; printf '%%PDF-' > \"$out/$stem.pdf\""));
    QVERIFY(writeExecutable(work.filePath("one.fods"), "x", false));
    QVERIFY(writeExecutable(work.filePath("two.fods"), "x", false));
    std::optional<OfficeResult> second;
    bool busyMeanwhile = false;
    QTimer::singleShot(100, [&] {
        busyMeanwhile = officeBusy();
        second = convertToPdf(work.filePath("two.fods"), work.path());
    });
    QVERIFY(!officeBusy());
    const OfficeResult first = convertToPdf(work.filePath("one.fods"), work.path());
    QVERIFY2(first.ok(), qPrintable(first.detail));
    QVERIFY(busyMeanwhile);
    // has_value proves the timer fired while the first conversion was under way.
    QVERIFY(second.has_value());
    QCOMPARE(second->status, OfficeStatus::Busy);
    QVERIFY(!QFileInfo::exists(work.filePath("two.pdf")));
    // Once the first call has returned, the busy flag is cleared again.
    QVERIFY(!officeBusy());
}

QTEST_GUILESS_MAIN(TestOfficeRunner)
#include "tst_office_runner.moc"
