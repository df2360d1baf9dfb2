// The light XML layer: parsing outside input within limits, deterministic writing, checked
// numbers and whole-file writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "NUVLightXml.h"

namespace {

namespace fs = std::filesystem;

// The folder name carries the process id, so test processes running at the same time do not touch
// each other's files. The folder is created on demand, but the named file is not, so a path that
// nobody has written stays absent.
fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("nuv_lightxml_" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir / name;
}

// Binary mode keeps the bytes exactly as they are on disk, which the comparison with GetXml needs.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LightXml, ParseGivesTheTreeAndWritingIsStable) {
  // The literal is already in the writer's own layout: two-space indent, " />" for an empty
  // element, attributes in source order and a final newline. That is why the written text can be
  // compared with it byte for byte; a change to the layout must change this literal too.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<root b=\"2\" a=\"1\">\n  <child x=\"&lt;\">some text</child>\n"
      "  <empty />\n</root>\n";
  NUVLightXmlElement root;
  std::string error;
  ASSERT_TRUE(NUVLightXmlParser::Parse(text, root, error)) << error;
  EXPECT_EQ(root.GetName(), "root");
  ASSERT_EQ(root.GetAttributes().size(), 2u);
  EXPECT_EQ(root.GetAttributes()[0].first, "b");  // attribute order kept
  ASSERT_EQ(root.GetChildCount(), 2u);
  EXPECT_EQ(root.GetChild(0)->GetText(), "some text");
  EXPECT_EQ(root.GetChild(0)->GetAttributeOr("x", ""), "<");
  // Pointers are compared, so the search must return the child held in the tree and not a copy.
  EXPECT_EQ(root.FindChild("empty"), root.GetChild(1));
  EXPECT_EQ(root.GetChild(2), nullptr);
  // Written, parsed and written again: the same bytes.
  const std::string once = NUVLightXmlParser::GetXml(root);
  NUVLightXmlElement again;
  ASSERT_TRUE(NUVLightXmlParser::Parse(once, again, error));
  EXPECT_EQ(NUVLightXmlParser::GetXml(again), once);
  EXPECT_EQ(once, text);
}

TEST(LightXml, BadTextIsRefusedAndTheTreeStaysAsItWas) {
  // The depth limit is pinned from both sides: kMaxDepth nested elements parse, and one more is
  // refused.
  std::string deep;
  for (int i = 0; i < NUVLightXmlParser::kMaxDepth + 1; ++i) deep += "<a>";
  for (int i = 0; i < NUVLightXmlParser::kMaxDepth + 1; ++i) deep += "</a>";
  std::string fine;
  for (int i = 0; i < NUVLightXmlParser::kMaxDepth; ++i) fine += "<a>";
  for (int i = 0; i < NUVLightXmlParser::kMaxDepth; ++i) fine += "</a>";
  // The last case passes its length because a plain C string would end at the NUL: 3 bytes of
  // "<a>", the NUL and 4 bytes of "</a>" make 8.
  const std::string cases[] = {"",
                               "   ",
                               "<a>",
                               "<a></b>",
                               "<a/><b/>",
                               "text",
                               "<a x=\"1\" x=\"2\"/>",
                               deep,
                               std::string("<a>\0</a>", 8)};
  for (const std::string& c : cases) {
    NUVLightXmlElement root("kept");
    std::string error;
    EXPECT_FALSE(NUVLightXmlParser::Parse(c, root, error)) << c.substr(0, 20);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(root.GetName(), "kept");
  }
  NUVLightXmlElement root;
  std::string error;
  EXPECT_TRUE(NUVLightXmlParser::Parse(fine, root, error)) << error;
}

