// A saved section document whose integrity sum matches is still outside input: values that would
// make its plane, result or interferences misbehave are refused on load with a message naming
// them, or repaired with a warning where a safe default exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVSession.h"

namespace fs = std::filesystem;

namespace {

// Bitwise CRC-32. Complementing on entry and exit lets calls be chained: starting from 0, summing
// "ab" and then "c" gives the same value as summing "abc" at once.
std::uint32_t Crc(std::uint32_t crc, const char* s, std::size_t n) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= std::uint8_t(s[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// The file format's integrity sum, to forge files whose sum is right.
std::uint32_t Sum(const pugi::xml_node& n, std::uint32_t crc, bool root) {
  // The separator after each text keeps boundaries in the sum: without it, name "ab" with value
  // "c" would equal name "a" with value "bc".
  auto add = [&](const char* s, char sep) {
    crc = Crc(crc, s, std::strlen(s));
    crc = Crc(crc, &sep, 1);
  };
  add(n.name(), '\1');
  for (auto a : n.attributes()) {
    // The root's crc32 attribute holds the sum itself, so it cannot be part of it. On a nested
    // element the same name would count.
    if (root && std::strcmp(a.name(), "crc32") == 0) continue;
    add(a.name(), '\2');
    add(a.value(), '\3');
  }
  // Text and comments between elements do not enter the sum.
  for (auto c : n.children())
    if (c.type() == pugi::node_element) crc = Sum(c, crc, false);
  // Marks the end of the element, so a child inside its parent sums differently from the same two
  // elements side by side.
  add("", '\4');
  return crc;
}

// Searches the whole tree below root and returns the first match, or an empty node. pugixml
// ignores edits on an empty node, so a misspelt type would leave the file unchanged.
pugi::xml_node Feature(pugi::xml_node root, const char* type) {
  return root.find_node([type](pugi::xml_node n) {
    return std::strcmp(n.name(), "feature") == 0 &&
           std::strcmp(n.attribute("type").value(), type) == 0;
  });
}

// Sets attribute name of the first feature of type to the values v (count c).
void SetNumbers(pugi::xml_node root, const char* type, const char* name, const char* t,
                const std::string& v, int c) {
  pugi::xml_node f = Feature(root, type);
  pugi::xml_node a = f.find_child_by_attribute("a", "n", name);
  // A missing attribute is created as a list with placeholder values; type, values and count are
  // set below for both paths. An existing one keeps its list flag.
  if (!a) {
    a = f.append_child("a");
    a.append_attribute("n") = name;
    a.append_attribute("t") = t;
    a.append_attribute("list") = 1;
    a.append_attribute("c") = 0;
  }
  a.attribute("t").set_value(t);
  if (!a.attribute("v")) a.append_attribute("v");
  a.attribute("v").set_value(v.c_str());
  // The count comes from the caller and is not derived from v, so the two must be kept in step by
  // hand.
  a.attribute("c").set_value(c);
}

class SectionContent : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // The module is loaded once for the suite; if that fails, the assertion reports the loader's
    // message.
    ASSERT_TRUE(NUVSession::Get().LoadModule(NUV_MODULE, error)) << error;
  }
  static void TearDownTestSuite() { NUVSession::Get().UnloadAll(); }
  void SetUp() override {
    // Named by process: the suites of other checkouts may run beside this one.
    dir_ = fs::path(testing::TempDir()) / ("nuv_section_content_" + std::to_string(::getpid()));
    // Removes what an earlier run with the same process number may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    // The runtime itself writes the sample document, with a settings directory of its own so that
    // the user's settings play no part.
    const std::string cmd = "NUV_SETTINGS_DIR=" + (dir_ / "settings").string() + " " + NUV_RUNTIME +
                            " section --out " + (dir_ / "out").string() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir_ / "out" / "section.nuvdoc");
    std::stringstream s;
    s << in.rdbuf();
    // Kept as text: Forge parses it anew each time, so one case's edit does not carry over to the
    // next.
    good_ = s.str();
  }
  std::string Forge(const std::function<void(pugi::xml_node)>& edit) {
    pugi::xml_document x;
    EXPECT_TRUE(x.load_string(good_.c_str()));
    pugi::xml_node root = x.document_element();
    edit(root);
    char sum[16];
    // Computed after the edit, so the sum matches the changed content and the load gets past the
    // integrity check. Eight hex digits and the final zero fit in the buffer.
    std::snprintf(sum, sizeof sum, "%08x", Sum(root, 0, true));
    root.attribute("crc32").set_value(sum);
    std::ostringstream out;
    x.save(out);
    return out.str();
  }
  // Opens text; the result code, and the message.
  std::pair<HRESULT, std::string> Open(const std::string& text, NUVDocument*& doc) {
    const fs::path file = dir_ / "forged.nuvdoc";
    // The unnamed stream closes at the end of this statement, so the text is on disk before Open
    // reads it.
    std::ofstream(file) << text;
    // Cleared first, so a pointer left by an earlier call cannot be taken for a document opened
    // now.
    doc = nullptr;
    const HRESULT hr = NUVDocumentServices::Open(file.c_str(), doc);
    return {hr, NUVDocumentServices::GetLastError().str()};
  }
  fs::path dir_;
  std::string good_;
};

