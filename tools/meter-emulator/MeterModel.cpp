/*
 * Holds a simulated meter as a table of parameter strings indexed 0..kMaxParam and answers the
 * ASCII request lines that handleRequest parses. Reads go through param(). It takes a pinned value
 * first, then values computed from the model clock for live parameters, then optional drift, then
 * the stored text. Writes go through handleSet, which checks the access level gained by writing a
 * password to parameter 24, runs actions written to parameter 57, and validates and reformats
 * values. Totals and elapsed times are integrated lazily by sync(), and the SEN-Q and zero
 * procedures finish lazily in settle(). Anything that changes the flow therefore calls sync()
 * first, so the time already passed is booked at the old flow.
 */
#include "MeterModel.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Clock.h"

namespace kestiva::emu {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The flow velocity in m/hr (parameter 8) follows the flow: 381.2 m/hr at
// the base flow of 125.
constexpr double kVelocityPerFlow = 381.2 / 125.0;

// One row per preset. info() finds the row and the name, version and model lookups read from it.
struct PresetInfo {
    Preset preset;
    const char *name;
    const char *version;  // "R 023" value; the program reads a firmware number from
                          // its 6th character (7th with the blank before it)
    const char *model;    // "R 059" value; must hold "KX"
};

// Three-letter model words put the firmware's first digit at the place the
// program reads it from; the four-letter KX4B puts the version letter there.
constexpr PresetInfo kPresets[] = {
    {Preset::KX4B_V2, "KX4B_V2", "KX4B V2.10", "KX4B"},
    {Preset::KX4_305, "KX4_305", "KX4 V3.05", "KX4"},
    {Preset::KX4_302, "KX4_302", "KX4 V3.02", "KX4"},
    {Preset::KX5, "KX5", "KX5 V3.10", "KX5"},
    {Preset::Vr, "Vr", "KX4Vr3.04", "KX4Vr"},
    {Preset::KX4_G, "KX4_G", "KX4 G3.05", "KX4 G"},
    {Preset::KX4_S, "KX4_S", "KX4 S3.04", "KX4 S"},
};

// Linear search. A Preset value missing from kPresets falls back to the first row.
const PresetInfo &info(Preset p) {
    for (const auto &i : kPresets) {
        if (i.preset == p)
            return i;
    }
    return kPresets[0];
}

// Text parameters: their value is kept as sent (trimmed), never parsed.
bool isTextParam(int n) {
    // A text parameter is stored trimmed and skips the number check, the range check and the
    // reformatting in storeValue.
    switch (n) {
        case 13:
        case 16:
        case 23:
        case 33:
        case 34:
        case 42:
        case 47:
        case 59:
        case 282:  // BACnet device name
            return true;
        default:
            return false;
    }
}

// A number written the way the meter writes it: whole numbers without a
// point, others with up to ten significant digits.
QString meterNumber(double v) {
    // The 1e15 bound keeps the qint64 cast exact. NaN, infinities and huge values take the 'g'
    // form, so 12.0 gives "12" while 2.5 gives "2.5".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 10);
}

// The calibration curves' points and reference temperatures (60-99,
// 128-210) are floating-point values in the meter: a value sent with a point
// comes back with one, also when it is whole ("S 060 2.0" holds 2.0).
bool keepsPoint(int n) {
    return (n >= 60 && n <= 99) || (n >= 128 && n <= 210);
}

QString pointNumber(double v) {
    // Whole values gain ".0", so 2 gives "2.0". Larger ones are written with 15 decimals and their
    // trailing zeros are chopped until ".0" remains, so 1e20 comes out in fixed notation ending in
    // ".0" rather than as "1e+20".
    if (std::fabs(v) < 1e15 && v == std::floor(v))
        return QString::number(static_cast<qint64>(v)) + QStringLiteral(".0");
    QString text = QString::number(v, 'f', 15);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return text;
}

// Accepted range of the code parameters; other values are refused.
bool inCodeRange(int n, double v) {
    // Fractions fail as well as out-of-range values, so "S 022 3.5" and "S 022 28" are both
    // refused. Parameters not listed accept any finite number.
    auto whole = [v](int lo, int hi) { return v == std::floor(v) && v >= lo && v <= hi; };
    switch (n) {
        case 22:
            return whole(0, 27);  // flow unit
        case 36:
            return whole(0, 2);  // pressure unit
        case 38:
            return whole(0, 1);  // temperature unit
        case 52:
        case 53:
        case 54:
        case 55:
            return whole(0, 4);  // display lines: flow, total, elapsed time, temperature, alarm
        case 56:
            return whole(0, 1);  // alternating displays
        case 100:
            return whole(0, 7);  // simulation mode bits
        case 107:
            return whole(0, 2);  // digital input
        case 121:
            return whole(0, 8);  // field-bus baud code
        case 122:
            return whole(0, 2);  // field-bus parity: odd, even, none
        case 125:
            return whole(0, 6);  // field-bus type
        case 211:
            return whole(0, 1);  // gas curve select
        case 216:
            return whole(0, 3);  // curve type
        case 243:
            return whole(0, 6);  // digital output
        case 249:
            return whole(0, 2);  // NAMUR fault action
        default:
            return true;
    }
}

}  // namespace