TEST(LightXml, ParseFileRefusesFoldersAndMissingFiles) {
  NUVLightXmlElement root;
  std::string error;
  EXPECT_FALSE(NUVLightXmlParser::ParseFile(Scratch("absent.xml").string(), root, error));
  EXPECT_NE(error.find("absent.xml"), std::string::npos);
  const fs::path folder = Scratch("folder");
  fs::create_directories(folder);
  EXPECT_FALSE(NUVLightXmlParser::ParseFile(folder.string(), root, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos);
}

TEST(LightXml, WriteFileReplacesWholeAndRefusesFolders) {
  NUVLightXmlElement root("doc");
  root.AddChild("item")->SetText("1");
  const fs::path file = Scratch("out.xml");
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // WriteFile replaces it.
  std::ofstream(file) << "old content";
  std::string error;
  ASSERT_TRUE(NUVLightXmlParser::WriteFile(root, file.string(), error)) << error;
  EXPECT_EQ(Read(file), NUVLightXmlParser::GetXml(root));
  const fs::path folder = Scratch("dir.xml");
  fs::create_directories(folder);
  EXPECT_FALSE(NUVLightXmlParser::WriteFile(root, folder.string(), error));
  EXPECT_TRUE(fs::is_directory(folder));
  // The parent folder "no" does not exist, and WriteFile fails instead of creating it.
  EXPECT_FALSE(NUVLightXmlParser::WriteFile(root, (folder / "no" / "x.xml").string(), error));
  EXPECT_FALSE(NUVLightXmlParser::WriteFile(root, "", error));
  // No temporary file is left beside the target.
  int entries = 0;
  // rfind with position 0 is a "starts with" test. The target "out.xml" has no leading dot, so it
  // is not counted itself.
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    entries += e.path().filename().string().rfind(".out.xml", 0) == 0 ? 1 : 0;
  EXPECT_EQ(entries, 0);
}

TEST(LightXml, CheckedNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // "1e400" has the right form but overflows a double. Blanks at either end are refused as well,
  // unlike in the list parser below.
  for (const Case& c :
       {Case{"1", true, 1}, Case{"-2.5", true, -2.5}, Case{"1e3", true, 1000},
        Case{"-0", true, -0.0}, Case{"nan", false, 0}, Case{"NaN", false, 0}, Case{"inf", false, 0},
        Case{"-inf", false, 0}, Case{"1e400", false, 0}, Case{"0x10", false, 0}, Case{"", false, 0},
        Case{" 1", false, 0}, Case{"1 ", false, 0}, Case{"1x", false, 0}, Case{"e", false, 0},
        Case{"--1", false, 0}}) {
    // The starting value is one that no case yields, so a refused text that still wrote its output
    // would show.
    double v = 12345;
    std::string error;
    EXPECT_EQ(nuv::lightxml::ParseDouble(c.text, v, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, 12345) << c.text;
      EXPECT_FALSE(error.empty());
    }
  }
  long long i = 0;
  std::string error;
  EXPECT_TRUE(nuv::lightxml::ParseInt("-7", -10, 10, i, error));
  EXPECT_EQ(i, -7);
  EXPECT_FALSE(nuv::lightxml::ParseInt("11", -10, 10, i, error));
  // Twenty nines do not even fit in a long long, so this fails on overflow, while "11" above fails
  // only on the range.
  EXPECT_FALSE(nuv::lightxml::ParseInt("99999999999999999999", 0, 10, i, error));
  EXPECT_FALSE(nuv::lightxml::ParseInt("1.5", 0, 10, i, error));
  std::vector<double> list;
  // Numbers may be separated by runs of blanks or newlines, with blanks at both ends too.
  EXPECT_TRUE(nuv::lightxml::ParseDoubles(" 1  2\n3 ", 3, list, error));
  EXPECT_EQ(list, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(nuv::lightxml::ParseDoubles("1 2 3 4", 3, list, error));
  EXPECT_EQ(list, (std::vector<double>{1, 2, 3}));  // untouched on a refusal
  EXPECT_FALSE(nuv::lightxml::ParseDoubles("1 nan", 3, list, error));
}

TEST(LightXml, DoublesComeBackBitForBit) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  // Edge values: both zeros, the smallest subnormal, the largest finite double and the smallest
  // normal one with a minus sign.
  std::vector<double> values = {
      0.0,   -0.0, 0.1, 1.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308,
      100.0, 12.5};
  // The exponent k % 40 - 20 runs from -20 to 19, so the samples cover small and large magnitudes.
  for (int k = 0; k < 2000; ++k) values.push_back(any(random) * std::pow(10.0, k % 40 - 20));
  for (double v : values) {
    const std::string text = nuv::lightxml::FormatDouble(v);
    double back = 0;
    std::string error;
    ASSERT_TRUE(nuv::lightxml::ParseDouble(text, back, error)) << text << " " << error;
    // Bytes are compared because == takes -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
  }
  EXPECT_EQ(nuv::lightxml::FormatDouble(100.0), "100");
  EXPECT_EQ(nuv::lightxml::FormatDouble(0.1), "0.1");
}

}  // namespace
