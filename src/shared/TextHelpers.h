#pragma once
// Text helpers: tab-separated fields and the verification log's scrambling.

#include <QString>

namespace kestiva::shared {

// The n-th tab-separated field of a line, counted from 1. An n of 1 or less
// gives the first field and an n beyond the last field gives the last field.
// Blanks around a field stay.
QString GetTabField(const QString &line, int n);

// GetTabField padded with blanks on the right to at least `width` characters;
// a longer field comes back whole.
QString GetTabFieldPadded(const QString &line, int n, int width);

// Character-for-character substitution between two fixed tables of the 94
// printable ASCII characters "!" to "~"; ScrambleText maps the first table
// onto the second and UnscrambleText back. Characters outside the tables
// (blanks, tabs, CR, LF, anything beyond ASCII) and the common first
// character of both tables stay as they are, so the length never changes.
// The tables define the verification log's file format: never change them.
QString ScrambleText(const QString &text);
QString UnscrambleText(const QString &text);

// The two tables (94 characters each).
const QString &scrambleTableFrom();
const QString &scrambleTableTo();

}  // namespace kestiva::shared
