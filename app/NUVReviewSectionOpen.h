// The runtime's "section --open": draws the kept sections of a saved document.
#pragma once

#include <string>
#include <vector>

// args: the section job's arguments, holding --open FILE and --out DIR. Exit code: 0 done, 1 the
// document cannot be opened, holds no kept section or the pictures cannot be written, 2 bad
// arguments.
int NUVRunSectionOpen(const std::vector<std::string>& args);