bool readAccessFile(const QString &path, AccessCodes *codes) {
    // A missing or unreadable file returns false and leaves *codes untouched.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
        return false;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;
    // Keys are read from the [Access] section.
    ini.beginGroup(QStringLiteral("Access"));
    // A value holding a comma comes back from an INI file as a list.
    auto text = [&ini](const char *key, const QString &current) {
        const QVariant v = ini.value(QLatin1String(key), current);
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    };
    // Each code defaults to its present value, so a key missing from the file keeps what the
    // caller passed in.
    codes->factoryAccessCode = text("FactoryAccessCode", codes->factoryAccessCode);
    codes->defaultUserPassword = text("DefaultUserPassword", codes->defaultUserPassword);
    codes->fieldServiceCode = text("FieldServiceCode", codes->fieldServiceCode);
    codes->certificateSheetPassword =
        text("CertificateSheetPassword", codes->certificateSheetPassword);
    // True even when the section holds none of the keys.
    return true;
}

MeterModel::MeterModel(Preset preset) {
    // The default clock counts milliseconds from construction, so epoch_ and live_.at start near
    // zero.
    const qint64 start = platform::monotonicMs();
    clock_ = [start] { return platform::monotonicMs() - start; };
    // Actions are installed before applyPreset, which never touches actions_. The action table
    // therefore survives later presets and action 140.
    installDefaultActions();
    installProcedureActions();
    applyPreset(preset);
}

QString MeterModel::presetName(Preset preset) {
    return QLatin1String(info(preset).name);
}

QStringList MeterModel::presetNames() {
    QStringList names;
    for (const auto &i : kPresets)
        names << QLatin1String(i.name);
    return names;
}

// Case-insensitive match on the preset name. *preset is written only on success.
bool MeterModel::presetFromName(const QString &name, Preset *preset) {
    for (const auto &i : kPresets) {
        if (name.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0) {
            *preset = i.preset;
            return true;
        }
    }
    return false;
}

QString MeterModel::versionText(Preset preset) {
    return QLatin1String(info(preset).version);
}
QString MeterModel::modelText(Preset preset) {
    return QLatin1String(info(preset).model);
}

