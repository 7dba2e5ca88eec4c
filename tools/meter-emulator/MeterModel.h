#pragma once
// The meter's side of the line protocol without any I/O: the numbered
// parameters 0..300 held as text, live values that move with a monotonic
// clock, the access level, the action table and the reply to one request line.

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>

#include "MeterEmulator.h"

namespace kestiva::emu {

// Access levels as "R 017" reports them.
enum AccessLevel : int {
    kLevelNone = 0,          // no or unknown password
    kLevelUser = 1,          // DefaultUserPassword, or the user password held in parameter 42
    kLevelFieldService = 2,  // FieldServiceCode
    kLevelFactory = 3,       // FactoryAccessCode
};

// The codes the meter accepts in "S 024 <pw>". Empty codes never match.
struct AccessCodes {
    QString factoryAccessCode;
    QString defaultUserPassword;
    QString fieldServiceCode;
    QString certificateSheetPassword;  // not used by the meter; read for completeness
};

// Reads the access file (INI, section "Access", keys FactoryAccessCode,
// DefaultUserPassword, FieldServiceCode, CertificateSheetPassword). Returns
// false when the file does not exist or cannot be read; *codes is then unchanged.
bool readAccessFile(const QString &path, AccessCodes *codes);

class MeterModel {
public:
    static constexpr int kMaxParam = 300;
    static constexpr int kMaxRequestChars = 30;  // before the CR
    static constexpr int kReadOnly = -1;         // requiredLevel() of a parameter no S may change

    // Alarm word bits (parameter 106) the model drives itself.
    static constexpr quint32 kAlarmFlowHigh = 0x0002;
    static constexpr quint32 kAlarmFlowLow = 0x0004;
    static constexpr quint32 kAlarmTempHigh = 0x0008;
    static constexpr quint32 kAlarmTempLow = 0x0010;
    static constexpr quint32 kAlarmSimulation = 0x0100;
    static constexpr quint32 kAlarmBusy = 0x1000;      // a SEN-Q action runs
    static constexpr quint32 kAlarmDatabase = 0x4000;  // cleared by action 159 (CRC recalculated)

    // Parameter 100: simulation mode bits; kSimRunning is set in the read-back while it runs.
    static constexpr int kSimCsv = 1;
    static constexpr int kSimFlow = 2;
    static constexpr int kSimTemp = 4;
    static constexpr int kSimRunning = 0x80;

    using Clock = std::function<qint64()>;  // monotonic milliseconds
    using ActionHandler = std::function<void(MeterModel &)>;

    explicit MeterModel(Preset preset = Preset::KX4B_V2);

    // Resets every parameter, the live state, the access level and the alarm
    // bits to the defaults of the preset. Access codes, actions and the clock stay.
    void applyPreset(Preset preset);
    Preset preset() const { return preset_; }

    static QString presetName(Preset preset);                         // "KX4B_V2", "KX4_305", ...
    static bool presetFromName(const QString &name, Preset *preset);  // case-insensitive
    static QStringList presetNames();
    static QString versionText(Preset preset);  // what "R 023" answers after "R 23 "
    static QString modelText(Preset preset);    // what "R 059" answers after "R 59 "

    // The text the meter holds now; live parameters are computed at the
    // present clock time. Empty for numbers outside 0..300.
    QString param(int n) const;
    // Overrides a parameter without any access check. On a live parameter
    // (flow, flow velocity, temperature, totals, elapsed time, CSV, alarm
    // word, access level, simulation state) the text is pinned: it is answered as given until
    // releaseParam(n).
    void setParam(int n, const QString &text);
    void releaseParam(int n);
    bool isLive(int n) const;
    // The sensor counts, voltages and currents the parameter table scans
    // (1-5, 7, 9-11, 31, 117-120, 233, 244) drift around what they hold
    // while drift is on: whole numbers by whole steps, others by about
    // 0.1 %, each with its own period of a few seconds. Off by default; it
    // stays through applyPreset. A pinned parameter does not drift.
    void setDrift(bool on) { drift_ = on; }
    bool drift() const { return drift_; }
    static bool drifts(int n);
    bool isPinned(int n) const { return pinned_.contains(n); }

    // One request line, without CR and checksum characters. Returns the reply
    // line without CR and checksum, or an empty text when the meter does not
    // answer (bad form, more than 30 characters, number above 300).
    QString handleRequest(const QString &line);

