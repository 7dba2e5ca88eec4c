// The data logger window offscreen, on a started main window and the meter
// emulator, its timers running: the route that opens it, its controls, the
// file choice through the program's file window, the journal's failure box
// open while the rows go on, and its close: while logging, while the stop's
// save fails (hidden and released before its boxes, so a route meanwhile
// makes a fresh window), while a refresh waits on a slow meter (hidden at
// once, gone once the refresh has returned), and while one of its boxes is
// open.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "LoggerRig.h"
#include "link/Link.h"
#include "logger/DataLoggerWindow.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Settings.h"
#include "shared/Captions.h"
#include "support/FileAccess.h"
#include "support/FileWindowDriver.h"
#include "support/MainWindowStarter.h"
#include "support/Waits.h"
#include "support/XlsxReader.h"
#include "ui/PushCheckButton.h"
#include "ui/UserActionGate.h"
#include "ui/WindowRegistry.h"

using namespace kestiva;
using logger::DataLoggerWindow;
using test::Answer;
using ui::windows;
namespace WindowNames = ui::WindowNames;
namespace Choice = test::Choice;

class LoggerWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LoggerRig> rig_;
    std::unique_ptr<mainwindow::MainWindow> main_;

    test::LoggerRig &rig() { return *rig_; }
    test::ScriptedPrompts &prompts() { return rig_->prompts(); }

    // The window as the main window's "Collect Data To Excel" opens it.
    DataLoggerWindow *open() {
        main_->Check_Log->press();
        return qobject_cast<DataLoggerWindow *>(windows().loaded(WindowNames::DataLogger));
    }
    static bool gone(const QPointer<DataLoggerWindow> &w, int timeoutMs) {
        return platform::pumpUntil([&w] { return w.isNull(); }, timeoutMs);
    }
    QString savedInterval() const {
        return platform::Settings::get(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"));
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() {
        rig_ = std::make_unique<test::LoggerRig>();
        QVERIFY(rig_->isValid());
        windows().registerLoadedWindow<logger::DataLoggerWindow>(WindowNames::DataLogger);
        main_ = test::startMainWindow(rig_->fixture(), test::MainTimer::Running);
        QVERIFY(main_);
        shared::access().PasswordAccepted = true;  // the route opens at once
    }
    void cleanup() {
        if (QWidget *w = windows().loaded(WindowNames::DataLogger)) {
            delete w;
        }
        windows().unregisterWindow(WindowNames::DataLogger);
        main_.reset();
        platform::pumpPending();
        if (rig_) {
            QCOMPARE(prompts().remaining(), 0);
        }
        rig_.reset();
    }

    void routeOpensTheWindow();
    void controls();
    void fileChoiceThroughTheFileWindow_data();
    void fileChoiceThroughTheFileWindow();
    void closeWhileLogging();
    void journalBoxOpenWhileLogging();
    void closeGoesAtOnceWhileItsStopSaves();
    void closeDuringASlowRefresh();
    void closeWhileTheOverwriteQuestionIsOpen();
    void rowsStayFreshWhileAHeldFileChoiceIsOpen();
};

// Routing code 10 shows the window; a second route only brings it forward.
void LoggerWindowTest::routeOpensTheWindow() {
    DataLoggerWindow *w = open();
    QVERIFY(w != nullptr);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), shared::VersionCaption() + QStringLiteral(" Data Logger"));
    QCOMPARE(open(), w);
    // Its refresh runs on its own: the preview of a chosen reading fills.
    w->choiceBoxes[Choice::Flow]->click();
    QCOMPARE(rig().log().LogSelCount, 1);
    QVERIFY(test::waitFor([w] { return !w->MSFlexGrid1->item(1, 2)->text().isEmpty(); }, 5000));
    QCOMPARE(w->MSFlexGrid1->item(1, 0)->text(), QStringLiteral("0"));
    QVERIFY(rig().log().LogLastValues.contains(0));
}

