// The plane definition XML ("sec:Section"): writing a plane's definition and reading it back.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "NUVIContainer.h"
#include "NUVILinkableObject.h"
#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionPlane_ZEBDBIntegration.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVZXmlServices.h"
#include "NUVVisProperties.h"
#include "exchange_fixture.h"

namespace exchange_test {
namespace {

// Holds the source world from which definitions are exported. The usual path is Plane, which
// builds a plane with a result, then Export, which turns it into text, sometimes an edit of that
// text, and then Import into a second world. Reading into another world proves that the values
// come from the XML and not from the plane that wrote it.
class PlaneDefinition : public testing::Test {
 protected:
  void SetUp() override {
    compute_test::UseSettings("");
    world_ = CubeWorld();
  }
  void TearDown() override { world_.reset(); }

  // Makes a plane with fixed geometry, so that the tests can look for literal text: height 400,
  // width 300, thickness 10. The direction (0, 0.6, 0.8) has length 1, since 0.36 + 0.64 = 1, and
  // is parallel to no axis, so a placement lost on the way shows up. Returns null when the plane
  // could not be made.
  NUVISiSectionPlane_var Plane(int style, int cut, int visu) {
    NUVISiSectionPlane_var p = world_->MakePlane(
        style, Frame(NUVMathPoint(1, 2, 3), NUVMathVector(0, 0.6, 0.8)), 400, 300, 10, cut);
    if (!p) return p;
    world_->Build(p.get());
    // The result is asked for only after Build; before a build a plane has none, as
    // APlaneWithoutResultIsWritten checks. The display mode and the interferences both belong to
    // the result, so they are set here and not on the plane.
    if (NUVISiSectionResult_var r = p->GetSectionResult()) {
      r->SetResultVisuMode(visu);
      r->CreateInterferencesFromContours();
    }
    return p;
  }
  // Writes the plane to a temporary file and returns the file's text. The text is a copy, so a
  // test can keep one export and compare it with a later one. A plane without the integration
  // interface gives an empty string as well as a recorded failure.
  static std::string Export(NUVISiSectionPlane* plane) {
    const std::string path = TempPath("plane.xml");
    NUVIZEBDBIntegration_var db(plane);
    EXPECT_TRUE(db);
    if (!db) return "";
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The function
    // therefore goes on to read the file even after a failed export.
    EXPECT_FALSE(db->ExportFile(NUVString(path), NUVString("unused")).isNull())
        << NUVZEBDBIntegrationGetError();
    return ReadText(path);
  }
  // Reads text through the section container of world.
  static HRESULT Import(World& world, const std::string& text) {
    const std::string path = TempPath("in.xml");
    WriteText(path, text);
    // The container is only looked up here, never made, so the target world must come from
    // WorldWithContainer or already hold a plane. E_UNEXPECTED differs from the E_FAIL of a
    // refused definition, so a missing container cannot pass for a refusal in the tests that
    // expect one.
    NUVIContainer_var container = world.doc()->FindContainer("contsectionplane");
    if (!container) {
      // The container is made on demand by the factory; an empty plane makes it.
      return E_UNEXPECTED;
    }
    NUVIZEBDBIntegration_var db(container.get());
    EXPECT_TRUE(db);
    return db ? db->ImportFile(NUVString(path)) : E_FAIL;
  }
  std::unique_ptr<World> world_;
};

// A world whose section container exists and is empty.
std::unique_ptr<World> WorldWithContainer() {
  auto w = CubeWorld();
  NUVIContainer_var c;
  // Makes the container directly rather than through a plane, so the number of planes found after
  // an import is exactly the number the import made.
  NUVSiMuFindElseCreateContainer(c, static_cast<NUVILinkableObject*>(w->doc()), "contsectionplane",
                                 1);
  EXPECT_TRUE(c);
  return w;
}

// One row holds three groups: what the plane is given, what the text must say, and what a reader
// gets back. The last group differs from the first where the XML words cannot express the original
// value.
struct DefinitionCase {
  int style, cut, visu;
  const char* type;
  // Whether a thickness attribute is written at all. The row with style 1 has none.
  bool thickness;
  // Follows the cut mode: 1 gives TESSELATION_CLIPPING, while 0 and 2 both give TESSELATION. Cut
  // mode 2 is therefore read back as 0.
  const char* solver;
  // Together with clash this carries the display mode: 1 is true/false, 11 is true/true, and 10 is
  // false/false, which is read back as 0.
  const char* filled;
  const char* clash;
  int cutBack, visuBack;
  // 100 in the row without a thickness attribute: the written plane had 10, but the text does not
  // say so, and the plane that is read has 100.
  double thicknessBack;
};

class PlaneDefinitionTable : public PlaneDefinition,
                             public testing::WithParamInterface<DefinitionCase> {};

TEST_P(PlaneDefinitionTable, WrittenAsTheVocabularySaysAndReadBack) {
  const DefinitionCase& c = GetParam();
  NUVISiSectionPlane_var plane = Plane(c.style, c.cut, c.visu);
  ASSERT_TRUE(plane);
  const std::string text = Export(plane.get());
  EXPECT_NE(text.find(std::string("xsi:type=\"") + c.type + "\""), std::string::npos) << text;
  // Comparing the two truth values checks both directions: the attribute must be there when the
  // row says so and absent when it does not.
  EXPECT_EQ(text.find("thickness=") != std::string::npos, c.thickness) << text;
  // Fixes the order of the attributes and the six decimals as well as the values.
  EXPECT_NE(text.find("height=\"400.000000\" width=\"300.000000\""), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("solver=\"") + c.solver + "\""), std::string::npos);
  EXPECT_NE(text.find(std::string("filled=\"") + c.filled + "\" clash2DDetection=\"" + c.clash),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("id=\"10\""), std::string::npos);
  EXPECT_NE(text.find("<sec:Position xsi:type=\"Matrix4x3Type\">"), std::string::npos) << text;

