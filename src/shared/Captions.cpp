/*
 * Builds caption prefixes from version numbers the build defines; the #error stops a build that
 * leaves them out.
 */
#include "shared/Captions.h"

#include "platform/Prompts.h"

#ifndef KESTIVA_VERSION_MAJOR
#error "KESTIVA_VERSION_MAJOR/MINOR/PATCH come from the build"
#endif

namespace kestiva::shared {

// Plain decimal with no padding: 2, 10 and 3 give "2.10.3".
QString versionNumbers() {
    return QString::number(KESTIVA_VERSION_MAJOR) + u'.' + QString::number(KESTIVA_VERSION_MINOR) +
           u'.' + QString::number(KESTIVA_VERSION_PATCH);
}

QString VersionCaption() {
    return platform::applicationTitle() + QStringLiteral(" v") + versionNumbers();
}

QString productVersionCaption() {
    return QStringLiteral("Kestiva ") + versionNumbers();
}

}  // namespace kestiva::shared