TEST_F(SectionContent, UnsoundValuesAreRefusedOnLoad) {
  struct Case {
    const char* what;
    std::function<void(pugi::xml_node)> edit;
    const char* says;
  };
  // Holds nine numbers, not twelve: the directions (1,0,0), (0,1,0) and (0,0,1). The cases that
  // use it append the last three; the trailing space separates them.
  const std::string twelve = "0x1p+0 0x0p+0 0x0p+0 0x0p+0 0x1p+0 0x0p+0 0x0p+0 0x0p+0 0x1p+0 ";
  const Case cases[] = {
      {"NaN in the position",
       [&](pugi::xml_node r) {
         SetNumbers(r, "SECTIONPLANE", "SectionPlanePos", "double",
                    twelve + "nan:7ff8000000000000 0x0p+0 0x0p+0", 12);
       },
       "out of range"},
      {"infinite position",
       [&](pugi::xml_node r) {
         SetNumbers(r, "SECTIONPLANE", "SectionPlanePos", "double", twelve + "inf 0x0p+0 0x0p+0",
                    12);
       },
       "out of range"},
      {"zero directions",
       [&](pugi::xml_node r) {
         // All twelve numbers are finite, so this case depends on the check of the directions and
         // not on the one for NaN or infinity.
         SetNumbers(r, "SECTIONPLANE", "SectionPlanePos", "double",
                    "0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 0x0p+0 "
                    "0x0p+0",
                    12);
       },
       "direction 1 is zero"},
      {"short position list",
       [&](pugi::xml_node r) {
         // Count and values agree at 3, so the list is well formed and just its length is wrong.
         SetNumbers(r, "SECTIONPLANE", "SectionPlanePos", "double", "0x1p+0 0x0p+0 0x0p+0", 3);
       },
       "holds 3 numbers, not 12"},
      {"negative width",
       [&](pugi::xml_node r) {
         // The hexadecimal value is -1 times 2 to the 4th, the -16 in the expected message. The
         // list flag is then cleared because the width is a single value.
         SetNumbers(r, "SECTIONPLANE", "SectionPlaneWidth", "double", "-0x1p+4", 1);
         Feature(r, "SECTIONPLANE")
             .find_child_by_attribute("a", "n", "SectionPlaneWidth")
             .attribute("list")
             .set_value(0);
       },
       "width -16 is out of range"},
      {"father pointing to a product",
       [&](pugi::xml_node r) {
         // Uses the id of a product in the same document, so the link has a real target and fails
         // for its type.
         const char* product = Feature(r, "NUVProduct").attribute("id").value();
         Feature(r, "SECTION_RESULT")
             .find_child_by_attribute("a", "n", "Father")
             .child("l")
             .attribute("ref")
             .set_value(product);
       },
       "father is not a section plane"},
      {"unknown feature type",
       [&](pugi::xml_node r) {
         Feature(r, "SECTIONPLANE").attribute("startUp").set_value("NOSUCH");
       },
       "unknown feature type"},
      {"huge interference header",
       [&](pugi::xml_node r) {
         // Seven numbers with a matching count; the fifth announces far more entries than the file
         // holds.
         SetNumbers(r, "INTERFERENCE", "InterfInfos", "int", "0 0 0 0 2000000000 0 0", 7);
       },
       "announces 2000000000 entries"},
      {"NaN interference coordinates",
       [&](pugi::xml_node r) {
         SetNumbers(r, "INTERFERENCE", "InterfCoord", "double",
                    "-0x1p+0 -0x1p+0 nan:7ff8000000000000 0x0p+0", 4);
       },
       "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NUVDocument* doc = nullptr;
    const auto [hr, message] = Open(Forge(c.edit), doc);
    EXPECT_EQ(hr, E_FAIL) << message;
    EXPECT_EQ(doc, nullptr);
    // Both texts are required: the general one shows that the document was refused as damaged, the
    // specific one that it was refused for this case's reason.
    EXPECT_NE(message.find("damaged document"), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    // Reached with a document if the refusal failed; removing it keeps it out of the following
    // cases.
    if (doc) NUVDocumentServices::Remove(doc);
  }
  // The unedited forgery opens: the cases fail for their edit alone.
  NUVDocument* doc = nullptr;
  // Forge replaces the sum even without an edit, so this also shows that Sum agrees with the
  // loader's own calculation.
  const auto [hr, message] = Open(Forge([](pugi::xml_node) {}), doc);
  EXPECT_EQ(hr, S_OK) << message;
  if (doc) NUVDocumentServices::Remove(doc);
}

TEST_F(SectionContent, UnknownStyleIsRepairedWithAWarning) {
  NUVDocument* doc = nullptr;
  const auto [hr, message] =
      Open(Forge([](pugi::xml_node r) {
             // Only the fourth mode is unusual: style 7 is expected to come back as 1.
             SetNumbers(r, "SECTIONPLANE", "SectionPlaneModes", "int", "0 0 0 7", 4);
           }),
           doc);
  // S_FALSE means the document opened with a warning. The test stops here otherwise, since the
  // rest needs the document.
  ASSERT_EQ(hr, S_FALSE) << message;
  EXPECT_NE(message.find("section style 7 is unknown"), std::string::npos) << message;
  ASSERT_TRUE(doc);
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
  NUVListValNUVBaseUnknown_var planes;
  factory->ListSectionPlanes(planes);
  // Checked before planes[1] is read; the list counts from 1.
  ASSERT_EQ(planes.Size(), 1);
  NUVISiSectionPlane_var plane(planes[1].get());
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->GetSectionStyle(), 1);
  // The plane, the list and the factory hold references into the document, so they are let go
  // before it is removed.
  plane = nullptr;
  planes.RemoveAll();
  factory = nullptr;
  NUVDocumentServices::Remove(doc);
}

}  // namespace
