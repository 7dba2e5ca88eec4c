/*
 * Maps a design font family to one installed here and builds QFonts from it. installedFamily
 * checks the fixed map first, then the family itself, then the system's general font; installation
 * checks are cached per family. fixedPitchFont tries its candidate families in turn and keeps the
 * first that resolves to itself and measures as fixed pitch.
 */
#include "ui/DesignFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>

namespace kestiva::ui {

namespace {

struct FontMapping {
    const char *design;
    const char *installed;
};

constexpr FontMapping kFontMap[] = {
    {"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},      {"Segoe UI Semibold", "Liberation Sans"},
    {"Arial", "Liberation Sans"},         {"Tahoma", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},   {"Times New Roman", "Liberation Serif"},
};

const QString kFixedFallback = QStringLiteral("DejaVu Sans Mono");

bool installed(const QString &family) {
    static QHash<QString, bool> known;
    auto it = known.constFind(family);
    if (it == known.constEnd()) {
        // The cache is filled once per family name and never refreshed, so a font installed later
        // in the run still counts as missing.
        it = known.insert(family, QFontDatabase::hasFamily(family));
    }
    return *it;
}

}  // namespace

QString installedFamily(const QString &designFamily) {
    for (const FontMapping &m : kFontMap) {
        // The match ignores case; when the mapped family is missing, the loop stops and the design
        // family itself is tried next.
        if (designFamily.compare(QLatin1String(m.design), Qt::CaseInsensitive) == 0) {
            const QString family = QString::fromLatin1(m.installed);
            if (installed(family)) {
                return family;
            }
            break;
        }
    }
    if (installed(designFamily)) {
        return designFamily;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont designFont(const QString &designFamily, double points, bool bold) {
    QFont font(installedFamily(designFamily));
    font.setPointSizeF(points);
    if (bold) {
        font.setWeight(QFont::Bold);
    } else if (designFamily.contains(QLatin1String("Semibold"), Qt::CaseInsensitive)) {
        font.setWeight(QFont::DemiBold);
    } else {
        font.setWeight(QFont::Normal);
    }
    return font;
}

QFont designWindowFont() {
    return designFont(QStringLiteral("MS Sans Serif"), kDesignWindowPoints);
}

bool isFixedPitch(const QFont &font) {
    const QFontMetrics metrics(font);
    // Beyond Qt's fixed-pitch flag, four narrow and four wide letters must also take the same
    // width.
    return QFontInfo(font).fixedPitch() && metrics.horizontalAdvance(QStringLiteral("iiii")) ==
                                               metrics.horizontalAdvance(QStringLiteral("WWWW"));
}

QFont fixedPitchFont(double points) {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const QString &family :
         {installedFamily(QStringLiteral("Courier New")), kFixedFallback, system.family()}) {
        if (!installed(family)) {
            continue;
        }
        QFont font(family);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        font.setPointSizeF(points);
        // QFontInfo names the face Qt actually matched; a substitute for the family fails here and
        // the next candidate is tried.
        if (QFontInfo(font).family() == family && isFixedPitch(font)) {
            return font;
        }
    }
    // No candidate passed: the system's fixed font at the requested size, without the checks.
    QFont font = system;
    font.setPointSizeF(points);
    return font;
}

}  // namespace kestiva::ui
