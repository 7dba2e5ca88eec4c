#include "verify/ProcedureCore.h"

#include "shared/SharedState.h"

namespace kestiva::verify {

void ProcedureCore::changed() {
    emit screenChanged();
}

void ProcedureCore::setPerformedBy(const QString &text) {
    loggedBoxes().performedBy = text;
    changed();
}

void ProcedureCore::setMeterTag(const QString &text) {
    loggedBoxes().meterTag = text;
    changed();
}

void ProcedureCore::setComments(const QString &text) {
    loggedBoxes().comments = text;
    changed();
}

void ProcedureCore::browsed(const QString &chosen) {
    applyBrowsedLogFile(chosen);
    loggedBoxes().logFilename = shared::flags().VerifyLogFilename;
    changed();
}

void ProcedureCore::takeBoxes(CommentsRule rule, VerifyRecord &record) {
    LoggedBoxes &b = loggedBoxes();
    takeLoggedBoxes(b.performedBy, b.meterTag, b.comments, rule, record);
    changed();
}

}  // namespace kestiva::verify