// Rebuilds the power-on state for a preset. It rewrites every parameter and clears pins, level
// overrides, store rules, login, simulation, procedures and live counters, but leaves actions_ and
// codes_ alone.
void MeterModel::applyPreset(Preset preset) {
    preset_ = preset;
    // kMaxParam + 1 entries make index kMaxParam valid. Every index not set below reads "0".
    params_ = QVector<QString>(kMaxParam + 1, QStringLiteral("0"));
    auto set = [this](int n, const char *text) { params_[n] = QLatin1String(text); };

    set(1, "16");  // flow averaging count
    set(2, "4");   // flow filter count
    set(3, "16");
    set(5, "16");
    set(7, "1250.5");   // velocity
    set(9, "8.512");    // 4-20 mA channel 1
    set(10, "12.034");  // 4-20 mA channel 2
    set(11, "250");     // frequency output
    set(13, "00");      // error log
    set(16, "03/15/21");
    set(18, "0.25");
    set(22, "0");  // SCFM
    // Firmware text per preset. The model text goes to 59 further down.
    params_[23] = versionText(preset);
    set(25, "1000");  // flow at 20 mA
    set(26, "0");     // flow at 4 mA
    set(27, "200");   // temperature at 20 mA
    set(28, "-40");   // temperature at 4 mA
    set(29, "0.5");   // zero cut-off
    set(30, "1000");  // maximum frequency
    set(31, "1080.5");
    set(32, "0.0873");  // pipe area
    set(33, "01/15/24");
    set(34, "100234");
    set(35, "14.696");  // reference pressure
    set(36, "1");       // Psia
    set(37, "70");      // reference temperature
    set(38, "0");       // Deg F
    set(39, "17");      // Modbus address
    set(40, "0.8");
    set(41, "345.2");
    // The user password parameter starts as the current default user password from codes_.
    params_[42] = codes_.defaultUserPassword;
    set(43, "0.0749");  // gas density
    set(44, "1200");    // maximum flow
    set(45, "50");      // simulated flow
    set(46, "75");      // simulated temperature
    set(47, "1.000000");
    // The 4-20 mA counts of a calibrated 12-bit output (the default law
    // below: 3 mA at count 0, 4.5 uA a count): 4 mA at 222, 20 mA at 3778.
    set(48, "222");
    set(49, "3778");
    set(50, "222");
    set(51, "3778");
    set(52, "0");  // display lines
    set(53, "1");
    set(54, "2");
    set(55, "3");
    set(58, "1.5");  // simulated CSV
    params_[59] = modelText(preset);
    // Fills 60..99 in pairs. For p = 1, 60 is "0.620" and 61 is "5.0"; for p = 20, 98 is "2.900"
    // and 99 is "2000.0". Parameter 58 stays outside the loop.
    for (int p = 1; p <= 20; ++p) {  // calibration curve: voltage and flow pairs
        params_[58 + 2 * p] = QString::number(0.5 + 0.12 * p, 'f', 3);
        params_[59 + 2 * p] = QString::number(5.0 * p * p, 'f', 1);
    }
    set(102, "1000");  // flow high limit
    set(103, "0");     // flow low limit
    set(104, "200");   // temperature high limit
    set(105, "-40");   // temperature low limit
    set(108, "1");
    set(109, "1385.1");
    set(110, "1000");
    set(111, "212");
    set(112, "32");
    set(113, "100");
    set(114, "1");
    set(115, "1");
    set(116, "0.0749");
    set(117, "2.4567");
    set(118, "0.0125");
    set(119, "3.1234");
    set(120, "196.5");
    set(121, "1");  // field bus at 9600 baud
    set(122, "1");  // even parity
    set(123, "1");
    set(125, "1");  // Modbus
    set(126, "1.0032");
    set(127, "1500");
    set(128, "1.0021");
    set(129, "8388607");
    set(134, "43981");
    set(137, "100");  // K factor
    set(138, "1080.5");
    set(208, "32");
    set(209, "70");
    set(210, "150");
    set(217, "43981");
    set(228, "1000");
    set(230, "1080.5");
    set(231, "100");  // K factor
    set(235, "1");
    set(243, "1");
    set(244, "0.8125");
    set(245, "1.0005");
    set(232, "2.5");         // SEN-Q set value
    set(239, "0");           // SEN-Q verify deviation, percent
    set(247, "0");           // status word 2 (0x20: zero check failed)
    set(248, "0");           // SEN-Q test type: 0 flow to zero, 1 flow holds
    set(261, "0.12");        // zero signal, volts
    set(263, "60");          // zero procedure time, seconds
    set(265, "0.12");        // field baseline
    set(266, "0");           // zero deviation in situ, percent
    set(270, "10");          // deviation limit, percent
    set(274, "0.11");        // factory baseline
    set(276, "0");           // zero deviation out of pipe, percent
    set(280, "12");          // BACnet MAC address
    set(281, "100");         // BACnet max master
    set(282, "KX4B_METER");  // BACnet device name
    set(283, "654321");      // BACnet device id
    // The zero verification is enabled through 277 on the KX4B V2.
    set(277, preset == Preset::KX4B_V2 ? "1" : "0");

    // Pins and rules set by a test do not survive a preset change.
    pinned_.clear();
    levelOverrides_.clear();
    storeRules_.clear();
    level_ = kLevelNone;
    simRunning_ = false;
    simMode_ = 0;
    extraAlarms_ = 0;
    senQ_ = Procedure{};
    zero_ = Procedure{};
    flowBase_ = 125.0;
    tempBase_ = 70.0;
    csvBase_ = 1.2345;
    // epoch_ restarts the flow, temperature and drift waves at phase zero. live_.at moves to now
    // so sync() does not integrate time from before the preset.
    epoch_ = clock_();
    live_ = Live{};
    live_.total = 12345.678;
    live_.total2 = 6789.0;
    // Elapsed times are kept in milliseconds: 1234.5 hours here.
    live_.elapsedMs = 1234.5 * 3600000.0;
    live_.elapsed2Ms = 456.25 * 3600000.0;
    live_.at = epoch_;
}

void MeterModel::setClock(Clock clock) {
    // Books the time passed on the old clock first. epoch_ and live_.at are then rebased on the
    // new clock, so a clock that starts far from the old one adds no jump to the totals.
    sync();
    clock_ = std::move(clock);
    epoch_ = clock_();
    live_.at = epoch_;
}

// Live parameters are computed on each read by computeLive. setParam pins them instead of writing
// params_.
bool MeterModel::isLive(int n) const {
    switch (n) {
        case 0:
        case 8:
        case 12:
        case 15:
        case 17:
        case 20:
        case 21:
        case 24:
        case 100:
        case 101:
        case 106:
        case 214:
        case 215:
        case 234:
        case 268:
            return true;
        default:
            return false;
    }
}

// Parameter 24 needs no level so anyone can log in. kReadOnly refuses every set; the factory group
// needs the highest level and everything else needs user level.
int MeterModel::requiredLevel(int n) {
    if (n == 24)
        return kLevelNone;
    if (n == 57)
        return kLevelUser;  // each action has its own level on top
    if ((n >= 0 && n <= 15) || n == 17 || (n >= 18 && n <= 21) || n == 23 || n == 59 || n == 101 ||
        n == 106 || (n >= 117 && n <= 120) || n == 214 || n == 215 || n == 234 || n == 244)
        return kReadOnly;  // measurements, counters, totals, identity, status
    if (n == 16 || n == 33 || n == 47 || (n >= 48 && n <= 51) || (n >= 109 && n <= 113) ||
        n == 126 || n == 217 || n == 226 || n == 232 || n == 235 || n == 239 || n == 245 ||
        (n >= 277 && n <= 279))
        return kLevelFactory;  // calibration data
    return kLevelUser;
}

