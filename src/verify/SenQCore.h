#pragma once
// The SEN-Q verification without widgets: the meter's built-in sensor
// verification (action 161) and, for factory users, its set (action 160).
// While either action runs the meter stops measuring flow for about four
// minutes and reports itself busy in bit 0x1000 of its status word (106);
// the verify's deviation (239, percent) passes when it lies below 5 % either
// way, and the result goes into the verification log.
//
// The core holds what the window shows (Screen) and tells it of every change;
// the window only wires its controls to it. The procedures wait by pumping
// events, so a click may run another procedure inside a running one; each run
// keeps its own values.

#include <QString>
#include <functional>

#include "verify/ProcedureCore.h"

namespace kestiva::verify {

// The busy bit of the status word while a SEN-Q action runs.
inline constexpr int kSenQBusyBit = 0x1000;
// A SEN-Q wait in which no status word has come back for this long gives up
// ("No response detected"). Tests lower it (restored by the program reset).
inline constexpr int kSenQGiveUpMs = 10 * 60 * 1000;
void setSenQGiveUpMs(int ms);
int senQGiveUpMs();

inline const QString kSenQProceedText =
    QStringLiteral("This Function will stop the measurement for about 4 minutes, Proceed?");
inline const QString kSenQPassText = QStringLiteral("SEN-Q Check Pass.");
inline const QString kSenQFailText = QStringLiteral("SEN-Q Check Fail.");

// The deviation's verdict: a pass below 5 % either way.
bool senQPasses(double deviation);

class SenQCore : public ProcedureCore {
    Q_OBJECT
public:
    // What the window shows. A hidden button is also disabled.
    struct Screen : LoggedBoxes {
        QString senQValue;
        QString timeRemaining;  // nothing writes it
        QString result;
        int testType = -1;  // the Test Type list's selection; -1 none
        bool startSetShown = false;
        bool stopSetShown = false;
        bool startVerifyShown = true;
        bool stopVerifyShown = false;
    };

    explicit SenQCore(QObject *parent = nullptr);

    const Screen &screen() const { return screen_; }

    // The window's load: the set button for the factory code, the log path
    // from the settings, the Test Type from "R 248" (sent back as read when
    // it is 0 or 1; a failed read selects 0 and sends nothing; another value
    // selects and sends nothing).
    void load();
    // "Start SEN-Q Verify".
    void SEN_Q_Verify();
    // "Start SEN-Q Set" and "Stop SEN-Q Set" (no abort exists for the set).
    void SEN_Q_Set();
    // A Test Type chosen: "S 248 " and the index, the reply not looked at.
    void chooseTestType(int index);

protected:
    LoggedBoxes &loggedBoxes() override { return screen_; }

private:
    enum class WaitEnd { Done, GaveUp, ProgramEnds };
    // The wait while the meter is busy: every pass shows, every eleventh
    // polls "R 106" and valueParam (each taken from a reply longer than six
    // characters), then waits 500 ms.
    WaitEnd waitWhileBusy(int valueParam, double &value, bool &gotValue,
                          const std::function<void()> &show, bool sharedReply);
    // The verdict, shown and logged.
    void recordVerify(double deviation);
    void setVerifyRunning(bool running);
    void setSetRunning(bool running);

    Screen screen_;
};

}  // namespace kestiva::verify