  auto dst = WorldWithContainer();
  ASSERT_EQ(Import(*dst, text), S_OK) << NUVZEBDBIntegrationGetError();
  auto planes = Planes(*dst);
  ASSERT_EQ(planes.size(), 1u);
  NUVISiSectionPlane_var read = planes[0];
  EXPECT_EQ(read->GetSectionStyle(), c.style);
  EXPECT_EQ(read->Get3DCutMode(), c.cutBack);
  EXPECT_EQ(read->GetHeight(), 400.0);
  EXPECT_EQ(read->GetWidth(), 300.0);
  EXPECT_EQ(read->GetThickness(), c.thicknessBack);
  EXPECT_EQ(read->GetUpdateMode(), 1);
  EXPECT_EQ(read->GetPlaneModeVisu(), 0);
  // GetPosition hands out an axis that the caller deletes, hence the unique_ptr around each one.
  std::unique_ptr<NUVMathAxis> a(plane->GetPosition()), b(read->GetPosition());
  ASSERT_TRUE(a && b);
  // Compared with plain equality, so the matrix text has to carry the numbers without rounding
  // loss.
  EXPECT_EQ(b->GetThirdDirection().y, a->GetThirdDirection().y);
  EXPECT_EQ(b->GetOrigin().z, a->GetOrigin().z);
  NUVISiSectionResult_var result = read->GetSectionResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetResultVisuMode(), c.visuBack);
  EXPECT_EQ(NUVISpecObject_var(read.get())->GetName(), NUVISpecObject_var(result.get())->GetName());
  // The result that is read has interferences but no contours, so they cannot have been derived
  // from contours as they were in Plane.
  EXPECT_GT(result->GetNbInterferences(), 0);
  EXPECT_EQ(result->GetNbContours(), 0);
  // Written again, the same bytes when nothing was lost on the way.
  if (c.cut == c.cutBack && c.visu == c.visuBack && c.thickness) {
    // Reached by the second and fourth rows. The first writes no thickness, and the third changes
    // cut mode 2 to 0 and display mode 10 to 0.
    EXPECT_EQ(Export(read.get()), text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaneDefinitionTable,
    testing::Values(DefinitionCase{1, 0, 1, "sec:PlaneFiniteDimensionType", false, "TESSELATION",
                                   "true", "false", 0, 1, 100.0},
                    DefinitionCase{2, 1, 11, "sec:SliceFiniteDimensionType", true,
                                   "TESSELATION_CLIPPING", "true", "true", 1, 11, 10.0},
                    DefinitionCase{3, 2, 10, "sec:BoxDimensionType", true, "TESSELATION", "false",
                                   "false", 0, 0, 10.0},
                    DefinitionCase{3, 1, 1, "sec:BoxDimensionType", true, "TESSELATION_CLIPPING",
                                   "true", "false", 1, 1, 10.0}));

TEST_F(PlaneDefinition, InfiniteTypesAndDefaults) {
  // A finite slice is the starting text because it carries a height and a thickness; the variants
  // below are made by replacing pieces of it.
  NUVISiSectionPlane_var plane = Plane(2, 0, 1);
  ASSERT_TRUE(plane);
  const std::string text = Export(plane.get());
  struct Case {
    std::string text;
    int style;
    double height;
  };
  // The type name alone decides the style: a slice type gives 2, a plane type gives 1. An infinite
  // type still takes the height attribute when there is one, so 400 survives the renaming. Without
  // the attribute the height becomes 100.
  for (const Case& c :
       {Case{Replaced(text, "sec:SliceFiniteDimensionType", "sec:SliceInfiniteDimensionType"), 2,
             400},
        Case{Replaced(text, "sec:SliceFiniteDimensionType", "sec:PlaneInfiniteDimensionType"), 1,
             400},
        Case{Replaced(text, " height=\"400.000000\"", ""), 2, 100}}) {
    auto dst = WorldWithContainer();
    ASSERT_EQ(Import(*dst, c.text), S_OK) << NUVZEBDBIntegrationGetError();
    auto planes = Planes(*dst);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0]->GetSectionStyle(), c.style);
    EXPECT_EQ(planes[0]->GetHeight(), c.height);
  }
  // A position without its type is ignored: the plane keeps the default placement.
  auto dst = WorldWithContainer();
  ASSERT_EQ(Import(*dst, Replaced(text, " xsi:type=\"Matrix4x3Type\"", "")), S_OK);
  auto planes = Planes(*dst);
  ASSERT_EQ(planes.size(), 1u);
  std::unique_ptr<NUVMathAxis> a(planes[0]->GetPosition());
  ASSERT_TRUE(a);
  // The exported direction had z = 0.8, so 1 shows that the matrix was skipped rather than partly
  // used.
  EXPECT_EQ(a->GetThirdDirection().z, 1.0);
}

