#pragma once
// Window caption prefixes.

#include <QString>

namespace kestiva::shared {

// The program's version, "major.minor.revision" in plain decimal.
QString versionNumbers();

// The application title, " v" and the version: the prefix of most window
// captions (the prefix, a blank and the window's own caption).
QString VersionCaption();

// "Kestiva " and the version, without "v": the prefix of the simulation,
// factory, parameter table and field-bus windows.
QString productVersionCaption();

}  // namespace kestiva::shared
