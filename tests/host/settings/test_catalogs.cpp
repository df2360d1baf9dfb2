/*
 * Checks message and resource catalogs read from a temporary resources folder: how parameters are
 * inserted, what a missing key or catalog gives, and how bad lines and later edits are handled. A
 * test writes a catalog file, loads it by name and compares the texts, often with stderr captured
 * because problems are reported there. The last test turns to the resources of the source tree and
 * checks them against a list of keys.
 */
#include "NUVMsgCatalog.h"
#include "NUVResources.h"
#include "NUVRscCatalog.h"
#include "settings_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

NUVListValNUVUnicodeString Params(std::initializer_list<const char*> values) {
  NUVListValNUVUnicodeString l;
  for (const char* v : values) l.Append(NUVUnicodeString(v));
  return l;
}

// Adds a resources folder to the settings world. Its variable is among those the base fixture
// saves, so it is restored as well.
class CatalogTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    resources_ = root_ / "resources";
    setenv("NUV_RESOURCES", resources_.c_str(), 1);
  }
  fs::path resources_;
};

}  // namespace

TEST_F(CatalogTest, MessagesTakeTheirParameters) {
  WriteFile(resources_ / "msg" / "NUVTestCatalog.msg",
            "# test\nSaved = \"Saved /p1 of /p2 sections into /p1.\"\n"
            "Raw = \"/p3 /p10 /p /path stay; /p1/p2 join\"\n"
            "Plain = \"No parameter here.\"\n");
  NUVMsgCatalog cat;
  ASSERT_EQ(cat.LoadMsgCatalog("NUVTestCatalog"), 1);
  // The first parameter stands twice in the text and is filled in both times.
  EXPECT_EQ(cat.GetCatalogMsg("Saved", Params({"3", "5"})), "Saved 3 of 5 sections into 3.");
  // With two parameters, /p3 has no value and stays. /p10 is not taken for /p1 followed by a zero,
  // and /p and /path carry no number. Two markers side by side give "ab".
  EXPECT_EQ(cat.GetCatalogMsg("Raw", Params({"a", "b"})), "/p3 /p10 /p /path stay; ab join");
  // A parameter is inserted as it is, never substituted again.
  EXPECT_EQ(cat.GetCatalogMsg("Saved", Params({"/p2", "x"})), "Saved /p2 of x sections into /p2.");
  EXPECT_EQ(cat.GetCatalogMsg("Plain"), "No parameter here.");
  // This form takes a plain array and its length.
  NUVUnicodeString two[] = {"1", "2"};
  EXPECT_EQ(NUVMsg::BuildMessage("NUVTestCatalog", "Saved", 2, two),
            "Saved 1 of 2 sections into 1.");
  // Without parameters the markers stay in the text.
  EXPECT_EQ(NUVMsg::BuildMessage("NUVTestCatalog", "Saved"), "Saved /p1 of /p2 sections into /p1.");
}

TEST_F(CatalogTest, MissingKeyOrCatalogGivesVisibleFallbackReportedOnce) {
  WriteFile(resources_ / "msg" / "NUVTestCatalog.msg", "Known = \"Known text\"\n");
  NUVMsgCatalog cat("NUVTestCatalog");
  CaptureStderr();
  EXPECT_EQ(cat.GetCatalogMsg("Unknown"), "[NUVTestCatalog.Unknown]");
  // The parameters are added in brackets, so their content is not lost with the missing text.
  EXPECT_EQ(cat.GetCatalogMsg("Unknown", Params({"a", "b"})), "[NUVTestCatalog.Unknown](a, b)");
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("\"Unknown\""), std::string::npos) << err;
  // The second search starts 10 characters after the first hit, past the 7 letters of the key.
  // Finding nothing there means that two lookups gave one report.
  EXPECT_EQ(err.find("Unknown", err.find("Unknown") + 10), std::string::npos) << err;  // once

  CaptureStderr();
  NUVMsgCatalog none;
  // The failed load still leaves the catalog name in the object, and the fallback text uses it.
  EXPECT_EQ(none.LoadMsgCatalog("NUVNoSuchCatalog"), 0);
  EXPECT_EQ(none.GetCatalogMsg("Key"), "[NUVNoSuchCatalog.Key]");
  EXPECT_EQ(NUVMsg::BuildMessage("NUVNoSuchCatalog", "Key", Params({"x"})),
            "[NUVNoSuchCatalog.Key](x)");
  // No catalog was ever named, so the part before the dot is empty. Null arguments below are
  // treated the same way.
  EXPECT_EQ(NUVMsgCatalog().GetCatalogMsg("Key"), "[.Key]");
  EXPECT_EQ(NUVMsg::BuildMessage(nullptr, nullptr), "[.]");
  // A name that would lead out of the folder gives the fallback text like any missing catalog.
  EXPECT_EQ(NUVMsg::BuildMessage("../escape", "Key"), "[../escape.Key]");
  err = GetCapturedStderr();
  EXPECT_NE(err.find("NUVNoSuchCatalog"), std::string::npos) << err;

  NUVRscCatalog rsc;
  EXPECT_EQ(rsc.LoadRscCatalog("NUVNoSuchCatalog"), 0);
  // A failed lookup must leave the caller's value alone; the form without an output argument gives
  // an empty text instead.
  NUVString icon("kept");
  EXPECT_EQ(rsc.GetCatalogRsc("SECTIONPLANE.IconName", icon), 0);
  EXPECT_EQ(icon, "kept");
  EXPECT_EQ(rsc.GetCatalogRsc("SECTIONPLANE.IconName"), "");
}