void MeterModel::setRequiredLevel(int n, int level) {
    // An override wins over the fixed table in levelForSet.
    levelOverrides_.insert(n, level);
}

int MeterModel::levelForSet(int n) const {
    return levelOverrides_.value(n, requiredLevel(n));
}

void MeterModel::setStoreRule(int n, StoreRule rule) {
    // An empty rule removes the entry, so the parameter goes back to storeValue.
    if (rule)
        storeRules_.insert(n, std::move(rule));
    else
        storeRules_.remove(n);
}

// Out-of-range numbers give a null string. The order is pinned, then live, then drifting, then
// stored.
QString MeterModel::param(int n) const {
    if (n < 0 || n > kMaxParam)
        return QString();
    if (auto it = pinned_.constFind(n); it != pinned_.constEnd())
        return *it;
    if (isLive(n))
        return computeLive(n);
    if (drift_ && drifts(n))
        return drifted(n);
    return params_[n];
}

bool MeterModel::drifts(int n) {
    return (n >= 1 && n <= 5) || n == 7 || (n >= 9 && n <= 11) || n == 31 ||
           (n >= 117 && n <= 120) || n == 233 || n == 244;
}

// Numbers without a point swing by a whole step of 2% of the value, at least 1, so "16" reads
// 15..17 over 5700 ms for n = 1. Numbers with a point move by 0.1%: "1250.5" peaks at 1251.7505.
// Text that is not a number is returned unchanged.
QString MeterModel::drifted(int n) const {
    const QString &base = params_[n];
    bool ok = false;
    const double v = base.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return base;
    const double periodMs = 5000.0 + 700.0 * (n % 7);
    const double wave = std::sin(2 * kPi * double(clock_() - epoch_) / periodMs);
    if (!base.contains(QLatin1Char('.'))) {
        const double step = std::max(1.0, std::round(std::fabs(v) * 0.02));
        return meterNumber(v + std::round(step * wave));
    }
    return meterNumber(v * (1.0 + 0.001 * wave));
}

void MeterModel::setParam(int n, const QString &text) {
    if (n < 0 || n > kMaxParam)
        return;
    // Syncs first because pinning 0 changes flowAt; the totals up to now keep the old flow.
    sync();
    // Pins and writes bypass access levels and store rules. A pinned parameter also blocks writes
    // through handleSet.
    if (isLive(n))
        pinned_.insert(n, text);
    else
        params_[n] = text;
}

void MeterModel::releaseParam(int n) {
    // After the pin goes, a live parameter is computed again and a stored one shows params_.
    sync();
    pinned_.remove(n);
}

void MeterModel::setAccessCodes(const AccessCodes &codes) {
    codes_ = codes;
    // Also overwrites any password set earlier through "S 042".
    params_[42] = codes.defaultUserPassword;
}

// Empty codes never match, so an empty password grants nothing. Higher levels are checked first.
// Both the default user password and the present value of 42 give user level.
int MeterModel::levelForPassword(const QString &password) const {
    auto matches = [&password](const QString &code) { return !code.isEmpty() && password == code; };
    if (matches(codes_.factoryAccessCode))
        return kLevelFactory;
    if (matches(codes_.fieldServiceCode))
        return kLevelFieldService;
    if (matches(codes_.defaultUserPassword) || matches(params_[42]))
        return kLevelUser;
    return kLevelNone;
}

void MeterModel::setAction(int code, int minLevel, ActionHandler handler) {
    // A second call for the same code replaces the first entry.
    actions_.insert(code, ActionEntry{minLevel, std::move(handler)});
}

int MeterModel::actionLevel(int code) const {
    auto it = actions_.constFind(code);
    // An unknown code reports kReadOnly.
    return it == actions_.constEnd() ? kReadOnly : it->minLevel;
}

void MeterModel::installDefaultActions() {
    setAction(2, kLevelUser, [](MeterModel &m) { m.resetTotals(); });
    setAction(3, kLevelUser, [](MeterModel &m) { m.startSimulation(); });
    setAction(4, kLevelUser, [](MeterModel &m) { m.haltSimulation(); });
    setAction(159, kLevelUser,
              [](MeterModel &m) { m.setExtraAlarmBits(m.extraAlarmBits() & ~kAlarmDatabase); });
    installMemoryActions();
}