    // Access.
    void setAccessCodes(const AccessCodes &codes);
    AccessCodes accessCodes() const { return codes_; }
    int accessLevel() const { return level_; }
    void setAccessLevel(int level) { level_ = level; }
    int levelForPassword(const QString &password) const;
    // The level an S request for parameter n needs: kReadOnly, kLevelNone (24),
    // kLevelUser (configuration) or kLevelFactory (calibration). Action levels
    // are per action (actionLevel()).
    static int requiredLevel(int n);
    // Per-parameter overrides of the above (kReadOnly refuses every set, such
    // as a unit code the meter will not take); applyPreset clears them.
    void setRequiredLevel(int n, int level);
    int levelForSet(int n) const;  // the override, else requiredLevel(n)
    // A per-parameter rule for what a permitted set stores: it gets the value
    // as sent (after the blank) and returns the text the meter then holds
    // (rounded, cut, clamped), or a null text to refuse the set. An empty
    // function removes the rule; applyPreset clears them all.
    using StoreRule = std::function<QString(const QString &value)>;
    void setStoreRule(int n, StoreRule rule);

    // The calibration curves 1 to 3: the voltage of point p (1 to 20) at
    // curveFirstParam(curve) + 2 (p - 1), its flow at the parameter after it,
    // the reference temperature at 207 + curve. A value set there with a
    // point keeps one, also when it is whole. fillCurve writes every point of a curve, voltage
    // curveVolt(curve, p) with five decimals and flow curveFlow(curve, p)
    // with two (both with a point, so each counts as a reading), and its
    // reference temperature with one decimal.
    static int curveFirstParam(int curve);
    static double curveVolt(int curve, int point);
    static double curveFlow(int curve, int point);
    void fillCurve(int curve, double refTemp = 20.0);

    // Actions ("S 57 n").
    void setAction(int code, int minLevel, ActionHandler handler);
    bool hasAction(int code) const { return actions_.contains(code); }
    int actionLevel(int code) const;
    void resetTotals();
    void startSimulation();
    void haltSimulation();
    bool simulationRunning() const { return simRunning_; }
    int simulationMode() const { return simMode_; }

    // The SEN-Q actions, 160 set (factory level) and 161 verify: for `seconds`
    // the alarm word carries kAlarmBusy and the flow reads 0 (with 248 = 1 it
    // holds the value it had when the action started); then 160 stores
    // setValue in 232, 161 verifyDeviation (percent, signed) in 239.
    struct SenQBehaviour {
        double seconds = 240;
        double setValue = 2.5;
        double verifyDeviation = 1.25;
    };
    void setSenQBehaviour(const SenQBehaviour &b) { senQBehaviour_ = b; }
    SenQBehaviour senQBehaviour() const { return senQBehaviour_; }
    bool senQRunning() const;

    // The zero procedures, 172 field baseline set (field service level), 173
    // zero check in situ, 176 out of pipe: 268 counts the seconds down from
    // 263; at 0, 172 copies the zero signal 261 into the field baseline 265,
    // 173 and 176 store the percent deviation of 261 from 265 (266) or from
    // 274 (276), as they do when they start, and set bit kZeroCheckFailBit of
    // 247 when it is the limit 270 or more (or as a forced verdict says). 174
    // aborts: 268 reads 0 at once and nothing more is stored, unless
    // abortStopsZero is off (the count goes on).
    static constexpr int kZeroCheckFailBit = 0x20;
    enum class ZeroVerdict { FromLimit, Pass, Fail };
    void setZeroVerdict(ZeroVerdict v) { zeroVerdict_ = v; }
    void setAbortStopsZero(bool on) { abortStopsZero_ = on; }
    bool zeroRunning() const;
    int zeroSecondsLeft() const;  // what 268 reads now

    // Stores the results of the procedures whose time is up; every request
    // does it first.
    void settle();
    // The meter powered up afresh (a power blip): the SEN-Q and zero
    // procedures it was running are forgotten with their results to come,
    // as if it had never run them (268 reads 0, the busy bit is off), and it
    // is not logged in (access level none); what it holds stays.
    void powerUp();

    // A clock that runs `factor` times faster than the program's one clock, from 0.
    static Clock fastClock(double factor);

    // Bits OR-ed into the computed alarm word (106).
    void setExtraAlarmBits(quint32 bits) { extraAlarms_ = bits; }
    quint32 extraAlarmBits() const { return extraAlarms_; }
    quint32 alarmWord() const;