TEST_F(CatalogTest, BadLinesAreSkippedAndEditsAreSeen) {
  fs::path file = resources_ / "msg" / "NUVTestCatalog.msg";
  WriteFile(file, "Good = \"Good\"\nBroken = \"no end\nAlso Good = \"x\"\nLast = \"Last\"\n");
  CaptureStderr();
  NUVMsgCatalog cat("NUVTestCatalog");
  EXPECT_EQ(cat.GetCatalogMsg("Good"), "Good");
  EXPECT_EQ(cat.GetCatalogMsg("Last"), "Last");
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_NE(err.find("line 3"), std::string::npos) << err;

  // The same catalog object must notice the new content without another load call.
  WriteFile(file, "Good = \"Better\"\n");
  EXPECT_EQ(cat.GetCatalogMsg("Good"), "Better");

  // Resource values may stand without quotes.
  WriteFile(resources_ / "rsc" / "NUVTestCatalog.rsc", "SECTIONPLANE.IconName = I_Plane\n");
  NUVRscCatalog rsc("NUVTestCatalog");
  EXPECT_EQ(rsc.GetCatalogRsc("SECTIONPLANE.IconName"), "I_Plane");
}

// Every key that the module asks for exists in the shipped catalogs, and the files load cleanly.
TEST_F(CatalogTest, ShippedCatalogsHoldEveryKeyTheModuleUses) {
  // The shipped files replace the temporary folder for this test.
  setenv("NUV_RESOURCES", NUV_SOURCE_DIR "/resources", 1);
  const std::map<std::string, std::vector<const char*>> messages = {
      {"NUVSiMuTypes", {"SECTIONPLANE.TypeName"}},
      {"NUVSiLaSectionCommand",
       {"ProdSelState", "SaveBoxTitle", "SectionInPWBAndReview", "SectionInNUVAnalysis",
        "ErreurDocumentSave", "PartSelectionInVisu"}},
      {"NUVSiLaSectionEditor",
       {"ExportInExistingPartState",
        "position3PointState1",
        "position3PointState2",
        "position3PointState3",
        "ErreurPointSame",
        "ErreurPointLineaire",
        "ErreurLignePointLineaire",
        "ErreurVectIdentical",
        "ErreurVectNonCopl",
        "SectionPlanesGenericName",
        "UpdateContainer",
        "SectionPlaneAttribute",
        "FrameDimensions.Title",
        "FrameDimensions.LabelWidth.Title",
        "FrameDimensions.LabelHeight.Title",
        "FrameDimensions.LabelThickness.Title",
        "ToolBar.Lock2DView.ShortHelp",
        "ToolBar.ImportViewpoint.Title",
        "ToolBar.RotateViewIconBox.RotateViewRight.Title",
        "ToolBar.RotateViewIconBox.RotateViewLeft.Title",
        "ToolBar.SwapViewIconBox.SwapViewHoriz.Title",
        "ToolBar.SwapViewIconBox.SwapViewVertic.Title",
        "ToolBar.FixedTarget.Title"}},
      {"NUVSiLaGridEditor", {"CoordinatesItem", "CleanItem"}},
      {"NUVDlgOpenExportedSection", {"Part", "Drawing", "Error", "PartOpenNotPossible"}},
  };
  // Capturing starts before the first load, so a complaint about any of the files makes the final
  // comparison fail.
  CaptureStderr();
  for (const auto& [catalog, keys] : messages) {
    NUVMsgCatalog cat;
    ASSERT_EQ(cat.LoadMsgCatalog(catalog.c_str()), 1) << catalog;
    for (const char* key : keys) {
      // The text alone would not prove that the key exists, since a missing key gives a fallback
      // that is not empty.
      EXPECT_EQ(cat.HasMsg(key), 1) << catalog << "." << key;
      EXPECT_FALSE(cat.GetCatalogMsg(key).IsEmpty()) << catalog << "." << key;
    }
  }
  NUVRscCatalog rsc;
  ASSERT_EQ(rsc.LoadRscCatalog("NUVSiLaSectionEditor"), 1);
  // Each suffix is joined to the object name, giving keys such as SECTIONPLANE.IconName.
  for (const char* suffix :
       {".IconName", ".IconNameNotUpToDate", ".IconNameFreezed", ".IconNameNotUpToDateANDFreezed"})
    EXPECT_FALSE(rsc.GetCatalogRsc((std::string("SECTIONPLANE") + suffix).c_str()).IsEmpty())
        << suffix;
  EXPECT_EQ(GetCapturedStderr(), "");
}