void MeterModel::installMemoryActions() {
    // 140 initialises the memory database: every parameter back to the
    // preset's, the access level kept. 141 copies the database into the
    // chip's backup region, 152 copies it back (nothing before a first 141).
    setAction(140, kLevelFactory, [](MeterModel &m) {
        // applyPreset logs out, so the level is saved and restored to keep the session.
        const int level = m.level_;
        m.applyPreset(m.preset_);
        m.level_ = level;
    });
    // Shared by the two lambdas and kept alive by their copies in actions_. It survives presets
    // and holds only params_, not pins or live counters.
    auto backup = std::make_shared<QVector<QString>>();
    setAction(141, kLevelFactory, [backup](MeterModel &m) { *backup = m.params_; });
    setAction(152, kLevelFactory, [backup](MeterModel &m) {
        // Empty until the first 141, so 152 does nothing before then.
        if (!backup->isEmpty())
            m.params_ = *backup;
    });
    // 158 clears the maximum temperature the meter keeps (no parameter here).
    setAction(158, kLevelUser, [](MeterModel &) {});
    // 162 sets the filter to 0.01 without a new CRC: the database alarm follows.
    setAction(162, kLevelFactory, [](MeterModel &m) {
        // Written straight into params_, past storeValue and the access check.
        m.params_[40] = QStringLiteral("0.01");
        m.setExtraAlarmBits(m.extraAlarmBits() | kAlarmDatabase);
    });
    // The sensor bridge: 163 off, 164 on, 165 clears its shutdown count.
    setAction(163, kLevelFactory, [](MeterModel &m) { m.bridgeOn_ = false; });
    setAction(164, kLevelFactory, [](MeterModel &m) { m.bridgeOn_ = true; });
    setAction(165, kLevelFactory, [](MeterModel &m) { m.bridgeShutdowns_ = 0; });
}

void MeterModel::resetTotals() {
    // Books the flow so far before zeroing, so it is not added after the reset. The totals are
    // then unpinned so the zeros show.
    sync();
    live_.total = 0;
    live_.total2 = 0;
    live_.elapsedMs = 0;
    live_.elapsed2Ms = 0;
    for (int n : {20, 21, 214, 215})
        pinned_.remove(n);
}

void MeterModel::startSimulation() {
    // Syncs so the time before the switch is integrated with the flow that held then.
    sync();
    simRunning_ = true;
}

void MeterModel::haltSimulation() {
    sync();
    simRunning_ = false;
}

// A clock that starts at zero and runs factor times faster, for setClock. With factor 10, one real
// second reads 10000 ms.
MeterModel::Clock MeterModel::fastClock(double factor) {
    const qint64 start = platform::monotonicMs();
    return [start, factor] {
        return static_cast<qint64>(double(platform::monotonicMs() - start) * factor);
    };
}

void MeterModel::installProcedureActions() {
    // Procedure fields are, in order: action, start, end, pending, held flow. The flow is read
    // before senQ_ is replaced, so restarting a running SEN-Q holds that procedure's value.
    auto senQ = [](int action) {
        return [action](MeterModel &m) {
            const qint64 now = m.clock_();
            const double flow = m.flowAt(now);  // a running SEN-Q's own value
            m.senQ_ = Procedure{action, now,
                                now + qint64(std::llround(m.senQBehaviour_.seconds * 1000.0)), true,
                                flow};
        };
    };
    setAction(160, kLevelFactory, senQ(160));
    setAction(161, kLevelUser, senQ(161));
    auto zero = [](int action) {
        return [action](MeterModel &m) {
            const qint64 now = m.clock_();
            // A negative procedure time counts as zero. The procedure then ends at once and
            // settles on the next request.
            const double seconds = std::max(0.0, m.numParam(263));
            m.zero_ = Procedure{action, now, now + qint64(std::llround(seconds * 1000.0)), true, 0};
            // 173 and 176 show their deviation from the start against baseline 265 or 274. 172
            // captures the baseline instead and writes nothing here.
            if (action != 172)  // the running deviation, from the start on
                m.params_[action == 176 ? 276 : 266] =
                    meterNumber(m.zeroDeviation(action == 176 ? 274 : 265));
        };
    };
    setAction(172, kLevelFieldService, zero(172));
    setAction(173, kLevelUser, zero(173));
    setAction(176, kLevelUser, zero(176));
    setAction(174, kLevelUser, [](MeterModel &m) {
        // Aborting clears pending, so settle() never writes a result. Moving the end to now stops
        // zeroRunning.
        if (m.abortStopsZero_ && m.zeroRunning()) {
            m.zero_.pending = false;
            m.zero_.endsAt = m.clock_();
        }
    });
}

bool MeterModel::senQRunning() const {
    // Running ends by time alone, even before settle() has written the result.
    return senQ_.action != 0 && clock_() < senQ_.endsAt;
}

bool MeterModel::senQFlowAt(qint64 t, double *flow) const {
    // Holds only within [startedAt, endsAt). Test type 1 keeps the captured flow and any other
    // value forces zero.
    if (senQ_.action == 0 || t < senQ_.startedAt || t >= senQ_.endsAt)
        return false;
    *flow = numParam(248) == 1 ? senQ_.heldFlow : 0.0;
    return true;
}