void LoggerWindowTest::controls() {
    platform::Settings::set(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                            QStringLiteral("3725"));
    DataLoggerWindow *w = open();
    QVERIFY(w != nullptr);
    QCOMPARE(w->Combo_hr->count(), 25);
    QCOMPARE(w->Combo_min->count(), 61);
    QCOMPARE(w->Combo_sec->itemText(60), QStringLiteral("60"));
    QCOMPARE(w->Combo_hr->currentText(), QStringLiteral("01"));
    QCOMPARE(w->Combo_min->currentText(), QStringLiteral("02"));
    QCOMPARE(w->Combo_sec->currentText(), QStringLiteral("05"));
    for (QComboBox *list : {w->Combo_hr, w->Combo_min, w->Combo_sec}) {
        QVERIFY(!list->isEditable());  // a typed text is no interval
    }
    w->Combo_min->activated(0);
    QCOMPARE(w->core().sampleSeconds(), 3605);
    QCOMPARE(w->Check_DataLogEnable->text(), QStringLiteral("Start Data Logger"));
    QVERIFY(!w->txtDataLogFilename->isEnabled());
    QCOMPARE(w->txtDataLogFilename->toPlainText(), rig().log().LogFileName);
    QCOMPARE(w->MSFlexGrid1->rowCount(), 7);
    QCOMPARE(w->MSFlexGrid1->item(0, 1)->text(), QStringLiteral("Name"));
    QCOMPARE(w->choiceBoxes[Choice::Velocity]->text(), QStringLiteral("Flow NM3/H"));
    QVERIFY(!w->lstParms->isVisible() && !w->lstParms->isEnabled());
    QCOMPARE(w->lstParms->count(), 8);
    QVERIFY(!w->Command_exit->isVisible() && !w->Command_exit->isEnabled());
    QCOMPARE(w->Text_log->toPlainText(), QStringLiteral(" "));
    // Ticking in any order: box order.
    w->choiceBoxes[Choice::Total]->click();
    w->choiceBoxes[Choice::Csv]->click();
    QCOMPARE(rig().log().LogSelParams[0], 15);
    QCOMPARE(rig().log().LogSelParams[1], 20);
}

// "Select" through the program's own file window: OK with an Excel name
// takes it; Exit is refused with the box.
void LoggerWindowTest::fileChoiceThroughTheFileWindow_data() {
    QTest::addColumn<QString>("name");  // empty: Exit
    QTest::addColumn<bool>("taken");
    QTest::newRow("OK, xlsx") << "chosen.xlsx" << true;
    QTest::newRow("OK, XLS") << "CHOSEN.XLS" << false;
    QTest::newRow("Exit") << "" << false;
}

void LoggerWindowTest::fileChoiceThroughTheFileWindow() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    DataLoggerWindow *w = open();
    QVERIFY(w != nullptr);
    const QString before = rig().log().LogFileName;
    prompts().expectFileWindow();
    if (!taken) {
        prompts().expectMessage(Answer::Ok, "Log Filename needs to be an Excel type");
    }
    QVERIFY(test::driveFileWindow([w] { w->Check_excel_file_select->press(); },
                                  [&](filewindow::FileSelectWindow &files) {
                                      if (name.isEmpty()) {
                                          files.Check_Cancel->press();
                                          return;
                                      }
                                      files.DirListBox->setPath(rig().folder());
                                      files.textFilename->setCurrentText(name);
                                      files.Check_Ok->press();
                                  }));
    QCOMPARE(prompts().requests.first().text, before);  // the file choice's default
    const QString expected = taken ? rig().file(name) : before;
    QCOMPARE(rig().log().LogFileName, expected);
    QCOMPARE(w->txtDataLogFilename->toPlainText(), expected);
}

// The close box while logging: logging stops (saved), the boxes clear, the
// interval is kept, CommEnabled is set, the window goes.
void LoggerWindowTest::closeWhileLogging() {
    QPointer<DataLoggerWindow> w = open();
    QVERIFY(w);
    w->core().applyChosenFile(rig().file(QStringLiteral("window.xlsx")));
    w->choiceBoxes[Choice::Flow]->click();
    w->Combo_sec->activated(1);
    w->Check_DataLogEnable->press();
    QCOMPARE(w->Check_DataLogEnable->text(), QStringLiteral("Stop Data Logging"));
    QVERIFY(test::waitFor([&] { return w->core().book().workbook()->dataRowCount() >= 3; }, 10000));
    QVERIFY(w->Text_log->toPlainText().count(u'\n') >= 3);
    shared::flags().CommEnabled = false;
    w->close();
    QVERIFY(gone(w, 5000));
    QVERIFY(windows().loaded(WindowNames::DataLogger) == nullptr);
    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(rig().log().LogSelCount, 0);
    QVERIFY(shared::flags().CommEnabled);
    QCOMPARE(savedInterval(), QStringLiteral("1"));
    test::XlsxFile file;
    QVERIFY2(file.load(rig().file(QStringLiteral("window.xlsx"))), qPrintable(file.error()));
    // A later route makes a fresh window that finds what this one left.
    DataLoggerWindow *again = open();
    QVERIFY(again != nullptr);
    QCOMPARE(again->core().sampleSeconds(), 1);
    QVERIFY(again->Text_log->toPlainText().isEmpty() ||
            again->Text_log->toPlainText() == QStringLiteral(" "));
}

