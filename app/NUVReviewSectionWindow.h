// The section window of the runtime's section job: the result opened in its 2D window (section,
// grid with labels, plane axes, pointer read-out), drawn to a PNG and printed to a PDF at a
// scale.
#pragma once

#include <string>

class NUVISiSectionResult;

// Writes folder/STEM.png and folder/STEM.pdf (printed at printScale, paper length per model
// length). False with a reason.
bool NUVWriteSectionWindow(const std::string& folder, NUVISiSectionResult* result,
                           double printScale, std::string& error,
                           const std::string& stem = "section_window");
