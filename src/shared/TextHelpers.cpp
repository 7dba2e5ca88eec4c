/*
 * Splits tab-separated lines into fields, and scrambles or unscrambles text by swapping each
 * character for the one at the same position in the other of two fixed tables. Both directions go
 * through substitute, with the tables' roles swapped. The tables are built once, as function-local
 * statics.
 */
#include "shared/TextHelpers.h"

#include <iterator>

namespace kestiva::shared {

namespace {

// The verification log's tables. Both hold the same 94 characters with the
// same character first. NEVER CHANGE THEM: every log written so far would
// read back as garbage.
constexpr char16_t kScrambleFrom[] =
    uR"tbl(~w'L7/sT^O,>m#n8eY}13;=y.fGKQ9DNgIM%RB]khpbU|z$qS:l@-*r![acWuxvd`5&064{AJ_Hj2Ft"iXE(C?ZPoV)<+\)tbl";
constexpr char16_t kScrambleTo[] =
    uR"tbl(~uN_;.0=W9H#QaeI,tT[{+5$<sq\ALS&(F7`G6bf?iZ"/kp'^Ro-@MlKw|Bc8Ej3CxV):Xd>z%4g]yUDm!1*P2YvJhOr}n)tbl";
// std::size counts the terminating null, so 95 means 94 table characters; the QString views below
// take 94 to leave the null out.
static_assert(std::size(kScrambleFrom) == 95 && std::size(kScrambleTo) == 95);

QString substitute(const QString &text, const QString &from, const QString &to) {
    QString out = text;
    for (QChar &c : out) {
        const qsizetype pos = from.indexOf(c);
        // Position 0 is the shared first character, which would map to itself, and -1 means the
        // character is not in the table; both leave c unchanged, so only positions 1 to 93 replace
        // a character.
        if (pos >= 1) {
            c = to[pos];
        }
    }
    return out;
}

}  // namespace

const QString &scrambleTableFrom() {
    static const QString table = QString::fromUtf16(kScrambleFrom, 94);
    return table;
}

const QString &scrambleTableTo() {
    static const QString table = QString::fromUtf16(kScrambleTo, 94);
    return table;
}

QString GetTabField(const QString &line, int n) {
    QString rest = line;
    // Example: with "a\tb\tc" and n 2, one cut leaves "b\tc" and "b" is returned. With n 5, the
    // loop stops at "c" when no tab is left, so the last field comes back.
    for (int i = 1; i < n; ++i) {
        const qsizetype tab = rest.indexOf(u'\t');
        if (tab < 0) {
            break;
        }
        rest = rest.mid(tab + 1);
    }
    const qsizetype tab = rest.indexOf(u'\t');
    return tab < 0 ? rest : rest.left(tab);
}

QString GetTabFieldPadded(const QString &line, int n, int width) {
    QString field = GetTabField(line, n);
    // Example: "ab" at width 4 becomes "ab  ", while a six-character field at width 4 is returned
    // as it is.
    if (field.size() < width) {
        field = field.leftJustified(width, u' ');
    }
    return field;
}

QString ScrambleText(const QString &text) {
    return substitute(text, scrambleTableFrom(), scrambleTableTo());
}

QString UnscrambleText(const QString &text) {
    return substitute(text, scrambleTableTo(), scrambleTableFrom());
}

}  // namespace kestiva::shared