TEST_F(PlaneDefinition, UnknownRootChildIsIgnoredButNotUnderTheGeometry) {
  NUVISiSectionPlane_var plane = Plane(1, 0, 1);
  ASSERT_TRUE(plane);
  const std::string text = Export(plane.get());
  auto ok = WorldWithContainer();
  // The extra element is placed directly under the root, before the result specification. Reading
  // has to step over it and still make the plane.
  EXPECT_EQ(Import(*ok, Replaced(text, "<sec:ResultSpecification",
                                 "<sec:Extra/>\n  <sec:ResultSpecification")),
            S_OK);
  EXPECT_EQ(Planes(*ok).size(), 1u);
  auto bad = WorldWithContainer();
  // Here the same element stands beside the dimension, inside the geometry, where an unknown child
  // makes the whole import fail and leaves no plane behind.
  EXPECT_EQ(Import(*bad, Replaced(text, "<sec:Dimension", "<sec:Extra/>\n    <sec:Dimension")),
            E_FAIL);
  EXPECT_TRUE(Planes(*bad).empty());
}

TEST_F(PlaneDefinition, LineColourOnlyWithoutTransparentInterference) {
  NUVISiSectionPlane_var plane = Plane(1, 0, 1);
  ASSERT_TRUE(plane);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  NUVIVisProperties_var props(result.get());
  ASSERT_TRUE(props);
  NUVVisPropertiesValues line;
  line.SetColor(1, 2, 3);
  line.SetWidth(4);
  // Colour and width are set in separate calls, each naming the attribute it changes, from one
  // value object that holds both.
  props->SetPropertiesAtt(line, NUVPropertyColor, NUVGeomLine);
  props->SetPropertiesAtt(line, NUVPropertyWidth, NUVGeomLine);
  std::string text = Export(plane.get());
  EXPECT_NE(text.find("<Color red=\"1\" green=\"2\" blue=\"3\""), std::string::npos) << text;

  NUVISiInterference_var first;
  // Interferences are numbered from 1 in this call. Making a single one transparent is enough to
  // drop the colour from the line attributes.
  ASSERT_EQ(result->GetInterference(1, first), S_OK);
  NUVIVisProperties_var ip(first.get());
  ASSERT_TRUE(ip);
  NUVVisPropertiesValues clear;
  clear.SetOpacity(0);
  ip->SetPropertiesAtt(clear, NUVPropertyOpacity, NUVGeomLine, 0, 333);
  text = Export(plane.get());
  const std::size_t line0 = text.find("<LineAttributes>");
  const std::size_t line1 = text.find("</LineAttributes>");
  ASSERT_NE(line0, std::string::npos) << text;
  // Only the text between the line tags is searched, because a Color element may well stand
  // elsewhere in the definition.
  EXPECT_EQ(text.substr(line0, line1 - line0).find("<Color"), std::string::npos) << text;
}

