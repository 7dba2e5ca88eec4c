#pragma once
// Reading numbers out of text the way the program reads them everywhere: the
// meter's replies, the settings store, typed entries. Always "." as the
// decimal point, whatever the user's locale.

#include <QStringView>
#include <optional>

namespace kestiva::platform {

// The number at the start of text: blanks, tabs and line ends before it are
// skipped; then an optional sign, digits with at most one "." and an
// exponent ("e" or "d", either case, with an optional sign; ignored when no
// digit follows it). Whatever follows the number is ignored. None when the
// text holds no such number or it lies beyond the range of a double.
//   " 12.5 SCFM" -> 12.5, "1.5e3" -> 1500, "12abc" -> 12, "-.5" -> -0.5,
//   "+3" -> 3, "1e" -> 1, "" / "abc" / "." / "1e400" -> none.
std::optional<double> parseLeadingNumber(QStringView text);

// The same with 0 for a text that holds no number.
double LeadingNumber(QStringView text);

}  // namespace kestiva::platform
