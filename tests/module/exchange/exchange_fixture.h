// Documents with one box product for the exchange-format tests, and the files around them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"
#include "compute_fixture.h"

namespace exchange_test {

using compute_test::World;

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// A fresh path in the test's temporary folder.
std::string TempPath(const std::string& name);

// A document holding one cube product, 100 mm a side, centred on the origin.
std::unique_ptr<World> CubeWorld();
// The document's planes, in container order.
std::vector<NUVISiSectionPlane_var> Planes(World& world);
// The saved document's text (the same path every time), to tell whether a read changed it.
std::string DocumentText(World& world);
// The document's exchange file, written to a fresh path; hr receives the writer's code.
std::string ExportText(World& world, HRESULT* hr = nullptr);
// Reads the exchange text into world through a file; error receives the message.
HRESULT ImportText(World& world, const std::string& text, std::string* error = nullptr);

// Replaces the text of named value name in an exchange text (whole value element kept).
std::string WithValueText(const std::string& exchange, const std::string& name,
                          const std::string& text);
// Replaces the first occurrence of from by to; the test fails when from is not there.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to);
// The text of the named value name of the first block, or "<missing>".
std::string ValueText(const std::string& exchange, const std::string& name);

// Frames used by the tables.
NUVMathAxis Frame(const NUVMathPoint& origin, const NUVMathVector& normal);

// Writes the user's settings file of repository (NUV_SETTINGS_DIR), and reloads it.
void WriteSettings(const char* repository, const std::string& content);

}  // namespace exchange_test