TEST_F(PlaneDefinition, LineColourIsReadOnlyWhenItComesLast) {
  NUVISiSectionPlane_var plane = Plane(1, 0, 1);
  ASSERT_TRUE(plane);
  NUVIVisProperties_var props(plane->GetSectionResult().get());
  ASSERT_TRUE(props);
  NUVVisPropertiesValues line;
  line.SetColor(1, 2, 3);
  line.SetWidth(4);
  props->SetPropertiesAtt(line, NUVPropertyColor, NUVGeomLine);
  props->SetPropertiesAtt(line, NUVPropertyWidth, NUVGeomLine);
  const std::string text = Export(plane.get());
  const std::string colour = "<Color red=\"1\" green=\"2\" blue=\"3\" />";
  // Both variants below are cut from this exact text, down to the space before the closing slash,
  // so it must be present before they mean anything.
  ASSERT_NE(text.find(colour), std::string::npos) << text;
  // The same colour, but not the last child of the line attributes.
  const std::string first =
      Replaced(Replaced(text, colour, ""), "<LineAttributes>", "<LineAttributes>" + colour);
  // Turns the outcome into a string so that a missing plane ("none"), an unset colour ("absent")
  // and a real colour can be compared with each other.
  auto lineColour = [](World& w) {
    auto planes = Planes(w);
    EXPECT_EQ(planes.size(), 1u);
    NUVVisPropertiesValues v;
    if (planes.empty()) return std::string("none");
    NUVIVisProperties_var(planes[0]->GetSectionResult().get())
        ->GetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine);
    int r = -1, g = -1, b = -1;
    if (FAILED(v.GetColor(r, g, b))) return std::string("absent");
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
  };
  auto last = WorldWithContainer(), notLast = WorldWithContainer(), none = WorldWithContainer();
  ASSERT_EQ(Import(*last, text), S_OK);
  ASSERT_EQ(Import(*notLast, first), S_OK) << NUVZEBDBIntegrationGetError();
  ASSERT_EQ(Import(*none, Replaced(text, colour, "")), S_OK);
  EXPECT_EQ(lineColour(*last), "1,2,3");
  // A colour in the wrong place must act exactly like no colour at all, whatever the reader then
  // leaves in place. The next check rules out that this is 1,2,3 by chance.
  EXPECT_EQ(lineColour(*notLast), lineColour(*none));
  EXPECT_NE(lineColour(*notLast), "1,2,3");
}

TEST_F(PlaneDefinition, DamagedDefinitionsAreRefusedWithNothingMade) {
  NUVISiSectionPlane_var plane = Plane(2, 1, 1);
  ASSERT_TRUE(plane);
  const std::string text = Export(plane.get());
  // Stops after the type, so the replacement renames the element while keeping its type and
  // attributes: a known type under an unknown name does not count as a dimension.
  const std::string dimension = "<sec:Dimension xsi:type=\"sec:SliceFiniteDimensionType\"";
  // From coarse to fine: broken or foreign XML, missing or unknown elements, then values that
  // parse badly or lie out of range. The colour case puts 3000 in front of the existing digits, so
  // 1 would become 30001. The matrix case adds a leading 9, which makes 13 numbers instead of 12.
  const std::vector<std::string> cases = {
      text.substr(0, text.size() / 2),
      "",
      "<other/>",
      "<sec:Section name=\"x\"/>",
      Replaced(text, "<sec:Position", "<sec:Thing/>\n    <sec:Position"),
      Replaced(text, "sec:SliceFiniteDimensionType", "sec:ConeDimensionType"),
      Replaced(text, dimension, "<sec:Unused xsi:type=\"sec:SliceFiniteDimensionType\""),
      Replaced(text, "height=\"400.000000\"", "height=\"nan\""),
      Replaced(text, "height=\"400.000000\"", "height=\"-400\""),
      Replaced(text, "width=\"300.000000\"", "width=\"1e300\""),
      Replaced(text, "width=\"300.000000\"", "width=\"wide\""),
      Replaced(text, "thickness=\"10.000000\"", "thickness=\"0\""),
      Replaced(text, "filled=\"true\"", "filled=\"maybe\""),
      Replaced(text, "red=\"", "red=\"3000"),
      Replaced(text, "Matrix4x3Type\">", "Matrix4x3Type\">9 "),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A new world for each case, so nothing left by one can hide or cause a failure in the next.
    auto dst = WorldWithContainer();
    // The document text is taken before and after, which also catches leftovers that are not
    // planes, such as a half-made result.
    const std::string before = DocumentText(*dst);
    EXPECT_EQ(Import(*dst, cases[i]), E_FAIL) << i;
    EXPECT_FALSE(NUVZEBDBIntegrationGetError().empty()) << i;
    EXPECT_TRUE(Planes(*dst).empty()) << i;
    EXPECT_EQ(DocumentText(*dst), before) << i;
  }
}

