// A logging program for the crash tests: the data logger's core logs the six
// readings into a workbook, one row a second on a clock of its own, as the
// steps on the command line say; the test kills it somewhere and recovers.
//   logger_child SETTINGS DATA TARGET STEP...
// Steps, in order:
//   rows:N       log rows at once until N rows have been logged in all
//   save:wait    a periodic save, waited for ("saved ok" / "saved failed")
//   save:start   a periodic save, not waited for ("saving")
//   run          from now on a row every millisecond ("row N" each) and a
//                periodic save every 500 rows, until killed
//   hold         the event loop, nothing more ("ready"), until killed
// After each step "rows N" gives the rows logged so far. A box that the
// logger asks is written as "box TEXT" and answered OK.
// Row i (from 0) holds the values i * 10 + k + 0.125 (k = 0 to 5): exact in
// binary, so a test can check every value it gets back.

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "logger/DataLoggerCore.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"

using namespace kestiva;

namespace {

class PrintedPrompts : public platform::PromptService {
public:
    platform::Answer message(const QString &text, const QString &, platform::Buttons buttons,
                             platform::Icon) override {
        std::printf("box %s\n", qPrintable(QString(text).replace(QLatin1Char('\r'), u' ')));
        std::fflush(stdout);
        return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
    }
    platform::InputAnswer input(const QString &, const QString &, const QString &, bool) override {
        return {QString(), true};
    }
};

void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

// The window, which this process has none of.
class NoView : public logger::DataLoggerView {
public:
    void showFileName(const QString &) override {}
    void showChoice(int, bool) override {}
    void showGridCell(int, int, const QString &) override {}
    void showLoggedLines(const QString &) override {}
    void showInterval(logger::IntervalList, int) override {}
    void showButtonCaption(const QString &) override {}
    void enableExit(bool) override {}
    void showHiddenList(const QStringList &, const QList<bool> &) override {}
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: logger_child SETTINGS DATA TARGET STEP...\n");
        return 2;
    }
    platform::Settings::setFolder(args[1]);
    platform::setDataFolder(args[2]);
    const QString target = args[3];
    PrintedPrompts prompts;
    platform::setPromptService(&prompts);

    shared::initSharedTables(QString());
    platform::Settings::set(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                            QStringLiteral("1"));
    platform::Settings::set(QStringLiteral("Log_Setting"), QStringLiteral("Filename"), target);

    NoView view;
    logger::DataLoggerCore core(view);
    qint64 row = 0;  // the next row's index
    const qint64 start = 1709647629;
    core.setClock([&row, start] { return start + row; });
    core.load();
    for (int k = 0; k < logger::kChoiceCount; ++k) {
        core.clickChoice(k, true);
    }
    shared::LogState &log = shared::logState();
    const auto setValues = [&log, &row] {
        for (int i = 0; i < log.LogSelCount; ++i) {
            log.LogLastValues[log.LogSelParams[i]] = double(row) * 10 + i + 0.125;
        }
    };
    const auto logRow = [&] {
        const qint64 before = core.book().workbook() ? core.book().workbook()->dataRowCount() : 0;
        setValues();
        core.logTick();
        if (core.book().workbook() && core.book().workbook()->dataRowCount() > before) {
            ++row;
        }
    };
    bool started = false;
    const auto ensureStarted = [&] {
        if (!started) {
            started = true;
            setValues();
            core.ToggleDataLogging();  // the first row
            row = core.book().workbook() ? core.book().workbook()->dataRowCount() : 0;
            say(QStringLiteral("journal %1").arg(core.book().journalPath()));
        }
    };

    for (int a = 4; a < args.size(); ++a) {
        const QString step = args[a];
        ensureStarted();
        if (step.startsWith(QLatin1String("rows:"))) {
            const qint64 n = step.mid(5).toLongLong();
            while (row < n) {
                logRow();
            }
        } else if (step == QLatin1String("save:wait")) {
            core.saveTick();
            const bool saving = core.book().backgroundSaveRunning();
            core.book().waitForBackgroundSave();
            say(saving ? QStringLiteral("saved ok") : QStringLiteral("saved failed"));
        } else if (step == QLatin1String("save:start")) {
            core.saveTick();
            say(QStringLiteral("saving"));
        } else if (step == QLatin1String("run")) {
            auto *timer = new QTimer(&app);
            QObject::connect(timer, &QTimer::timeout, &app, [&] {
                logRow();
                say(QStringLiteral("row %1").arg(row));
                if (row % 500 == 0) {
                    core.saveTick();
                }
            });
            timer->start(1);
            return app.exec();
        } else if (step == QLatin1String("hold")) {
            say(QStringLiteral("ready"));
            return app.exec();
        }
        say(QStringLiteral("rows %1").arg(row));
    }
    return app.exec();
}
