// The file window's core alone (no widgets): the folder list's entries (the
// chain from the root, the subfolders one step deeper, the current entry),
// the folders it refuses, the files, the drives, and the path rules of "OK".

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "filewindow/FolderListing.h"

using kestiva::filewindow::FolderListing;
using kestiva::filewindow::OkPath;
using kestiva::filewindow::okPathFor;

// Qt Test runs the private slots in the order declared, after initTestCase has built one folder
// tree inside a temporary directory that is shared by every test.
class FolderListingTest : public QObject {
    Q_OBJECT

    QTemporaryDir tree_;
    QString one_;  // holds B.txt, f1.txt, f2.log and the folders alpha and Beta

private slots:
    void initTestCase() {
        QVERIFY(tree_.isValid());
        // cleanPath gives one_ the same form that listing.path() reports, so the later comparisons
        // can be exact.
        one_ = QDir::cleanPath(tree_.filePath(QStringLiteral("one")));
        for (const char *folder : {"alpha", "Beta"}) {
            QVERIFY(QDir().mkpath(QDir(one_).filePath(QLatin1String(folder))));
        }
        // The files are created out of order, so the sorted list checked in entriesFromTheRootDown
        // can only come from the listing itself.
        for (const char *name : {"f2.log", "B.txt", "f1.txt"}) {
            QFile f(QDir(one_).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    // The root, each folder down to the open one, then its subfolders (case
    // ignored in their order), two blanks deeper a step; the open folder's
    // own entry is the current one.
    void entriesFromTheRootDown() {
        FolderListing listing;
        // The trailing "/./" checks that setPath cleans what it is given: path() must equal one_
        // without it.
        QVERIFY(listing.setPath(one_ + QStringLiteral("/./")));
        QCOMPARE(listing.path(), one_);
        // This builds the expected chain. For one_ = "/tmp/x/one" the texts are "/", "  tmp", "
        // x", "      one" and the paths are "/", "/tmp", "/tmp/x", "/tmp/x/one".
        const QStringList parts = one_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QStringList texts{QStringLiteral("/")};
        QStringList paths{QStringLiteral("/")};
        for (int k = 0; k < parts.size(); ++k) {
            texts << QString(2 * (k + 1), QLatin1Char(' ')) + parts.at(k);
            paths << QLatin1Char('/') + parts.mid(0, k + 1).join(QLatin1Char('/'));
        }
        // The open folder's entry is the last one in the chain, taken before the subfolders are
        // added; in the example above it is entry 3.
        const int current = int(texts.size()) - 1;
        // Subfolders sit two blanks deeper than the open folder. With four chain entries the open
        // folder has 6 blanks and its subfolders have 8.
        const QString deeper(2 * texts.size(), QLatin1Char(' '));
        // "alpha" before "Beta" shows that case is ignored, since a plain character order would
        // put "Beta" first.
        texts << deeper + QStringLiteral("alpha") << deeper + QStringLiteral("Beta");
        paths << QDir(one_).filePath(QStringLiteral("alpha"))
              << QDir(one_).filePath(QStringLiteral("Beta"));
        QStringList textsSeen, pathsSeen;
        for (const FolderListing::Entry &entry : listing.entries()) {
            textsSeen << entry.text;
            pathsSeen << entry.path;
        }
        QCOMPARE(textsSeen, texts);
        QCOMPARE(pathsSeen, paths);
        QCOMPARE(listing.currentEntry(), current);
        // Only the files appear here; the folders alpha and Beta do not.
        QCOMPARE(listing.files(), (QStringList{"B.txt", "f1.txt", "f2.log"}));
    }

    // What cannot be shown leaves the listing as it was.
    void refusedFolders_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << tree_.filePath(QStringLiteral("missing"));
        QTest::newRow("a file") << QDir(one_).filePath(QStringLiteral("f1.txt"));
    }
    void refusedFolders() {
        QFETCH(QString, folder);
        FolderListing listing;
        // On a fresh listing a refused path returns false and leaves the path, entries and files
        // empty.
        QVERIFY(!listing.setPath(folder));
        QCOMPARE(listing.path(), QString());
        QVERIFY(listing.entries().isEmpty());
        QVERIFY(listing.files().isEmpty());
        // After a good setPath, a refused one must keep the path and the number of entries
        // unchanged.
        QVERIFY(listing.setPath(one_));
        const int entries = int(listing.entries().size());
        QVERIFY(!listing.setPath(folder));
        QCOMPARE(listing.path(), one_);
        QCOMPARE(int(listing.entries().size()), entries);
    }

    // The root is its own single entry, with the folders below it.
    void theRoot() {
        FolderListing listing;
        QVERIFY(listing.setPath(QStringLiteral("/")));
        QCOMPARE(listing.path(), QStringLiteral("/"));
        QCOMPARE(listing.currentEntry(), 0);
        QCOMPARE(listing.entries().first().text, QStringLiteral("/"));
        // Each later entry is a subfolder of the root. It is indented two blanks, and its path has
        // a single leading slash, so joining "/" with a name never gives "//name".
        for (int k = 1; k < listing.entries().size(); ++k) {
            QVERIFY(listing.entries().at(k).text.startsWith(QStringLiteral("  ")));
            QVERIFY(listing.entries().at(k).path.startsWith(QLatin1Char('/')));
            QVERIFY(!listing.entries().at(k).path.startsWith(QStringLiteral("//")));
        }
    }

    // The drives are the mounted volumes' roots, and a folder's drive is one of them.
    void drives() {
        const QStringList roots = FolderListing::driveRoots();
        QVERIFY(roots.contains(QStringLiteral("/")));
        for (const QString &root : roots) {
            // QVERIFY2 prints the root that is not a directory.
            QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
        }
        QCOMPARE(FolderListing::driveOf(QStringLiteral("/")), QStringLiteral("/"));
        // Whatever volume holds the temporary folder, its drive must be one of the listed roots.
        QVERIFY2(roots.contains(FolderListing::driveOf(one_)),
                 qPrintable(FolderListing::driveOf(one_)));
    }

    void okPathRules_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("legal");
        // A name starting with "/" replaces the folder. An empty name gives the folder and a
        // slash. Otherwise the folder and name are joined by one slash.
        QTest::newRow("folder and name") << "/data/logs"
                                         << "a.txt"
                                         << "/data/logs/a.txt" << true;
        QTest::newRow("root and name: one slash") << "/"
                                                  << "a.txt"
                                                  << "/a.txt" << true;
        QTest::newRow("typed path replaces the folder") << "/data/logs"
                                                        << "/home/u/b.txt"
                                                        << "/home/u/b.txt" << true;
        QTest::newRow("typed path under the root") << "/"
                                                   << "/b.txt"
                                                   << "/b.txt" << true;
        QTest::newRow("empty name: the folder and a slash") << "/data"
                                                            << ""
                                                            << "/data/" << true;
        // Joining "/" and "a//b" first gives "//a//b". Only the first doubled slash collapses,
        // which leaves "/a//b".
        QTest::newRow("only the first doubled slash") << "/"
                                                      << "a//b"
                                                      << "/a//b" << true;
        // "/d" and "a//b" join to "/d/a//b". Here the first doubled slash is inside the name, so
        // the result is "/d/a/b".
        QTest::newRow("doubled slash in the name") << "/d"
                                                   << "a//b"
                                                   << "/d/a/b" << true;
        // The path is still built even when the folder is missing or relative, but legal is false.
        // An empty folder gives "/a.txt".
        QTest::newRow("no folder") << ""
                                   << "a.txt"
                                   << "/a.txt" << false;
        QTest::newRow("relative folder") << "rel"
                                         << "a.txt"
                                         << "rel/a.txt" << false;
    }
    void okPathRules() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, legal);
        const OkPath ok = okPathFor(folder, name);
        QCOMPARE(ok.path, path);
        QCOMPARE(ok.legal, legal);
    }
};

// This runs under a QCoreApplication, because the core needs no widgets.
QTEST_GUILESS_MAIN(FolderListingTest)
#include "tst_folder_listing.moc"
