// Reader of the start-up catalog text format, shared by the library and the key-set generator.
//
//   # comment
//   startup SECTIONPLANE [LATETYPE]
//     autoname "Section"
//     double[] SectionPlanePos = 1 0 0  0 1 0  0 0 1  0 0 0
//     string SectionPlaneName = ""
//     link SectionResult
//   end
//
// Types: int, double, string, link and the lists int[], double[], string[], link[]. A scalar
// takes at most one default value, a link none. Doubles are decimal or hexadecimal floating
// point, inf, -inf or nan. Strings are double-quoted UTF-8 with the escapes \\ \" \n \t \r.
// Start-up and attribute names are identifiers (letters, digits, '_', not starting with a digit).
#pragma once

#include <string>
#include <vector>

namespace nuv_spec {

enum class ParsedType { Integer = 1, Double = 2, String = 3, Link = 4 };

struct ParsedAttr {
  std::string name;
  ParsedType type = ParsedType::Integer;
  bool list = false;
  bool hasDefault = false;
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<std::string> strings;
};

struct ParsedStartUp {
  std::string name, lateType, autoName;
  std::vector<ParsedAttr> attrs;
};

// False with a message naming the line on any error; out is then unspecified.
bool ParseCatalog(const std::string& text, std::vector<ParsedStartUp>& out, std::string& error);

bool IsIdentifier(const std::string& s);

}  // namespace nuv_spec
