#include "logger/DataLogWorkbook.h"

#include <QScopeGuard>
#include <memory>

#include "logger/Journal.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "shared/SharedState.h"

namespace kestiva::logger {

using platform::Buttons;
using platform::Icon;

DataLogWorkbook::DataLogWorkbook(ui::WindowLife &life, QObject *parent)
    : QObject(parent), life_(life) {
    connect(&saveWatcher_, &QFutureWatcherBase::finished, this,
            &DataLogWorkbook::backgroundSaveEnded);
}

DataLogWorkbook::~DataLogWorkbook() {
    takeBackgroundSave();
}

QString DataLogWorkbook::journalPath() const {
    return journal_ ? journal_->path() : QString();
}

int DataLogWorkbook::nextRow() const {
    return workbook_ ? workbook_->nextPlace().row : 0;
}

// ---- the workbook and its rows ----

void DataLogWorkbook::create(const QString &target, const QStringList &header) {
    workbook_ = std::make_unique<platform::Workbook>(sheetRows_);
    pacing_.reset();
    target_ = target;
    savedTarget_.clear();
    savedRevision_ = 0;
    savedStamp_ = {};
    journalFailed_ = false;
    QString error;
    journal_ = Journal::create(platform::dataFolder(), target_, workbook_->sheetRows(), &error);
    workbook_->addHeader(header);
    if (!journal_) {
        showJournalBox(error);
    } else if (!journal_->header(header)) {
        showJournalBox(journal_->error());
    }
}

void DataLogWorkbook::addHeader(const QStringList &names) {
    workbook_->addHeader(names);
    if (journal_ && !journal_->header(names)) {
        showJournalBox(journal_->error());
    }
}

void DataLogWorkbook::addRow(double date, double elapsed,
                             const std::vector<std::optional<double>> &values) {
    workbook_->addRow(date, elapsed, values);
    if (journal_ && !journal_->row(date, elapsed, values)) {
        showJournalBox(journal_->error());
    }
}

void DataLogWorkbook::showJournalBox(const QString &error) {
    if (journalFailed_) {
        return;
    }
    journalFailed_ = true;  // once per log
    if (journalBoxPending_) {
        return;  // one box at a time: the one still to come or open tells it
    }
    journalBoxPending_ = true;
    // The failure comes inside a log tick: the box waits for the event loop,
    // so the tick returns and the rows go on while the box is open. It is one
    // of the window's handlers from now until it is answered (kept while it
    // waits for the event loop, a handler of its own while it is shown).
    auto kept =
        std::make_shared<const ui::WindowLife::Handler>(life_, ui::WindowLife::Handler::Queued{});
    platform::ClockTimer::singleShot(0, this, [this, kept, error] {
        const ui::WindowLife::Handler running(life_);
        platform::messageBox(QStringLiteral("The data log journal cannot be written (%1). "
                                            "Logging goes on, but rows not yet saved are lost if "
                                            "the program ends abnormally.")
                                 .arg(error),
                             Buttons::Ok, Icon::Exclamation);
        journalBoxPending_ = false;
    });
}

// ---- saving ----

QString DataLogWorkbook::resolveTarget() {
    const QString name = shared::logState().LogFileName;
    if (name != target_ && !platform::literalFileExists(name)) {
        target_ = name;
        if (journal_) {
            journal_->target(name);
        }
    }
    return target_;
}

bool DataLogWorkbook::unchangedSinceSave(const QString &target) const {
    return workbook_ && !savedTarget_.isEmpty() && savedTarget_ == target &&
           savedRevision_ == workbook_->revision() && platform::fileStamp(target) == savedStamp_;
}

void DataLogWorkbook::periodicSave() {
    if (!workbook_ || backgroundSave_ || finalSaves_ > 0) {
        return;  // a save still running
    }
    // The last save's rest: the bigger the log, the longer a save and the
    // longer the wait after it.
    if (!pacing_.due(platform::monotonicMs())) {
        return;
    }
    startSave(true);
}

bool DataLogWorkbook::startSave(bool periodic) {
    const QString target = resolveTarget();
    if (unchangedSinceSave(target)) {
        return false;
    }
    const QString temporary = platform::temporaryPathFor(target);
    if (journal_) {
        journal_->saving(temporary);
    }
    backgroundSave_ = BackgroundSave{target, workbook_->revision(), periodic};
    if (periodic) {
        pacing_.started(platform::monotonicMs());
    }
    // On a virtual clock (tests) the stop's and the exit's saves, which the
    // program waits for, take no time; a periodic one keeps real time's pace
    // beside the log, and its rest follows its duration.
    saveWatcher_.setFuture(workbook_->saveCopy(
        target, temporary,
        periodic ? platform::ClockHold::Pace::Real : platform::ClockHold::Pace::Stopped));
    return true;
}

void DataLogWorkbook::backgroundSaveEnded() {
    if (!backgroundSave_) {
        return;  // already taken by a wait for it
    }
    const ui::WindowLife::Handler running(life_);
    const bool periodic = backgroundSave_->periodic;
    // A stop's or an exit's save: its box is its waiter's.
    if (takeBackgroundSave() == SaveOutcome::Failed && periodic) {
        showNotSavedBox(NotSavedBox::Periodic);
    }
}

DataLogWorkbook::SaveOutcome DataLogWorkbook::takeBackgroundSave() {
    if (!backgroundSave_) {
        return SaveOutcome::NoWorkbook;
    }
    saveWatcher_.waitForFinished();  // at once when it has ended
    const BackgroundSave done = *backgroundSave_;
    backgroundSave_.reset();
    if (done.periodic) {
        pacing_.ended(platform::monotonicMs());
    }
    const platform::SaveResult result = saveWatcher_.result();
    recordSave(result, done.target, done.revision);
    if (!result.ok()) {
        lastFailedTarget_ = done.target;
        lastFailedReason_ = result.reason;
    }
    lastOutcome_ = result.ok() ? SaveOutcome::Saved : SaveOutcome::Failed;
    return lastOutcome_;
}

bool DataLogWorkbook::backgroundSaveDone() const {
    return !backgroundSave_ || saveWatcher_.future().isFinished();
}

void DataLogWorkbook::waitForBackgroundSave() {
    // The future is asked directly: the wait ends also where no event loop
    // would deliver the watcher's signal.
    platform::pumpUntil([this] { return backgroundSaveDone(); });
    backgroundSaveEnded();
}

DataLogWorkbook::SaveOutcome DataLogWorkbook::finalSave() {
    if (!workbook_) {
        return SaveOutcome::NoWorkbook;
    }
    ++finalSaves_;
    const auto done = qScopeGuard([this] { --finalSaves_; });
    waitForBackgroundSave();  // a periodic save under way ends first (its own box)
    if (!workbook_) {
        return SaveOutcome::NoWorkbook;  // the exit finished it meanwhile
    }
    if (!startSave(false)) {
        return SaveOutcome::Unchanged;
    }
    // On the worker while events go on; one that takes long shows that it runs.
    const QString target = backgroundSave_->target;
    if (!platform::pumpUntil([this] { return backgroundSaveDone(); }, busyNoticeAfterMs_)) {
        const platform::BusyNotice notice(
            QStringLiteral("Saving the data log workbook %1 ...").arg(target));
        platform::pumpUntil([this] { return backgroundSaveDone(); });
    }
    takeBackgroundSave();
    return lastOutcome_;
}

void DataLogWorkbook::recordSave(const platform::SaveResult &result, const QString &target,
                                 quint64 revision) {
    if (!result.ok()) {
        return;
    }
    if (journal_) {
        journal_->saved(result.stamp);
    }
    savedTarget_ = target;
    savedRevision_ = revision;
    savedStamp_ = result.stamp;
}

void DataLogWorkbook::showNotSavedBox(NotSavedBox kind) {
    // The cause as the system gave it (a name too long, no space left, a
    // file that may not be written, a folder in the path that is a file).
    QString text = lastFailedTarget_ + QStringLiteral(" was not saved.\r\r") +
                   QStringLiteral("Cause: ") + lastFailedReason_ + QStringLiteral(".\r") +
                   QStringLiteral("Please try changing folder or file name.");
    if (kind == NotSavedBox::Final) {
        // The last save of the log failed: a whole journal keeps every row,
        // and the next start writes them (the recovery's own box names the
        // file); without one, the rows since its failure are gone.
        platform::messageBox(
            text + (journalFailed_
                        ? QStringLiteral("\r\rThe data log journal failed during this log: the "
                                         "rows logged since then are lost.")
                        : QStringLiteral("\r\rThe logged rows are kept: the program writes them "
                                         "into it when it next starts (or, if it still cannot, "
                                         "into a recovered copy it names then).")));
        return;
    }
    // One box at a time; the saves go on meanwhile.
    if (notSavedBoxOpen_) {
        return;
    }
    notSavedBoxOpen_ = true;
    platform::messageBox(text);
    notSavedBoxOpen_ = false;
}

// ---- the end of a log ----

void DataLogWorkbook::close() {
    if (!workbook_) {
        return;
    }
    // The last save: skipped when the workbook is unchanged since the one
    // before.
    if (finalSave() == SaveOutcome::Failed) {
        release(false);
        showNotSavedBox(NotSavedBox::Final);
        platform::messageBox(QStringLiteral("Error closing file "), Buttons::Ok, Icon::Exclamation,
                             QStringLiteral("Error"));
        return;
    }
    release(true);
}

void DataLogWorkbook::finishForExit() {
    const bool failed = finalSave() == SaveOutcome::Failed;
    if (workbook_) {  // not finished by another exit meanwhile
        release(!failed);
        if (failed) {
            // Told, and the exit goes on: the journal waits for the next start.
            showNotSavedBox(NotSavedBox::Final);
        }
    }
}

void DataLogWorkbook::release(bool clean) {
    if (journal_) {
        if (clean) {
            journal_->discard();
        }
        journal_.reset();  // otherwise kept, unlocked, for the next start
    }
    workbook_.reset();
    target_.clear();
    savedTarget_.clear();
    savedRevision_ = 0;
    savedStamp_ = {};
}

}  // namespace kestiva::logger