TEST_F(PlaneDefinition, ExportRefusesFoldersAndReportsWriteFailures) {
  NUVISiSectionPlane_var plane = Plane(1, 0, 1);
  ASSERT_TRUE(plane);
  NUVIZEBDBIntegration_var db(plane.get());
  ASSERT_TRUE(db);
  const std::string folder = TempPath("folder");
  std::filesystem::create_directories(folder);
  // A folder given as the target yields a null result, and the folder itself must still be there
  // afterwards.
  EXPECT_TRUE(db->ExportFile(NUVString(folder), NUVString()).isNull());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(db->ExportFile(NUVString(folder + "/missing/plane.xml"), NUVString()).isNull());
  EXPECT_FALSE(NUVZEBDBIntegrationGetError().empty());
  // An existing file is replaced whole.
  const std::string file = TempPath("old.xml");
  WriteText(file, "old");
  EXPECT_FALSE(db->ExportFile(NUVString(file), NUVString()).isNull());
  EXPECT_NE(ReadText(file).find("<sec:Section"), std::string::npos);
  // The container has no definition of its own to write.
  NUVIZEBDBIntegration_var container(world_->doc()->FindContainer("contsectionplane").get());
  ASSERT_TRUE(container);
  // The container reads definitions from files, as Import does, but has none to write, so both
  // exports give null. Null text and a null element are refused with E_FAIL.
  EXPECT_TRUE(container->ExportFile(NUVString(TempPath("c.xml")), NUVString()).isNull());
  EXPECT_TRUE(container->ExportElement(DOM_Document::createDocument(), NUVString()).isNull());
  EXPECT_EQ(container->ImportText(nullptr, NUVString()), E_FAIL);
  EXPECT_EQ(container->ImportElement(DOM_Element()), E_FAIL);
}

TEST_F(PlaneDefinition, APlaneWithoutResultIsWritten) {
  NUVISiSectionPlane_var plane = world_->MakePlane(1, compute_test::Horizontal(0), 100, 100, 10);
  ASSERT_TRUE(plane);
  // Build is not called, so there is no result to take a name or display mode from. The text then
  // has an empty name and filled set to true.
  ASSERT_FALSE(plane->GetSectionResult());
  const std::string text = Export(plane.get());
  EXPECT_NE(text.find("name=\"\""), std::string::npos) << text;
  EXPECT_NE(text.find("filled=\"true\""), std::string::npos);
}

TEST_F(PlaneDefinition, ImportFileReportsSuccess) {
  NUVISiSectionPlane_var plane = Plane(1, 0, 1);
  ASSERT_TRUE(plane);
  const std::string path = TempPath("ok.xml");
  WriteText(path, Export(plane.get()));
  // Through the plane: the definition goes to the plane's container.
  NUVIZEBDBIntegration_var db(plane.get());
  ASSERT_TRUE(db);
  EXPECT_EQ(db->ImportFile(NUVString(path)), S_OK);
  // Two planes: the one that was exported and the one just read into the same container. The
  // failed import of an absent file must leave that number as it is.
  EXPECT_EQ(Planes(*world_).size(), 2u);
  EXPECT_EQ(db->ImportFile(NUVString(TempPath("absent.xml"))), E_FAIL);
  EXPECT_EQ(Planes(*world_).size(), 2u);
}

}  // namespace
}  // namespace exchange_test