bool MeterModel::zeroRunning() const {
    return zero_.action != 0 && clock_() < zero_.endsAt;
}

int MeterModel::zeroSecondsLeft() const {
    if (!zeroRunning())
        return 0;
    // Rounds up: 1500 ms left gives 2 and 1 ms gives 1.
    return static_cast<int>((zero_.endsAt - clock_() + 999) / 1000);
}

double MeterModel::zeroDeviation(int reference) const {
    const double ref = numParam(reference);
    // Percent difference from the reference, with 0 for a zero reference. With 261 at 0.12 and 274
    // at 0.11 this gives about 9.09.
    return ref == 0 ? 0.0 : (numParam(261) - ref) / ref * 100.0;
}

// Drops running procedures unsettled and logs out. Parameters and totals stay.
void MeterModel::powerUp() {
    senQ_ = Procedure{};
    zero_ = Procedure{};
    level_ = kLevelNone;
}

// Results are written only when this runs after the end time; handleRequest calls it on each
// request. SEN-Q stores the configured set value for 160 and the verify deviation for 161.
void MeterModel::settle() {
    const qint64 now = clock_();
    if (senQ_.pending && now >= senQ_.endsAt) {
        senQ_.pending = false;
        if (senQ_.action == 160)
            params_[232] = meterNumber(senQBehaviour_.setValue);
        else
            params_[239] = meterNumber(senQBehaviour_.verifyDeviation);
    }
    if (zero_.pending && now >= zero_.endsAt) {
        zero_.pending = false;
        if (zero_.action == 172) {
            // 172 copies the zero signal into the field baseline and leaves status word 247 alone.
            params_[265] = params_[261];
            return;
        }
        const int result = zero_.action == 176 ? 276 : 266;
        const double deviation = zeroDeviation(zero_.action == 176 ? 274 : 265);
        params_[result] = meterNumber(deviation);
        // From the limit, 9.09 against 10 passes. A forced verdict replaces the limit test.
        bool fail = std::fabs(deviation) >= numParam(270);
        if (zeroVerdict_ != ZeroVerdict::FromLimit)
            fail = zeroVerdict_ == ZeroVerdict::Fail;
        int status = static_cast<int>(numParam(247));
        // The failure bit is set or cleared; other bits of 247 are kept.
        status = fail ? (status | kZeroCheckFailBit) : (status & ~kZeroCheckFailBit);
        params_[247] = QString::number(status);
    }
}

