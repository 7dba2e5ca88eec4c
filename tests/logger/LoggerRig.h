#pragma once
// What the data logger's tests share: a meter fixture (fresh state, settings,
// prompts, the emulator on COM1) with the program's tables for its model, a
// logger core on a clock the test moves, and helpers to choose readings, set
// the interval, start, tick and read the workbook back.

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "logger/DataLoggerCore.h"
#include "meter-emulator/MeterEmulator.h"
#include "meter-emulator/MeterModel.h"
#include "platform/Prompts.h"
#include "platform/Settings.h"
#include "platform/Workbook.h"
#include "shared/ParamTables.h"
#include "shared/SharedState.h"
#include "support/MeterFixture.h"

namespace kestiva::test {

// 5 March 2024, 14:07:09 local time: the clock's start.
inline qint64 loggerStartSeconds() {
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).toSecsSinceEpoch();
}

// The choices by their place on the screen.
namespace Choice {
inline constexpr int Csv = 0;
inline constexpr int Flow = 1;
inline constexpr int Velocity = 2;
inline constexpr int GasTemp = 3;
inline constexpr int Total = 4;
inline constexpr int Elapsed = 5;
}  // namespace Choice

// One data row of a workbook as the model holds it.
struct LoggedRow {
    int sheet = 0;
    int row = 0;
    double date = 0;
    double elapsed = 0;
    QList<std::optional<double>> values;
};

inline QList<LoggedRow> loggedRows(const platform::Workbook &book) {
    QList<LoggedRow> rows;
    for (int s = 0; s < book.sheetCount(); ++s) {
        for (int i = 0; i < book.rowCount(s); ++i) {
            const platform::WorkbookRow r = book.row(s, i);
            if (r.cells.empty() || r.cells[0].kind == platform::WorkbookCell::Kind::Text) {
                continue;  // a header
            }
            LoggedRow row;
            row.sheet = s;
            row.row = r.number;
            row.date = r.cells[0].number;
            row.elapsed = r.cells[1].number;
            for (size_t k = 2; k < r.cells.size(); ++k) {
                const platform::WorkbookCell &c = r.cells[k];
                row.values << (c.kind == platform::WorkbookCell::Kind::Number
                                   ? std::optional<double>(c.number)
                                   : std::nullopt);
            }
            rows << row;
        }
    }
    return rows;
}

// The row numbers of the header rows of a sheet.
inline QList<int> headerRows(const platform::Workbook &book, int sheet = 0) {
    QList<int> rows;
    for (int i = 0; i < book.rowCount(sheet); ++i) {
        const platform::WorkbookRow r = book.row(sheet, i);
        if (!r.cells.empty() && r.cells[0].kind == platform::WorkbookCell::Kind::Text) {
            rows << r.number;
        }
    }
    return rows;
}

// The logger window's controls as plain values: what its core last told it.
class LoggerRecorder : public logger::DataLoggerView {
public:
    QString fileName;
    std::array<bool, logger::kChoiceCount> checked{};
    QString loggedLines;
    std::array<int, 3> intervals{-1, -1, -1};
    QString buttonCaption;
    bool exitEnabled = false;
    QStringList hiddenNames;
    QList<bool> hiddenSelected;

    void showFileName(const QString &path) override { fileName = path; }
    void showChoice(int choice, bool on) override { checked[size_t(choice)] = on; }
    void showGridCell(int, int, const QString &) override {}  // the core keeps the grid
    void showLoggedLines(const QString &text) override { loggedLines = text; }
    void showInterval(logger::IntervalList list, int position) override {
        intervals[size_t(list)] = position;
    }
    void showButtonCaption(const QString &caption) override { buttonCaption = caption; }
    void enableExit(bool enabled) override { exitEnabled = enabled; }
    void showHiddenList(const QStringList &names, const QList<bool> &selected) override {
        hiddenNames = names;
        hiddenSelected = selected;
    }
};

