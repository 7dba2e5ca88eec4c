#pragma once
// What the SEN-Q and zero verification windows share besides the log: the
// log path at load and after a browse, the meter reads of their records, the
// rules for the text boxes that go into a record, the written record with its
// failure message, and the hooks of the certificates.

#include <QString>
#include <functional>
#include <optional>

#include "link/Link.h"
#include "link/Protocol.h"
#include "shared/SettingsKeys.h"
#include "verify/VerifyLog.h"

namespace kestiva::verify {

// ---- The log path ----

// VerifyLogFilename as a window's load sets it: the setting, or the key's
// default when it is missing or empty. Returns it.
QString loadVerifyLogFilename(const shared::settings::TextKey &key);

// What the browse does with the file window's result (filewindow::SelectFilename):
// a path becomes VerifyLogFilename, and a missing folder is offered for
// creation ("Directory Does Dot Exist, Create a new one?"; a failure shows
// "Error in Creating Folder, Err =" and the code in four digits); an empty
// result after anything but "OK" shows "Invalid or Write Protected Path
// Selected, Try Again" and keeps the path.
void applyBrowsedLogFile(const QString &chosen);

// ---- Whether the meter answered a procedure ----

// A procedure's run keeps one from just before its action on: it notes
// whether the meter failed the run meanwhile, that is, whether one of the
// procedures' own exchanges (sendAction and the reads below, every run under
// way marked by each) failed after all its attempts or gave no number (a
// reply whose value holds none: "NaN", "*", nothing), or the meter's port
// was lost. A meter silent for a moment may have lost its procedure, one
// that powered up afresh reports no time remaining and the status of a
// check it never ran, and a value without a number tells nothing: such a
// run cannot vouch for a result. Another window's read that goes unanswered
// meanwhile (a parameter this meter lacks) says nothing of the procedure and
// does not count.
class AnsweredRun {
public:
    AnsweredRun();
    ~AnsweredRun();
    AnsweredRun(const AnsweredRun &) = delete;
    AnsweredRun &operator=(const AnsweredRun &) = delete;

    bool meterWentUnanswered() const { return unanswered_ || port_.portLost(); }

private:
    friend void noteUnanswered();
    link::PortLossWatch port_;
    bool unanswered_ = false;
};

// Every run under way marked: one of the procedures' reads gave no number,
// or an exchange of theirs failed.
void noteUnanswered();

// ---- What a procedure's wait learns of its progress ----

// The wait of a procedure watches the meter's reading of its progress (the
// zero procedures' time remaining, the SEN-Q status word). Only a reading
// with a number tells anything: the first of them already saying that the
// procedure is over means the meter took the action but never ran it (a
// meter restarted and not logged in), and none for the give-up time means
// the wait can learn nothing more (a meter without that parameter answers
// "*" every time) and gives up.
class ProgressWatch {
public:
    explicit ProgressWatch(int giveUpMs);
    // A reading with a number came: running says whether the meter still
    // runs the procedure.
    void reading(bool running);
    // The first reading with a number said the procedure was already over.
    bool overAtFirstReading() const { return overAtFirst_ == true; }
    // No reading with a number came for the give-up time (since the wait
    // began, or since the last one that came).
    bool givenUp() const;

private:
    int giveUpMs_;
    qint64 lastReadingAt_;
    std::optional<bool> overAtFirst_;
};

// ---- Meter exchanges ----

// SendSetCommand of the meter action (link::actionRequest); true when the
// meter answered. A failure marks the runs under way.
bool sendAction(int action);

// A read of the procedures' own: "R " + the three-digit number, and what it
// gave where prm's value stands. Anything but a Number (no reply after all
// its attempts, or a reply whose value holds no number) is a read that
// failed: it marks the runs under way, and nothing of it is taken.
link::ReplyValue readParam(int prm);

// The Temp field: the blank before the temperature (R 012) and the first
// four characters of its value, then " C" when the temperature unit's code
// (R 038) starts with "1", else " F".
QString temperatureText(const link::ReplyValue &temperature, const link::ReplyValue &unit);
// The serial number as a reply to "R 034" holds it: from where its value
// stands on, as received; empty without a reply.
QString serialText(const QString &reply034);
// "R 034" read for a record: the serial, or none when the read failed or the
// meter gave none (nothing, "*" or "NaN" where it stands), which marks the
// runs under way as a failed read does.
std::optional<QString> readSerial();

// ---- Text boxes that go into a record ----

// An empty box becomes a single blank (in the window too).
void blankIfEmpty(QString &box);
// The zero window's Comments field: the box from its second character on
// when it starts with a blank, else the whole box.
QString zeroCommentsField(const QString &box);

// The three logged boxes into a record: each empty one is first set to a
// single blank (in the window too); the zero window's Comments field is
// zeroCommentsField of its box, the SEN-Q window's the whole box.
enum class CommentsRule { Whole, DropLeadingBlank };
void takeLoggedBoxes(QString &performedBy, QString &meterTag, QString &comments, CommentsRule rule,
                     VerifyRecord &record);

// Stamps the record with the record clock's date and time and appends it;
// when that fails, says so ("Verification log could not be written:" and the
// path). True when it was written.
bool writeRecord(VerifyRecord record, const QString &firstHeaderName);

// ---- Certificates ----
// The "View Certificate" buttons call these; the certificate module installs
// the hooks when the program starts. Without a hook the user is told that the
// certificate is not available.
void setSenQCertificateHook(std::function<void()> hook);
void setZeroCheckCertificateHook(std::function<void()> hook);
void runSenQCertificate();
void runZeroCheckCertificate();
inline const QString kSenQCertificateMissing =
    QStringLiteral("The SEN-Q certificate is not available in this version of the program.");
inline const QString kZeroCertificateMissing = QStringLiteral(
    "The zero verification certificate is not available in this version of the program.");

// ---- Texts ----
inline const QString kNoResponse = QStringLiteral("No response detected");
// What a procedure shows when the meter went unanswered during it, or gave
// one of its reads no number (AnsweredRun): it reads no verdict and writes
// no record.
inline const QString kNoResult =
    QStringLiteral("No result: the meter did not answer during the check");
// What a procedure shows when the first reading of its progress already
// said it was over (ProgressWatch): the meter took the action but ran
// nothing. It reads no result, writes no record, forgets the accepted
// password and says why in a box (kNotStartedAdvice).
inline const QString kNotStarted = QStringLiteral("No result: the meter did not start the check");
inline const QString kNotStartedAdvice = QStringLiteral(
    "The meter did not start the check. A meter that has been restarted needs the password "
    "again: open this window again from the main window, which asks for it.");

}  // namespace kestiva::verify