double MeterModel::numParam(int n) const {
    bool ok = false;
    // Goes through param(), so pins, live values and drift count. Text that is not a number reads
    // 0.
    const double v = param(n).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

int MeterModel::flowUnitCode() const {
    return static_cast<int>(numParam(22));
}

double MeterModel::secondsPerFlowUnit(int code) {
    // Per minute, hour, second or day, by flow unit code 0..27.
    static const int kSeconds[28] = {60,   3600, 3600,  60, 3600,  60,    1,     3600, 60, 1,
                                     3600, 60,   1,     1,  60,    86400, 86400, 60,   1,  86400,
                                     3600, 3600, 86400, 60, 86400, 86400, 60,    86400};
    // Codes outside 0..27 are treated as 60 seconds.
    return code >= 0 && code < 28 ? kSeconds[code] : 60;
}

double MeterModel::flowAt(qint64 t) const {
    // Precedence: a pinned flow, then a SEN-Q hold, then simulated flow, then the wave. A pinned
    // value that is not a number gives 0.
    if (auto it = pinned_.constFind(0); it != pinned_.constEnd())
        return it->trimmed().toDouble();
    if (double held = 0; senQFlowAt(t, &held))
        return held;
    if (simRunning_ && (simMode_ & kSimFlow))
        return numParam(45);
    // A 60 s wave of ±2%: 125 swings between 122.5 and 127.5.
    return flowBase_ * (1.0 + 0.02 * std::sin(2 * kPi * double(t - epoch_) / 60000.0));
}

double MeterModel::tempAt(qint64 t) const {
    if (auto it = pinned_.constFind(12); it != pinned_.constEnd())
        return it->trimmed().toDouble();
    if (simRunning_ && (simMode_ & kSimTemp))
        return numParam(46);
    // A 90 s wave of ±0.5 degree around the base.
    return tempBase_ + 0.5 * std::sin(2 * kPi * double(t - epoch_) / 90000.0);
}

void MeterModel::sync() const {
    const qint64 now = clock_();
    const qint64 dt = now - live_.at;
    // A clock that stands still or runs back only rebases; nothing is added.
    if (dt <= 0) {
        live_.at = now;
        return;
    }
    // Trapezoids of at most a second, at most 2000 of them per call.
    const int steps = static_cast<int>(std::min<qint64>(2000, (dt + 999) / 1000));
    const double h = double(dt) / steps;
    double area = 0;  // flow x seconds
    for (int i = 0; i < steps; ++i) {
        const qint64 a = live_.at + qint64(std::llround(i * h));
        const qint64 b = live_.at + qint64(std::llround((i + 1) * h));
        area += (flowAt(a) + flowAt(b)) / 2.0 * double(b - a) / 1000.0;
    }
    // Flow times seconds, over the seconds per unit. At 60 s a unit, a steady 125 for 60 s adds
    // 125. The unit in force now applies to the whole interval.
    const double added = area / secondsPerFlowUnit(flowUnitCode());
    // Both totals and both elapsed times always advance together; only resetTotals and applyPreset
    // zero them.
    live_.total += added;
    live_.total2 += added;
    live_.elapsedMs += double(dt);
    live_.elapsed2Ms += double(dt);
    live_.at = now;
}

double MeterModel::flowNow() const {
    return flowAt(clock_());
}
double MeterModel::temperatureNow() const {
    return tempAt(clock_());
}

double MeterModel::totalNow() const {
    sync();
    return live_.total;
}

double MeterModel::elapsedHoursNow() const {
    sync();
    return live_.elapsedMs / 3600000.0;
}

namespace {

// The span and count parameters of an output, and its simulated value.
struct OutputParams {
    int valueAt20;
    int valueAt4;
    int countAt4;
    int countAt20;
    int simulated;
};

// Any output other than kTempOutput maps to the flow parameters.
const OutputParams &outputParams(int output) {
    static const OutputParams kFlow{25, 26, 48, 49, 45};
    static const OutputParams kTemp{27, 28, 50, 51, 46};
    return output == MeterModel::kTempOutput ? kTemp : kFlow;
}

int outputIndex(int output) {
    return output == MeterModel::kTempOutput ? 1 : 0;
}

}  // namespace

void MeterModel::setOutputLaw(int output, const OutputLaw &law) {
    outputLaws_[outputIndex(output)] = law;
}

MeterModel::OutputLaw MeterModel::outputLaw(int output) const {
    return outputLaws_[outputIndex(output)];
}

// While simulating, the simulated value is used whatever the simMode_ bits. Values are mapped
// linearly from span to counts: with the defaults, flow 125 gives 222 + 125 × 3556 / 1000 = 666.5,
// which rounds to 667.
int MeterModel::outputCount(int output) const {
    const OutputParams &p = outputParams(output);
    double value = 0;
    if (simRunning_)
        value = numParam(p.simulated);
    else
        value = output == kTempOutput ? temperatureNow() : flowNow();
    const double at4 = numParam(p.valueAt4);
    const double at20 = numParam(p.valueAt20);
    const double count4 = numParam(p.countAt4);
    const double count20 = numParam(p.countAt20);
    double count = count4;
    // Equal span ends would divide by zero, so the 4 mA count is used.
    if (at20 != at4)
        count = count4 + (value - at4) * (count20 - count4) / (at20 - at4);
    if (!std::isfinite(count))
        count = 0;
    return static_cast<int>(std::lround(std::clamp(count, 0.0, 65535.0)));
}

double MeterModel::outputCurrent(int output) const {
    const OutputLaw &law = outputLaws_[outputIndex(output)];
    // With a law of 3 mA plus 4.5 uA per count, 667 counts give about 6.0 mA.
    return law.ampsAtZero + law.ampsPerCount * outputCount(output);
}

quint32 MeterModel::alarmWord() const {
    quint32 word = extraAlarms_;
    const double flow = flowNow();
    const double temp = temperatureNow();
    // Comparisons are strict, so a value exactly at a limit raises no alarm.
    if (flow > numParam(102))
        word |= kAlarmFlowHigh;
    if (flow < numParam(103))
        word |= kAlarmFlowLow;
    if (temp > numParam(104))
        word |= kAlarmTempHigh;
    if (temp < numParam(105))
        word |= kAlarmTempLow;
    if (simRunning_)
        word |= kAlarmSimulation;
    // Only SEN-Q sets the busy bit; a zero procedure does not.
    if (senQRunning())
        word |= kAlarmBusy;
    return word;
}

QString MeterModel::computeLive(int n) const {
    const qint64 t = clock_();
    switch (n) {
        case 0:
            return QString::number(flowAt(t), 'f', 3);
        case 8:
            return QString::number(flowAt(t) * kVelocityPerFlow, 'f', 3);
        case 12:
            return QString::number(tempAt(t), 'f', 2);
        case 15:
        case 234:
            if (simRunning_ && (simMode_ & kSimCsv))
                return meterNumber(numParam(58));
            return QString::number(
                csvBase_ * (1.0 + 0.001 * std::sin(2 * kPi * double(t - epoch_) / 45000.0)), 'f',
                5);
        case 17:
        case 24:
            // 17 and 24 both report the present access level.
            return QString::number(level_);
        case 20:
            sync();
            return QString::number(live_.total, 'f', 3);
        case 21:
            sync();
            return QString::number(live_.elapsedMs / 3600000.0, 'f', 2);
        case 214:
            sync();
            return QString::number(live_.total2, 'f', 3);
        case 215:
            sync();
            return QString::number(live_.elapsed2Ms / 3600000.0, 'f', 2);
        // The stored bits with the running flag added.
        case 100:
            return QString::number(simMode_ | (simRunning_ ? kSimRunning : 0));
        case 101: {
            const double temp = tempAt(t);
            // A value of 1 in 38 adds 273.15 directly; any other value converts from Fahrenheit,
            // so 70 gives 294.26.
            const double kelvin = numParam(38) == 1 ? temp + 273.15 : (temp - 32) * 5 / 9 + 273.15;
            return QString::number(kelvin, 'f', 2);
        }
        case 106:
            return QString::number(alarmWord());
        case 268:
            return QString::number(zeroSecondsLeft());
        default:
            return params_[n];
    }
}

QString MeterModel::storeValue(int n, const QString &value, bool *ok) const {
    const QString text = value.trimmed();
    if (isTextParam(n)) {
        *ok = true;
        return text;
    }
    const double v = text.toDouble(ok);
    if (!*ok || !std::isfinite(v) || !inCodeRange(n, v)) {
        *ok = false;
        return QString();
    }
    const QString stored = meterNumber(v);
    if (keepsPoint(n) && text.contains(QLatin1Char('.')) && !stored.contains(QLatin1Char('.')))
        return pointNumber(v);
    return stored;
}

int MeterModel::curveFirstParam(int curve) {
    // Curve 1 and any unknown curve number start at 60.
    switch (curve) {
        case 2:
            return 128;
        case 3:
            return 168;
        default:
            return 60;
    }
}

void MeterModel::fillCurve(int curve, double refTemp) {
    // Curve 1 writes 60..99, 2 writes 128..167 and 3 writes 168..207. Point 1 of curve 1 is
    // "0.35123" with flow "11.25". The reference temperature goes to 208..210, clamped for odd
    // curve numbers.
    const int first = curveFirstParam(curve);
    for (int p = 1; p <= 20; ++p) {
        params_[first + 2 * (p - 1)] = QString::number(curveVolt(curve, p), 'f', 5);
        params_[first + 2 * (p - 1) + 1] = QString::number(curveFlow(curve, p), 'f', 2);
    }
    params_[207 + qBound(1, curve, 3)] = QString::number(refTemp, 'f', 1);
}

double MeterModel::curveVolt(int curve, int point) {
    return 0.25 * curve + 0.1 * point + 0.00123;
}

double MeterModel::curveFlow(int curve, int point) {
    return 10.0 * curve + point * point + 0.25;
}

QString MeterModel::handleSet(int n, const QString &value) {
    if (n == 24) {
        // Any value changes the login, so a wrong password logs out to none. The reply is the new
        // level.
        level_ = levelForPassword(value);
        return param(24);
    }
    if (n == 57) {
        bool ok = false;
        const int code = value.trimmed().toInt(&ok);
        auto it = actions_.constFind(code);
        // A value that is not a number, an unknown code or too low a level leaves 57 at the last
        // accepted code.
        if (!ok || it == actions_.constEnd() || level_ < it->minLevel)
            return params_[57];  // refused: the last action stays
        // Runs before 57 is written, so action 140 resets 57 to "0" and then 140 is written over
        // it.
        it->handler(*this);
        params_[57] = QString::number(code);
        return params_[57];
    }
    const int needed = levelForSet(n);
    // Refusals answer with the present value, so they look like a read.
    if (needed == kReadOnly || level_ < needed || pinned_.contains(n))
        return param(n);
    bool ok = false;
    QString stored;
    if (auto rule = storeRules_.constFind(n); rule != storeRules_.constEnd()) {
        // A rule refuses with a null string; an empty but non-null result is stored.
        stored = (*rule)(value);
        ok = !stored.isNull();
    } else {
        stored = storeValue(n, value, &ok);
    }
    if (!ok)
        return param(n);
    if (n == 100) {
        // Mode bits go to simMode_, not params_. Reads add the running flag.
        simMode_ = stored.toInt();
        return param(100);
    }
    params_[n] = stored;
    return stored;
}

QString MeterModel::handleRequest(const QString &line) {
    // Over-long or malformed lines give an empty string instead of a reply.
    if (line.size() > kMaxRequestChars)
        return QString();
    // Verb, blank, one to three digits, then optionally a blank and a value.
    static const QRegularExpression form(QStringLiteral("^([RS]) ([0-9]{1,3})(?: (.*))?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return QString();
    const int n = m.captured(2).toInt();
    if (n > kMaxParam)
        return QString();
    // Books the totals and finishes due procedures first, so this request already sees their
    // results.
    sync();
    settle();
    const QString verb = m.captured(1);
    // A read ignores any trailing value. The number is echoed without leading zeros: "R 008" is
    // answered with "R 8 …".
    const QString value = verb == QLatin1String("S") ? handleSet(n, m.captured(3)) : param(n);
    return verb + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + value;
}

}  // namespace kestiva::emu