class LoggerRig {
public:
    explicit LoggerRig(emu::Preset preset = emu::Preset::KX4B_V2) : fixture_(preset) {
        shared::meter().MeterVersion = QLatin1Char(' ') + emu::MeterModel::versionText(preset);
        shared::initSharedTables(shared::meter().MeterVersion);
        core_ = std::make_unique<logger::DataLoggerCore>(view_);
        core_->setClock([this] { return now; });
    }
    ~LoggerRig() { core_.reset(); }

    bool isValid() const { return fixture_.isValid() && files_.isValid(); }
    MeterFixture &fixture() { return fixture_; }
    ScriptedPrompts &prompts() { return fixture_.prompts(); }
    logger::DataLoggerCore &core() { return *core_; }
    LoggerRecorder &view() { return view_; }
    shared::LogState &log() { return shared::logState(); }
    // A folder for the workbooks of the test.
    QString file(const QString &name) const { return files_.filePath(name); }
    QString folder() const { return files_.path(); }

    // The load with the given saved interval (none: the key stays missing).
    void load(const QString &savedInterval = QString()) {
        if (!savedInterval.isNull()) {
            platform::Settings::set(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                                    savedInterval);
        }
        core_->load();
    }
    void choose(std::initializer_list<int> choices) {
        for (int k : choices) {
            core_->clickChoice(k, true);
        }
    }
    void setInterval(int hours, int minutes, int seconds) {
        core_->clickIntervalList(logger::IntervalList::Hours, hours);
        core_->clickIntervalList(logger::IntervalList::Minutes, minutes);
        core_->clickIntervalList(logger::IntervalList::Seconds, seconds);
    }
    // Loads with the interval, takes a file in the test's folder, chooses and
    // starts; true when logging runs.
    bool start(int savedInterval, std::initializer_list<int> choices,
               const QString &name = QStringLiteral("log.xlsx")) {
        load(QString::number(savedInterval));
        core_->applyChosenFile(file(name));
        choose(choices);
        core_->ToggleDataLogging();
        return log().LoggingActive;
    }
    // The next second's log tick.
    void tick() {
        ++now;
        core_->logTick();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }

    qint64 now = loggerStartSeconds();

private:
    MeterFixture fixture_;
    QTemporaryDir files_;
    LoggerRecorder view_;
    std::unique_ptr<logger::DataLoggerCore> core_;
};

// A prompt service that runs `during` when it is asked the next message box
// (as a timer or a click would while the box is open), then lets the
// scripted service answer it. Installed for its lifetime.
class DuringBox : public platform::PromptService {
public:
    DuringBox(ScriptedPrompts &inner, std::function<void()> during)
        : inner_(inner), during_(std::move(during)), guard_(*this) {}
    platform::Answer message(const QString &text, const QString &title, platform::Buttons buttons,
                             platform::Icon icon) override {
        if (std::function<void()> during = std::exchange(during_, nullptr)) {
            during();
        }
        return inner_.message(text, title, buttons, icon);
    }
    platform::InputAnswer input(const QString &prompt, const QString &title,
                                const QString &defaultText, bool masked) override {
        return inner_.input(prompt, title, defaultText, masked);
    }
    bool ran() const { return !during_; }

private:
    ScriptedPrompts &inner_;
    std::function<void()> during_;
    PromptServiceGuard guard_;
};

// The base of the logger's suites on a fresh rig per test case: dates and
// numbers in the C locale, every scripted box used.
class LoggerTestBase : public QObject {
    Q_OBJECT

protected:
    LoggerRig &rig() { return *rig_; }
    logger::DataLoggerCore &core() { return rig_->core(); }
    // A fresh rig for another meter model.
    bool remakeRig(emu::Preset preset) {
        rig_.reset();
        rig_ = std::make_unique<LoggerRig>(preset);
        return rig_->isValid();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { QVERIFY(remakeRig(emu::Preset::KX4B_V2)); }
    void cleanup() {
        if (rig_) {
            QCOMPARE(rig_->prompts().remaining(), 0);
        }
        rig_.reset();
    }

private:
    std::unique_ptr<LoggerRig> rig_;
};

}  // namespace kestiva::test
