#pragma once
// The SEN-Q verification without widgets: the meter's built-in sensor
// verification (action 161) and, for factory users, its set (action 160).
// While either action runs the meter stops measuring flow for about four
// minutes and reports itself busy in bit 0x1000 of its status word (106);
// the verify's deviation (239, percent) passes when it lies below 5 % either
// way, and the result goes into the verification log. A run during which
// the meter went unanswered or gave one of the run's reads no number
// (AnsweredRun) shows that there is no result (kNoResult): the verify judges
// and logs nothing, the set shows no value it leaves. A run whose first
// status word with a number already shows the meter idle never ran (a
// meter not logged in refuses the action): it shows kNotStarted and reads
// nothing more.
//
// The core tells the window what it shows through its view (SenQView); the
// window only wires its controls to it. The procedures wait by pumping
// events, so a click may run another procedure inside a running one; each run
// keeps its own values.

#include <QString>
#include <functional>

#include "ui/ListCodes.h"
#include "verify/ProcedureCore.h"

namespace kestiva::verify {

// The busy bit of the status word while a SEN-Q action runs.
inline constexpr int kSenQBusyBit = 0x1000;
// A SEN-Q wait in which no status word with a number has come back for this
// long gives up (no result). Tests lower it (restored by the program reset).
inline constexpr int kSenQGiveUpMs = 10 * 60 * 1000;
void setSenQGiveUpMs(int ms);
int senQGiveUpMs();

inline const QString kSenQProceedText =
    QStringLiteral("This Function will stop the measurement for about 4 minutes, Proceed?");
inline const QString kSenQPassText = QStringLiteral("SEN-Q Check Pass.");
inline const QString kSenQFailText = QStringLiteral("SEN-Q Check Fail.");

// The deviation's verdict: a pass below 5 % either way.
bool senQPasses(double deviation);

// What the SEN-Q window shows besides the boxes (its Time Remaining box is
// never written).
class SenQView : public ProcedureView {
public:
    // The Test Type list as the list rule sees it (ui/ListCodes.h): its
    // selection made without its handler, a choice of the user's held or
    // taken since a read.
    virtual ui::CodeList &testTypeList() = 0;
    // The set's start and stop buttons, and the verify's: each shown and
    // enabled, or hidden and disabled.
    virtual void showSetButtons(bool start, bool stop) = 0;
    virtual void showVerifyButtons(bool start, bool stop) = 0;
};

class SenQCore : public ProcedureCore {
    Q_OBJECT
public:
    explicit SenQCore(SenQView &view, QObject *parent = nullptr);

    // Everything the window shows, into its view (the window's build: the
    // verify's start button shows, the set's buttons do not).
    void showAll();

    // The window's load: the set button for the factory code, the log path
    // from the settings, the Test Type from "R 248" by the list rule
    // (ui::showListCode; the code is shared::listCode): sent back as read
    // when the list shows it, 0 or 1; a read without a code (no reply, no
    // number) and another value select and send nothing, and so does a read
    // older than a choice of the user's, or one held behind it.
    void load();
    // "Start SEN-Q Verify".
    void SEN_Q_Verify();
    // "Start SEN-Q Set" and "Stop SEN-Q Set" (no abort exists for the set).
    void SEN_Q_Set();
    // A Test Type chosen: "S 248 " and the index, the reply not looked at.
    void chooseTestType(int index);

private:
    enum class WaitEnd { Done, NotStarted, GaveUp, ProgramEnds };
    // The wait while the meter is busy: every pass shows, every eleventh
    // polls "R 106" and valueParam (each taken only when it gives a number),
    // then waits 500 ms. It gives up when no status word with a number came
    // for senQGiveUpMs(); when the first status word with a number already
    // shows the meter idle, the meter never ran the action (NotStarted).
    WaitEnd waitWhileBusy(int valueParam, double &value, const std::function<void()> &show);
    // The verdict, shown and logged, when the meter answered the record's
    // reads too (else no result).
    void recordVerify(double deviation, const AnsweredRun &answered);
    void setVerifyRunning(bool running);
    void setSetRunning(bool running);
    void showValue(const QString &text);

    SenQView &view_;
    int testType_ = -1;
};

}  // namespace kestiva::verify
