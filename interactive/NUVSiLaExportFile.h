// Exports of section results to files through a file dialog (the export command, the section
// command's export buttons): the file and its type from the dialog, the save of the exported
// document, and the messages that tell the user how it went.
//
// File type rule: the type is the one the dialog's chosen filter names, unless the typed name
// ends with the extension of another type the dialog offers: the name then wins (the user typed
// it), the filter is set to it and an information message says which type is written. A name
// without an offered extension gets the filter's extension appended.
#pragma once

#include <string>

class NUVDialog;
class NUVDocument;
class NUVIFmuDialogBox;

struct NUVSiLaExportTarget {
  std::string path;    // the file to write
  std::string type;    // "NUVPart", "NUVDrawing", "dxf", "dwg", "igs", "model", "stp", "wrl"
  std::string notice;  // set when the type came from the name, not from the filter
};

// "NUVDrawing", "dxf" and "dwg" make a drawing; every other type a part.
bool NUVSiLaIsDrawingType(const std::string& type);

// The target chosen in box. false with why (a user's text) when no usable file was chosen: no
// box, no name, a name or path longer than the system takes, no type.
bool NUVSiLaExportTargetFromBox(NUVIFmuDialogBox* box, NUVSiLaExportTarget& target,
                                std::string& why);

// Saves document (a part or drawing made for the export) to the target and removes it from the
// open documents, whether or not the save succeeded; document is null afterwards. A drawing's
// active view gets the scale 1 and, when placeAtOrigin is set and the type is "dxf" or "dwg", the
// position (0, 0). A successful save goes to the recently used files. false with the host's
// error text (or fallback when it has none) in error.
bool NUVSiLaSaveExported(NUVDocument*& document, const NUVSiLaExportTarget& target,
                         bool placeAtOrigin, const std::string& fallback, std::string& error);

// Shows a message ("Error", "Warning" or "Information") under parent; the message ends itself.
void NUVSiLaShowExportMessage(NUVDialog* parent, const char* kind, const std::string& text);

// A message of the catalog "NUVSiLaSectionCommand" with up to two parameters.
std::string NUVSiLaExportText(const char* key, const std::string& p1 = "",
                              const std::string& p2 = "");