    // The sensor bridge (actions 163 off, 164 on) and its shutdown count
    // (165 clears it); both outlast applyPreset.
    bool bridgeOn() const { return bridgeOn_; }
    int bridgeShutdowns() const { return bridgeShutdowns_; }
    void setBridgeShutdowns(int count) { bridgeShutdowns_ = count; }

    // The clock the live values follow; the default is the program's one
    // clock (platform/Clock.h), counted from the model's creation. Setting a clock restarts the
    // live state's time base.
    void setClock(Clock clock);
    qint64 now() const { return clock_(); }

    // Live value bases: flow moves by about 2 % around its base over a
    // minute, temperature by half a degree over 90 s.
    void setFlowBase(double v) {
        sync();
        flowBase_ = v;
    }
    void setTemperatureBase(double v) {
        sync();
        tempBase_ = v;
    }
    double flowNow() const;
    double temperatureNow() const;
    double totalNow() const;         // parameter 20
    double elapsedHoursNow() const;  // parameter 21

    // Seconds per time unit of a flow unit code (60 for SCFM, 3600 for NM3/Hr, ...).
    static double secondsPerFlowUnit(int code);

    // The two current outputs: 1 carries the flow, 2 the temperature. Each
    // drives its current from a whole count, 0 to 65535: by default 3.0 mA
    // and 4.5 uA a count. The count follows the output's value through its
    // span (25 and 26, 27 and 28: the values at 20 mA and at 4 mA) onto its
    // counts (49 and 48, 51 and 50): the value at 4 mA gives the 4 mA count,
    // the value at 20 mA the 20 mA count. While the simulation runs, whatever
    // 100 holds, the values are the simulated flow (45) and temperature (46);
    // otherwise the live flow and temperature.
    static constexpr int kFlowOutput = 1;
    static constexpr int kTempOutput = 2;
    struct OutputLaw {
        double ampsAtZero = 0.003;
        double ampsPerCount = 4.5e-6;
    };
    // The law stays through applyPreset (it belongs to the hardware).
    void setOutputLaw(int output, const OutputLaw &law);
    OutputLaw outputLaw(int output) const;
    int outputCount(int output) const;
    double outputCurrent(int output) const;  // amperes

private:
    struct Live {
        double total = 0;   // 20 (total unit)
        double total2 = 0;  // 214
        double elapsedMs = 0;
        double elapsed2Ms = 0;
        qint64 at = 0;  // clock time of the last integration
    };

    QString computeLive(int n) const;
    QString drifted(int n) const;
    QString handleSet(int n, const QString &value);
    QString storeValue(int n, const QString &value, bool *ok) const;
    void sync() const;  // integrates totals and elapsed time up to now
    double flowAt(qint64 t) const;
    double tempAt(qint64 t) const;
    double numParam(int n) const;
    int flowUnitCode() const;
    void installDefaultActions();
    void installProcedureActions();
    void installMemoryActions();  // 140, 141, 152, 158, 162 to 165
    bool senQFlowAt(qint64 t, double *flow) const;
    double zeroDeviation(int reference) const;

    Preset preset_ = Preset::KX4B_V2;
    QVector<QString> params_;
    QMap<int, QString> pinned_;
    QMap<int, int> levelOverrides_;
    QMap<int, StoreRule> storeRules_;
    AccessCodes codes_;
    int level_ = kLevelNone;
    struct ActionEntry {
        int minLevel = kLevelUser;
        ActionHandler handler;
    };
    QMap<int, ActionEntry> actions_;
    bool simRunning_ = false;
    int simMode_ = 0;
    quint32 extraAlarms_ = 0;
    bool drift_ = false;
    double flowBase_ = 125.0;
    double tempBase_ = 70.0;
    double csvBase_ = 1.2345;
    OutputLaw outputLaws_[2];
    // A meter procedure started by an action: its times, and whether its
    // results are still to be stored.
    struct Procedure {
        int action = 0;
        qint64 startedAt = 0;
        qint64 endsAt = 0;
        bool pending = false;
        double heldFlow = 0;
    };
    Procedure senQ_;
    Procedure zero_;
    SenQBehaviour senQBehaviour_;
    ZeroVerdict zeroVerdict_ = ZeroVerdict::FromLimit;
    bool abortStopsZero_ = true;
    bool bridgeOn_ = true;
    int bridgeShutdowns_ = 0;
    Clock clock_;
    qint64 epoch_ = 0;  // clock time at which the sine phases start
    mutable Live live_;
};

}  // namespace kestiva::emu
