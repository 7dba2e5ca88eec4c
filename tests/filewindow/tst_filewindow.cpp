// The file window driven offscreen: "OK" (its path rules are the core's, in
// tst_folder_listing), "Exit" and the close box, the default split into
// folder and name, the window keeping its state between uses, clicks in the
// drive, folder and file lists; a file choice the prompt service answers
// itself.

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "filewindow/FileSelectWindow.h"
#include "platform/Paths.h"
#include "shared/SharedState.h"
#include "support/FileWindowDriver.h"
#include "support/ScriptedPrompts.h"

using namespace kestiva;
using filewindow::fileSelectWindow;
using filewindow::FileSelectWindow;
using shared::flags;

class FileWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir tree_;
    QString one_;  // holds f1.txt and f2.log
    QString two_;  // empty

    // Runs SelectFilename(defaultPath) and, once the window waits, `during`.
    // The prompt service is asked first and lets the choice through to the window.
    QString select(const QString &defaultPath,
                   const std::function<void(FileSelectWindow &)> &during,
                   bool *wasVisible = nullptr) {
        test::ScriptedPrompts prompts;
        const QString result = test::selectWithFileWindow(prompts, defaultPath, during, wasVisible);
        asked_ = prompts.requests;
        return result;
    }
    QList<test::PromptRequest> asked_;  // what the last select() asked the prompt service

    static void clickOk(FileSelectWindow &w) { QTest::mouseClick(w.Check_Ok, Qt::LeftButton); }

