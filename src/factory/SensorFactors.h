#pragma once
// The factory window's sensor factor calculations, each run by the
// "< Auto Calibration" or " <   Kx4 Sampled" button beside its box:
// - a factor from a measured voltage (the ADC factor, the 24-bit ADC's
//   factor): the entry is the actual voltage, or an offset when it holds a
//   sign; new factor = entry / measured x factor, or factor + factor x
//   offset / measured;
// - a ratio from a measured voltage (the TSI ratio, the RTD9 ratio): new
//   ratio = measured / entry x ratio, or the default 0.2 on a Yes when the
//   meter's voltage (or, for RTD9, its ratio) is 0;
// - a temperature calibration point from the live sensor resistance.
// Each pair is one routine fed its record. A zero divisor writes nothing
// and says why. Every read is looked at: one that fails shows "No response
// detected" and ends the routine, and so does one whose reply holds no
// number, with "The meter's reply to R 047 holds no number" (and "; nothing
// was written." before the set), so that no value the meter did not give is
// sent, shown or kept. A failed set ends it too, but a ratio's set, whose
// read-back tells what the meter holds. A close of the window ends it
// silently.

#include <QString>

#include "shared/SharedState.h"

namespace kestiva::factory {

class FactoryCore;

struct FactorRecord {
    QString prompt;
    QString title;
    int voltagePrm = 0;  // read as "R 015"
    int factorPrm = 0;   // read as "R 047", set as "S 047 " and the number text, read back
    int box = -1;
    QString label;  // "AdcF="
};

struct RatioRecord {
    QString prompt;
    QString title;
    int voltagePrm = 0;  // 117
    int ratioPrm = 0;    // 126
    bool defaultWhenRatioZero = false;
    QString defaultQuestion;
    double shared::ParamCache::*computedField = nullptr;  // takes a computed ratio's read-back
    int box = -1;
    QString label;  // "TsiRatio="
    // The set: "S 126 " and the number text ("S 126  0.25"), or with one
    // blank before the value alone ("S 245 0.25", "S 245 -0.25").
    bool oneBlank = false;
};

struct SampleRecord {
    int pointPrm = 0;  // 109, 110
    int box = -1;
    QString label;  // "Hi res="
};

// The records: the ADC factor and the 24-bit ADC's, the TSI ratio, the RTD9
// ratio by the meter's version ("KX5": 244/245, else 149/150), the high and
// low resistance points.
FactorRecord adcFactor();
FactorRecord adc24Factor();
RatioRecord tsiRatio();
RatioRecord rtd9Ratio();
SampleRecord hiResPoint();
SampleRecord loResPoint();

void calcFactor(FactoryCore &core, const FactorRecord &record);  // Calc_AdcFactor, Calc_Adc24Factor
void calcRatio(FactoryCore &core, const RatioRecord &record);    // Calc_TsiRatio, Calc_Rtd9Ratio
void sampleResistance(FactoryCore &core, const SampleRecord &record);  // SampleHiRes, SampleLoRes

void installFactorHandlers(FactoryCore &core);

}  // namespace kestiva::factory