// The close box while logging, the stop's save failing: the window is
// hidden and out of the registry before the stop's save and its boxes, so
// "Collect Data To Excel" meanwhile makes a fresh window, which finds what
// the closing one left (no choice, its interval) and stays when the closing
// one goes.
void LoggerWindowTest::closeGoesAtOnceWhileItsStopSaves() {
    const QString folder = rig().file(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    QPointer<DataLoggerWindow> w = open();
    QVERIFY(w);
    w->core().applyChosenFile(folder + QStringLiteral("/log.xlsx"));
    w->choiceBoxes[Choice::Flow]->click();
    w->Combo_sec->activated(2);
    w->Check_DataLogEnable->press();
    QVERIFY(test::waitFor([&] { return w->core().book().workbook()->dataRowCount() >= 2; }, 10000));
    QVERIFY(QDir(folder).removeRecursively() && test::writeFile(folder, "in the way"));
    bool goneAtOnce = false;
    QPointer<DataLoggerWindow> fresh;
    test::DuringBox during(prompts(), [&] {
        goneAtOnce = w && !w->isVisible() && !w->life().isOpen() &&
                     windows().loaded(WindowNames::DataLogger) == nullptr;
        fresh = open();
    });
    prompts().expectMessage(Answer::Ok, folder + QStringLiteral("/log.xlsx was not saved."));
    prompts().expectMessage(Answer::Ok, "Error closing file ");
    w->close();
    QVERIFY(during.ran());
    QVERIFY(goneAtOnce);
    QVERIFY(fresh && fresh != w);
    QVERIFY(gone(w, 5000));
    QVERIFY(fresh && fresh->isVisible() && fresh->life().isOpen());
    QCOMPARE(windows().loaded(WindowNames::DataLogger), fresh.data());
    QCOMPARE(fresh->Combo_sec->currentText(), QStringLiteral("02"));
    for (const QCheckBox *box : fresh->choiceBoxes) {
        QVERIFY(!box->isChecked());
    }
    QCOMPARE(rig().log().LogSelCount, 0);
    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(fresh->Check_DataLogEnable->text(), QStringLiteral("Start Data Logger"));
    QVERIFY(QFile::remove(folder));
}

// A journal that cannot be made: its box opens from the event loop, not
// inside the log's tick, so the log timer goes on writing rows while it is
// open (as through an unattended night).
void LoggerWindowTest::journalBoxOpenWhileLogging() {
    const QString data = rig().fixture().settings().dataFolder();
    QVERIFY(QDir(data).removeRecursively() && test::writeFile(data, "in the way"));
    QPointer<DataLoggerWindow> w = open();
    QVERIFY(w);
    w->core().applyChosenFile(rig().file(QStringLiteral("window.xlsx")));
    w->choiceBoxes[Choice::Flow]->click();
    w->Combo_sec->activated(1);
    bool rowsWentOn = false;
    test::DuringBox during(prompts(), [&] {
        rowsWentOn = test::waitFor(
            [&] { return w && w->core().book().workbook()->dataRowCount() >= 4; }, 10000);
    });
    prompts().expectMessage(Answer::Ok, "The data log journal cannot be written");
    w->Check_DataLogEnable->press();
    QCOMPARE(prompts().requests.size(), 0);  // the press has returned before the box
    QVERIFY(test::waitFor([&] { return during.ran(); }, 5000));
    QVERIFY(rowsWentOn);
    QCOMPARE(w->Check_DataLogEnable->text(), QStringLiteral("Stop Data Logging"));
    w->Check_DataLogEnable->press();
    test::XlsxFile file;
    QVERIFY2(file.load(rig().file(QStringLiteral("window.xlsx"))), qPrintable(file.error()));
    QVERIFY(QFile::remove(data) && QDir().mkdir(data));
}

// A close while the refresh waits on a slow meter: the window hides and
// leaves the registry at once (the preview stopped, the interval kept); it
// goes once the refresh has returned.
void LoggerWindowTest::closeDuringASlowRefresh() {
    emu::FaultRule silent;
    silent.fault = emu::Fault::NoReply;
    silent.param = 0;
    rig().fixture().meter().addFault(silent);
    QPointer<DataLoggerWindow> w = open();
    QVERIFY(w);
    w->choiceBoxes[Choice::Flow]->click();
    // The close comes while the refresh waits for the meter's reply.
    bool closedInRefresh = false;
    bool hidden = false;
    platform::ClockTimer poll;
    connect(&poll, &platform::ClockTimer::timeout, this, [&] {
        if (!w || !w->core().gridBusy()) {
            return;
        }
        poll.stop();
        closedInRefresh = true;
        w->close();
        hidden = w && !w->isVisible() && windows().loaded(WindowNames::DataLogger) == nullptr &&
                 w->core().gridStopped() && w->core().gridBusy();
    });
    poll.start(10);
    QVERIFY(test::waitFor([&] { return closedInRefresh; }, 5000));
    QVERIFY(hidden);
    QCOMPARE(savedInterval(), QStringLiteral("5"));
    QVERIFY(gone(w, 10000));
    QVERIFY(windows().loaded(WindowNames::DataLogger) == nullptr);
}

// A close while the overwrite question is open stops logging at once, but
// the window waits for the question to be answered before it goes (the
// answer then makes nothing).
void LoggerWindowTest::closeWhileTheOverwriteQuestionIsOpen() {
    const QString target = rig().file(QStringLiteral("old.xlsx"));
    QVERIFY(test::writeFile(target, "old"));
    QPointer<DataLoggerWindow> w = open();
    QVERIFY(w);
    w->core().applyChosenFile(target);
    w->choiceBoxes[Choice::Flow]->click();
    bool stayedDuringTheQuestion = false;
    test::DuringBox during(prompts(), [&] {
        w->close();
        platform::pumpUntil([] { return false; }, 300);
        stayedDuringTheQuestion = !w.isNull() && !rig().log().LoggingActive;
    });
    prompts().expectMessage(Answer::Ok, "already exists");
    w->Check_DataLogEnable->press();
    QVERIFY(during.ran());
    QVERIFY(stayedDuringTheQuestion);
    QVERIFY(gone(w, 5000));
    QVERIFY(!rig().log().LoggingActive);
    QCOMPARE(test::contentOf(target), QByteArray("old"));
}

// "Select" clicked while logging, during one of the preview's reads: the
// click is held until that refresh has returned, so the file window opens
// from outside it and the preview goes on refreshing while the file window
// waits. Every row logged meanwhile takes the preview's readings: a flow that
// changes while the file window is open reaches the rows.
void LoggerWindowTest::rowsStayFreshWhileAHeldFileChoiceIsOpen() {
    QPointer<DataLoggerWindow> w = open();
    QVERIFY(w);
    w->core().applyChosenFile(rig().file(QStringLiteral("window.xlsx")));
    w->choiceBoxes[Choice::Flow]->click();
    w->Combo_sec->activated(1);
    w->Check_DataLogEnable->press();
    QVERIFY(test::waitFor([&] { return w->core().book().workbook()->dataRowCount() >= 2; }, 10000));

    filewindow::FileSelectWindow &files = filewindow::fileSelectWindow();
    prompts().expectFileWindow();
    prompts().expectMessage(Answer::Ok, "Log Filename needs to be an Excel type");  // the Cancel
    bool heldInRefresh = false;
    bool shown = false;
    int rowsAtChange = -1;
    int rowsAtEnd = -1;
    platform::ClockTimer poll;
    connect(&poll, &platform::ClockTimer::timeout, this, [&] {
        if (!w) {
            return;
        }
        if (!heldInRefresh && w->core().gridBusy() && link::exchangeRunning()) {
            w->Check_excel_file_select->press();
            heldInRefresh = ui::UserActionGate::heldCount() == 1;
            return;
        }
        if (heldInRefresh && !shown && files.isVisible()) {
            shown = true;
            rowsAtChange = w->core().book().workbook()->dataRowCount();
            rig().fixture().meter().model().setParam(0, QStringLiteral("987.5"));
            platform::ClockTimer::singleShot(6000, this, [&] {
                if (w) {
                    rowsAtEnd = w->core().book().workbook()->dataRowCount();
                }
                files.Check_Cancel->press();
            });
        }
    });
    poll.start(5);
    QVERIFY(test::waitFor([&] { return rowsAtEnd >= 0; }, 30000));
    poll.stop();
    QVERIFY(heldInRefresh);
    QVERIFY2(rowsAtEnd >= rowsAtChange + 4,
             qPrintable(QStringLiteral("%1 rows, then %2").arg(rowsAtChange).arg(rowsAtEnd)));
    const QList<test::LoggedRow> rows = test::loggedRows(*w->core().book().workbook());
    QCOMPARE(rows.size(), rowsAtEnd);
    // A row or two may still carry the reading taken before the change.
    for (int i = rowsAtChange + 2; i < rowsAtEnd; ++i) {
        QVERIFY2(rows.at(i).values.value(0) == 987.5,
                 qPrintable(QStringLiteral("row %1 of %2: %3")
                                .arg(i)
                                .arg(rowsAtEnd)
                                .arg(rows.at(i).values.value(0).value_or(-1))));
    }
    w->Check_DataLogEnable->press();
}

QTEST_MAIN(LoggerWindowTest)
#include "tst_logger_window.moc"