private slots:
    void initTestCase() {
        QVERIFY(tree_.isValid());
        one_ = tree_.filePath(QStringLiteral("one"));
        two_ = tree_.filePath(QStringLiteral("two"));
        QVERIFY(QDir().mkpath(one_));
        QVERIFY(QDir().mkpath(two_));
        for (const char *name : {"f1.txt", "f2.log"}) {
            QFile f(QDir(one_).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    // Runs first: the window's load.
    void firstLoad() {
        FileSelectWindow &w = fileSelectWindow();
        QCOMPARE(&fileSelectWindow(), &w);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Enter or Select Filename"));
        QCOMPARE(w.textFilename->currentText(),
                 platform::mapDefaultPath(QStringLiteral("c:\\veltrum\\kx4b\\")));
        QCOMPARE(w.DirListBox->path(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
        QCOMPARE(w.textFilename->count(), 0);
        QCOMPARE(w.Check_Ok->text(), QStringLiteral("OK"));
        QCOMPARE(w.Check_Cancel->text(), QStringLiteral("Exit"));
        QVERIFY(w.Drive1->findText(QStringLiteral("/")) >= 0);
    }

    // The default's folder goes into the folder list, its last part into the
    // name box; OK returns the folder and the name.
    void okWithDefault() {
        flags().FileSelectResult = 0;
        QString folderSeen, nameSeen;
        QStringList filesSeen;
        bool visible = false;
        const QString result = select(
            QDir(one_).filePath(QStringLiteral("new.csv")),
            [&](FileSelectWindow &w) {
                folderSeen = w.DirListBox->path();
                nameSeen = w.textFilename->currentText();
                for (int i = 0; i < w.FileListBox->count(); ++i) {
                    filesSeen << w.FileListBox->item(i)->text();
                }
                clickOk(w);
            },
            &visible);
        QVERIFY(visible);
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].kind, test::PromptRequest::Kind::File);
        QCOMPARE(asked_[0].text, QDir(one_).filePath(QStringLiteral("new.csv")));
        QCOMPARE(folderSeen, one_);
        QCOMPARE(nameSeen, QStringLiteral("new.csv"));
        QCOMPARE(filesSeen, (QStringList{"f1.txt", "f2.log"}));
        QCOMPARE(result, QDir(one_).filePath(QStringLiteral("new.csv")));
        QCOMPARE(flags().FileSelectResult, 2);
        QVERIFY(!fileSelectWindow().isVisible());
        QVERIFY(!fileSelectWindow().Check_Ok->isChecked());
    }

    void typedPathReplacesFolder() {
        const QString result =
            select(QDir(one_).filePath(QStringLiteral("x.txt")), [](FileSelectWindow &w) {
                w.textFilename->setEditText(QStringLiteral("/srv/y.txt"));
                clickOk(w);
            });
        QCOMPARE(result, QStringLiteral("/srv/y.txt"));
    }

    void emptyNameGivesFolder() {
        const QString result = select(one_ + QLatin1Char('/'), clickOk);
        QCOMPARE(result, one_ + QLatin1Char('/'));
    }

    // Exit and the close box give "" and FileSelectResult 1, even right after an OK.
    void exitAndCloseBox_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Exit") << false;
        QTest::newRow("close box") << true;
    }
    void exitAndCloseBox() {
        QFETCH(bool, closeBox);
        flags().FileSelectResult = 2;
        const QString def = QDir(two_).filePath(QStringLiteral("keep.txt"));
        const QString result = select(def, [closeBox](FileSelectWindow &w) {
            if (closeBox) {
                w.close();
            } else {
                QTest::mouseClick(w.Check_Cancel, Qt::LeftButton);
            }
        });
        QCOMPARE(result, QString());
        QCOMPARE(flags().FileSelectResult, 1);
        QCOMPARE(fileSelectWindow().outputFilename, def);
        QVERIFY(!fileSelectWindow().isVisible());
    }

    // A choice the prompt service answers never shows the window nor changes
    // it: a path counts as "OK" with that path, Exit as "Exit".
    void serviceAnswers_data() {
        QTest::addColumn<bool>("exit");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("fileSelectResult");
        QTest::newRow("path") << false << "/srv/cfg/chosen.txt" << 2;
        QTest::newRow("Exit") << true << "" << 1;
    }
    void serviceAnswers() {
        QFETCH(bool, exit);
        QFETCH(QString, result);
        QFETCH(int, fileSelectResult);
        FileSelectWindow &w = fileSelectWindow();
        const QString nameBefore = w.textFilename->currentText();
        const QString folderBefore = w.DirListBox->path();
        flags().FileSelectResult = 3 - fileSelectResult;

        test::ScriptedPrompts prompts;
        if (exit) {
            prompts.expectFileExit();
        } else {
            prompts.expectFile(result);
        }
        bool shown = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, &w, [&] {
            shown = w.isVisible();
            w.hide();
        });
        watchdog.start(2000);
        const QString def = QDir(one_).filePath(QStringLiteral("asked.txt"));
        QCOMPARE(filewindow::SelectFilename(def), result);
        QVERIFY(!shown);
        QCOMPARE(flags().FileSelectResult, fileSelectResult);
        QCOMPARE(prompts.remaining(), 0);
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests[0].text, def);
        QCOMPARE(w.textFilename->currentText(), nameBefore);
        QCOMPARE(w.DirListBox->path(), folderBefore);
    }

    // An empty default starts where the last use ended; a folder that cannot
    // be shown leaves the folder list where it was.
    void keepsStateBetweenUses() {
        select(QDir(two_).filePath(QStringLiteral("kept.txt")),
               [](FileSelectWindow &w) { QTest::mouseClick(w.Check_Cancel, Qt::LeftButton); });
        QCOMPARE(select(QString(), clickOk), QDir(two_).filePath(QStringLiteral("kept.txt")));

        const QString result =
            select(tree_.filePath(QStringLiteral("missing/deeper/z.txt")), clickOk);
        QCOMPARE(result, QDir(two_).filePath(QStringLiteral("z.txt")));
        // A bare name presets the name box only.
        QCOMPARE(select(QStringLiteral("*.txt"), clickOk), QDir(two_).filePath("*.txt"));
    }

    // Opening a folder in the folder list fills the file list; clicking a file
    // puts its name into the name box.
    void folderAndFileClicks() {
        QString nameAfterClick;
        const QString result =
            select(QDir(tree_.path()).filePath(QStringLiteral("n.txt")), [&](FileSelectWindow &w) {
                const QList<QListWidgetItem *> dirs =
                    w.DirListBox->findItems(QStringLiteral("one"), Qt::MatchEndsWith);
                if (dirs.size() == 1) {
                    const QPoint at = w.DirListBox->visualItemRect(dirs[0]).center();
                    QTest::mouseClick(w.DirListBox->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(w.DirListBox->viewport(), Qt::LeftButton, {}, at);
                }
                const QList<QListWidgetItem *> files =
                    w.FileListBox->findItems(QStringLiteral("f2.log"), Qt::MatchExactly);
                if (files.size() == 1) {
                    QTest::mouseClick(w.FileListBox->viewport(), Qt::LeftButton, {},
                                      w.FileListBox->visualItemRect(files[0]).center());
                }
                nameAfterClick = w.textFilename->currentText();
                clickOk(w);
            });
        QCOMPARE(nameAfterClick, QStringLiteral("f2.log"));
        QCOMPARE(result, QDir(one_).filePath(QStringLiteral("f2.log")));
    }

    // Choosing a drive sets the folder list to its root; a drive whose root
    // cannot be shown leaves the folder and goes back to the folder's drive.
    // Two stand-in entries keep the test off the machine's real volumes.
    void driveChoice() {
        FileSelectWindow &w = fileSelectWindow();
        const int before = w.Drive1->count();
        w.Drive1->addItem(two_);
        w.Drive1->addItem(tree_.filePath(QStringLiteral("not-ready")));
        QString afterBadDrive;
        int driveAfterBad = -2;
        int driveBeforeBad = -1;
        const QString result =
            select(QDir(one_).filePath(QStringLiteral("d.txt")), [&](FileSelectWindow &win) {
                driveBeforeBad = win.Drive1->currentIndex();
                win.Drive1->setCurrentIndex(before + 1);
                afterBadDrive = win.DirListBox->path();
                driveAfterBad = win.Drive1->currentIndex();
                win.Drive1->setCurrentIndex(before);
                clickOk(win);
            });
        while (w.Drive1->count() > before) {
            w.Drive1->removeItem(w.Drive1->count() - 1);
        }
        QCOMPARE(afterBadDrive, one_);
        QCOMPARE(driveAfterBad, driveBeforeBad);
        QCOMPARE(result, QDir(two_).filePath(QStringLiteral("d.txt")));
        QCOMPARE(w.DirListBox->path(), two_);
    }
};

QTEST_MAIN(FileWindowTest)
#include "tst_filewindow.moc"
