// Windows of part and drawing documents: what the user sees of a document a command made and
// opened (an exported section opened as a part or a drawing).
//
// NUVOpenModelerWindow makes a review window (NUVZEBWindow) named after the document, with an
// editor of the document of its own, and shows it, framed and activated: its viewer shows the
// part's sketches (each polyline placed on its sketch plane), its wires (each B-spline drawn
// through 64 points a span) and its points, or the active sheet of the drawing (the sheet's frame
// and each view's polylines at the view's place and scale, in the plane z = 0), each in its
// colour (white ones in black, on the window's white background). The window holds the document:
// its close box closes the document (when it is still open), and removing the document deletes
// its windows.
#pragma once

#include <string>

class NUVDocument;
class NUVRep;
class NUVZEBWindow;

// The window (the layout's until it is deleted; no reference for the caller), or null with why
// for a document that is neither a part nor a drawing, or holds nothing to show.
NUVZEBWindow* NUVOpenModelerWindow(NUVDocument* document, std::string& why);

// The representation such a window shows: a new bag (the caller's reference), null when the
// document is neither a part nor a drawing or holds nothing to show.
NUVRep* NUVMakeModelerRep(NUVDocument* document);
