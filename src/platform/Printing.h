#pragma once
// Printing a PrintDocument: onto a given QPrinter (renderDocument), or on the
// default printer through the prompt service, with the program's own box when
// it fails (printDocument). The Qt prompt service prints with renderDocument.

#include "platform/PrintDocument.h"
#include "platform/Prompts.h"

class QPrinter;
class QWidget;

namespace kestiva::platform {

// Paints the document on the printer's pages: lines in DejaVu Sans Mono 10 pt
// from the printable area's top-left corner, one line spacing apart (a line
// that would cross the bottom starts a new page), pictures at their corner at
// their natural size or scaled down, keeping their shape, to fit between the
// corner and the page's right and bottom edges. False when painting cannot
// start or the printer ends in error.
bool renderDocument(const PrintDocument &document, QPrinter &printer);

// Prints through the prompt service. No printer: the box "No printer is
// available."; a failed print: "The print-out could not be printed." (OK boxes).
PrintOutcome printDocument(const PrintDocument &document);

// A window's image as a document: its grab() at its on-screen size, at the
// printable area's corner (scaled down to fit the page when printed).
PrintDocument windowImageDocument(QWidget &window);
// Prints windowImageDocument(window) as printDocument does.
PrintOutcome printWindowImage(QWidget &window);

}  // namespace kestiva::platform
