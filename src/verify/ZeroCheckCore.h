#pragma once
// The zero verification without widgets: the meter's zero check in situ
// (action 173, against the field baseline) and out of pipe (176, against the
// factory baseline), the abort (174), and for service and factory staff the
// field baseline set (172). The meter measures and judges; the procedures
// poll its time remaining (268) every half second, show live values, then
// read the result and append one record to the verification log. A run
// during which the meter went unanswered (AnsweredRun: a poll or a read that
// failed after all its attempts or gave no number, or the port lost) polls
// on while the meter is silent, then shows that there is no result
// (kNoResult) and reads no verdict and writes no record; so does a run whose
// time remaining has come without a number for the give-up time (a meter
// without parameter 268 answers "*" every time). A check or baseline set
// whose first time remaining with a number is already none never ran
// (kNotStarted). A Stop before the record is written voids the check:
// nothing more of it is read.
//
// Start and Stop run the same thing: a click while a procedure runs re-enters
// the zero check, which then sends the abort. Procedures nest in their waits
// (the abort, a baseline set started inside a check, a new check after an
// abort); each run keeps its own values and abort mark, the core only what
// the window shares: ZeroCheckIdle, ZeroCheckMode and In-Bottle. What the
// window shows goes to it through its view (ZeroCheckView).

#include <QString>
#include <functional>
#include <vector>

#include "verify/ProcedureCore.h"

namespace kestiva::verify {

// ZeroCheckMode: what Start and Stop run.
namespace ZeroMode {
inline constexpr int InSitu = 0;
inline constexpr int SetBaseline = 1;
inline constexpr int OutOfPipe = 2;
}  // namespace ZeroMode

// A zero check's or baseline set's poll in which no time remaining with a
// number has come back for this long gives up (no result): several times
// the longest check a meter runs. Tests lower it (restored by the program
// reset).
inline constexpr int kZeroGiveUpMs = 10 * 60 * 1000;
void setZeroGiveUpMs(int ms);
int zeroGiveUpMs();

// Bit of parameter 247 that says the zero check failed.
inline constexpr int kZeroCheckFailBit = 0x20;

inline const QString kZeroCheckPrompt =
    QStringLiteral("Make sure that we have zero flow and Sensor signal CSV is Stable");
inline const QString kBaselinePrompt =
    QStringLiteral("Make sure that there is zero flow and CSV is Stable");

// The access gate of "Set Field Baseline": the field service code with
// In-Bottle unchecked, or the factory code (codes compared exactly, an empty
// code matching nothing).
bool baselineAllowed(const QString &enteredPassword, bool inBottle);

// What the zero verification window shows besides the boxes.
class ZeroCheckView : public ProcedureView {
public:
    // The option selected (ZeroMode).
    virtual void showMode(int mode) = 0;
    // The hidden "In-Bottle" check box.
    virtual void showInBottle(bool checked) = 0;
    // "Set Field Baseline" offered: shown and enabled, or hidden and disabled.
    virtual void showBaselineOption(bool shown) = 0;
    // Stop in the place of Start (each shown and enabled, or hidden and disabled).
    virtual void showStop(bool stop) = 0;
};

class ZeroCheckCore : public ProcedureCore {
    Q_OBJECT
public:
    explicit ZeroCheckCore(ZeroCheckView &view, QObject *parent = nullptr);

    // Everything the window shows, into its view (the window's build; the
    // three logged boxes start with a blank, Start shows).
    void showAll();

    bool ZeroCheckIdle() const { return idle_; }
    int mode() const { return mode_; }  // ZeroCheckMode
    bool inBottle() const { return inBottle_; }

    // The window's load: result emptied, log path from the settings, the
    // gate applied, In Situ selected, idle.
    void load();
    // The three options.
    void selectMode(int mode);
    // In-Bottle's state; every change applies the gate.
    void setInBottle(bool checked);
    // Start and Stop: by ZeroCheckMode, the baseline set, or the zero check
    // with In-Bottle unchecked (in situ) or checked (out of pipe).
    void startOrStop();
    // The zero check, or the abort when a procedure runs.
    void Zero_Check_Verify();
    // The field baseline set.
    void Set_Baseline();

private:
    struct Run {
        bool aborted = false;
    };
    enum class PollEnd {
        Done,
        NoneLeftAtFirstPoll,  // the first time remaining with a number was none
        GaveUp,               // no time remaining with a number for zeroGiveUpMs()
        ProgramEnds,          // no request goes out any more
    };
    // Polls "R 268" until the meter reports no time remaining: every pass
    // shows, every fourth also runs fourthPass; 500 ms between passes. A poll
    // that gives no number leaves the time remaining as it was; when none
    // has given one for zeroGiveUpMs(), the poll gives up.
    PollEnd pollUntilDone(const std::function<void(int remaining)> &show,
                          const std::function<void()> &fourthPass);
    void applyGate();
    void endZeroCheck();
    void showReading(const QString &value, const QString &timeRemaining);
    void showResult(const QString &result);

    ZeroCheckView &view_;
    int mode_ = ZeroMode::InSitu;
    bool inBottle_ = false;
    bool idle_ = true;
    std::vector<Run *> checks_;  // the zero checks running now, outermost first
};

}  // namespace kestiva::verify
