// `nuvreview section … --export FILE`: the cut written as a part or a drawing, its type taken
// from FILE's extension.
#pragma once

#include <string>

class NUVISiSectionResult;

// The extensions --export accepts, for the usage text and the check of the command line.
const char* NUVSectionExportTypes();
// true when path's extension names a type written here; else why says what to do.
bool NUVCheckSectionExportPath(const std::string& path, std::string& why);
// Exports result into a new part or drawing saved to path (nothing left on failure); 0 or 1.
int NUVExportSection(NUVISiSectionResult* result, const std::string& path);
