/*
 * Keeps the text of the three logged boxes and the log file box in boxes_ and mirrors each change
 * into the view, so the core's copy and the window agree; records take their boxes from that copy,
 * and two end-of-run helpers mark the box the caller names.
 */
#include "verify/ProcedureCore.h"

#include "platform/Prompts.h"
#include "shared/MeterAccess.h"
#include "shared/SharedState.h"

namespace kestiva::verify {

using Box = ProcedureView::Box;

ProcedureCore::ProcedureCore(ProcedureView &view, QObject *parent) : QObject(parent), view_(view) {
    life_.setClosePolicy(ui::WindowLife::ClosePolicy::LetHandlersFinish);
}

void ProcedureCore::showLoggedBoxes() {
    view_.showBox(Box::PerformedBy, boxes_.performedBy);
    view_.showBox(Box::MeterTag, boxes_.meterTag);
    view_.showBox(Box::Comments, boxes_.comments);
    view_.showBox(Box::LogFile, boxes_.logFilename);
}

void ProcedureCore::keep(QString &field, Box box, const QString &text) {
    field = text;
    view_.showBox(box, text);
}

void ProcedureCore::setPerformedBy(const QString &text) {
    keep(boxes_.performedBy, Box::PerformedBy, text);
}

void ProcedureCore::setMeterTag(const QString &text) {
    keep(boxes_.meterTag, Box::MeterTag, text);
}

void ProcedureCore::setComments(const QString &text) {
    keep(boxes_.comments, Box::Comments, text);
}

void ProcedureCore::setLogFilename(const QString &path) {
    keep(boxes_.logFilename, Box::LogFile, path);
}

void ProcedureCore::browsed(const QString &chosen) {
    applyBrowsedLogFile(chosen);
    // The box shows the flag after the browse has been applied, not the chosen path itself, so it
    // holds the path the log really uses.
    setLogFilename(shared::flags().VerifyLogFilename);
}

void ProcedureCore::takeBoxes(CommentsRule rule, VerifyRecord &record) {
    takeLoggedBoxes(boxes_.performedBy, boxes_.meterTag, boxes_.comments, rule, record);
    // Shown again after the take, because takeLoggedBoxes is handed the fields themselves and the
    // window must show whatever they hold after it.
    showLoggedBoxes();
}

void ProcedureCore::showNoResult(Box where) {
    view_.showBox(where, kNoResult);
}

void ProcedureCore::showNotStarted(Box where) {
    view_.showBox(where, kNotStarted);
    // Forgotten before the box is shown, so the password is already gone while the modal box waits
    // for the user.
    shared::forgetAcceptedPassword();
    platform::messageBox(kNotStartedAdvice);
}

}  // namespace kestiva::verify
