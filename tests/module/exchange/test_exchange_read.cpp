// Reading both generations of the exchange format back into planes and their sections.
#include <memory>
#include <string>
#include <vector>

#include "NUVICreateInstance.h"
#include "NUVILinkableObject.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVSiLaSectionPlane_VZXmlUnstream.h"
#include "NUVSiLaSectionPlane_VZXmlUnstreamPh2.h"
#include "NUVVZXmlServices.h"
#include "NUVVisProperties.h"
#include "exchange_fixture.h"

namespace exchange_test {
namespace {

// Parameters of one source plane. The tables below fill it by position, so the member order
// matters: style, cut, update, freeze, grid, axis, thickness.
struct Source {
  int style = 1, cut = 0, update = 0, freeze = 0;
  bool grid = false;
  NUVMathAxis axis = compute_test::Horizontal(0.0);
  double thickness = 10;
};

// The world of a source plane: cut, kept as interferences, with window, grid and colours.
struct Made {
  std::unique_ptr<World> world;
  NUVISiSectionPlane_var plane;
  NUVISiSectionResult_var result;
};

// Returns early with a null result when the plane or its result could not be made, after recording
// a test failure. Callers therefore assert src.result before going on. The steps depend on each
// other: the build yields the contours, and the interferences are made from those contours.
Made MakeSource(const Source& s) {
  Made m;
  m.world = CubeWorld();
  m.plane = m.world->MakePlane(s.style, s.axis, 400, 300, s.thickness, s.cut);
  EXPECT_TRUE(m.plane);
  if (!m.plane) return m;
  m.plane->SetUpdateMode(s.update);
  m.world->Build(m.plane.get());
  m.result = m.plane->GetSectionResult();
  EXPECT_TRUE(m.result);
  if (!m.result) return m;
  if (s.grid) {
    // The three leading numbers are modes and the last two are steps. The two steps differ, so
    // swapping them on the way through the file would show.
    const double grid[5] = {1, 0, 1, 250, 12.5};
    m.result->SetGridValues(grid);
  }
  NUVRawCollint dim, pos;
  dim.Append(640), dim.Append(480), pos.Append(12), pos.Append(-30);
  m.result->SetViewerPosition(dim, pos);
  NUVIVisProperties_var props(m.result.get());
  EXPECT_TRUE(props);
  if (props) {
    NUVVisPropertiesValues v;
    v.SetColor(10, 20, 30);
    props->SetPropertiesAtt(v, NUVPropertyColor, NUVGeomMesh);
  }
  EXPECT_EQ(m.result->CreateInterferencesFromContours(), S_OK);
  // The requested freeze mode is applied last, after the section has been built and converted, so
  // those steps do not run under it.
  m.result->SetFreezeMode(s.freeze);
  return m;
}

std::vector<double> AxisValues(NUVISiSectionPlane* plane) {
  // The caller owns the axis that GetPosition returns, so it is held in a unique_ptr. A missing
  // axis gives an empty list, which differs from the twelve numbers of a real one.
  std::unique_ptr<NUVMathAxis> a(plane->GetPosition());
  if (!a) return {};
  const NUVMathPoint o = a->GetOrigin();
  const NUVMathVector u = a->GetFirstDirection(), v = a->GetSecondDirection(),
                      w = a->GetThirdDirection();
  // The origin comes first here, whereas SS_PlanePosition in the file puts the three directions
  // first and the origin last.
  return {o.x, o.y, o.z, u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z};
}

std::vector<double> Grid(NUVISiSectionResult* result) {
  // The result hands out a new array of five numbers that must be released with delete[], hence
  // the array form of unique_ptr. No grid gives an empty vector.
  std::unique_ptr<double[]> g(result->GetGridValues());
  return g ? std::vector<double>(g.get(), g.get() + 5) : std::vector<double>();
}

// The kept section of a result, rebuilt from its interferences: every polyline's points.
std::vector<std::vector<NUVMathPoint>> Section(NUVISiSectionResult* result) {
  // Contours exist just for the length of this call: they are rebuilt, copied out and cleared
  // again. Checks that expect a result to hold no contours have to run before it or rely on this
  // clearing.
  result->BuildContoursFromInterferences(-1);
  std::vector<std::vector<NUVMathPoint>> out;
  for (const auto& r : compute_test::Records(*result))
    for (const auto& p : r.polylines) out.push_back(p);
  result->ClearContours();
  return out;
}

std::string Name(NUVBaseUnknown* feature) {
  NUVISpecObject_var spec(feature);
  return spec ? spec->GetName().str() : std::string("<none>");
}

// Both settings are put back to empty before each test, so that options written by an earlier test
// in the same process do not change what is read or exported.
class ExchangeRead : public testing::Test {
 protected:
  void SetUp() override {
    compute_test::UseSettings("");
    WriteSettings("VZXmlExport", "");
  }
};

struct RoundTripCase {
  const char* label;
  Source source;
};

class ExchangeRoundTrip : public ExchangeRead, public testing::WithParamInterface<RoundTripCase> {};

// Goes from source to text, from text to a second document, and from there to text again.
// Comparing the two texts catches losses in any written value, while the getters in between catch
// a reader and writer that are wrong in the same way.
TEST_P(ExchangeRoundTrip, WriteReadWriteGivesTheSameValuesBytesAndSections) {
  const Source& s = GetParam().source;
  Made src = MakeSource(s);
  ASSERT_TRUE(src.result);
  const int kept = src.result->GetNbInterferences();
  // With no interferences in the source the later comparisons of counts and sections would hold
  // trivially, so an empty section stops the test here.
  ASSERT_GT(kept, 0);
  const std::string first = ExportText(*src.world);

  auto dst = CubeWorld();
  std::string error;
  ASSERT_EQ(ImportText(*dst, first, &error), S_OK) << error;
  const auto planes = Planes(*dst);
  ASSERT_EQ(planes.size(), 1u);
  NUVISiSectionPlane_var plane = planes[0];
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_TRUE(result);

  // The doubles are compared exactly, without a tolerance, so the text must carry enough digits to
  // restore the same value even for the tilted frames.
  EXPECT_EQ(AxisValues(plane.get()), AxisValues(src.plane.get()));
  EXPECT_EQ(plane->GetHeight(), 400.0);
  EXPECT_EQ(plane->GetWidth(), 300.0);
  EXPECT_EQ(plane->GetThickness(), s.thickness);
  EXPECT_EQ(plane->GetSectionStyle(), s.style);
  EXPECT_EQ(plane->Get3DCutMode(), s.cut);
  EXPECT_EQ(plane->GetUpdateMode(), s.update == 1 ? 1 : 0);
  EXPECT_EQ(result->GetFreezeMode(), s.freeze);
  EXPECT_EQ(Grid(result.get()), Grid(src.result.get()));
  NUVRawCollint dim, pos;
  result->GetViewerPosition(dim, pos);
  EXPECT_EQ(std::vector<int>(dim.begin(), dim.end()), (std::vector<int>{640, 480}));
  EXPECT_EQ(std::vector<int>(pos.begin(), pos.end()), (std::vector<int>{12, -30}));
  EXPECT_EQ(Name(result.get()), Name(src.result.get()));
  // The file carries one name for the pair, and after reading both the plane and its result bear
  // it.
  EXPECT_EQ(Name(plane.get()), Name(result.get()));
  EXPECT_EQ(plane->GetPlaneModeVisu(), 0);
  NUVVisPropertiesValues colour;
  NUVIVisProperties_var(result.get())->GetPropertiesAtt(colour, NUVPropertyColor, NUVGeomMesh);
  int r = 0, g = 0, b = 0;
  EXPECT_EQ(colour.GetColor(r, g, b), S_OK);
  // The three channels are packed into one number, here 660510, so a single comparison covers
  // them. Swapped channels would give another number.
  EXPECT_EQ(r * 65536 + g * 256 + b, 10 * 65536 + 20 * 256 + 30);

  // The section is kept as interferences, the same as the source's.
  EXPECT_EQ(result->GetNbContours(), 0);
  EXPECT_EQ(result->GetNbInterferences(), kept);
  const std::string second = ExportText(*dst);
  EXPECT_EQ(second, first);
  // This comes after the contour count and the second export, because Section rebuilds contours on
  // both results and would disturb those checks if it ran earlier.
  const auto a = Section(src.result.get()), c = Section(result.get());
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(c, a);
}

// The normal is slightly off unit length (its squared length is 0.999956), which Frame corrects.
// The resulting directions have no short decimal form, so they test the number formatting.
const NUVMathAxis kTilted = Frame(NUVMathPoint(5, -3, 2), NUVMathVector(0.3, 0.4, 0.866));
const NUVMathAxis kSide = Frame(NUVMathPoint(10, 0, 0), NUVMathVector(1, 0, 0));

// Each row reads style, cut, update, freeze, grid, axis, thickness. For example "autoFrozen" is
// style 1 with cut 1, update 1, freeze 1, a grid, the side frame and thickness 10.
INSTANTIATE_TEST_SUITE_P(
    Table, ExchangeRoundTrip,
    testing::Values(RoundTripCase{"plane", {1, 0, 0, 0, false, compute_test::Horizontal(0), 10}},
                    RoundTripCase{"sliceClip", {2, 1, 0, 0, true, compute_test::Horizontal(5), 20}},
                    RoundTripCase{"boxMask", {3, 2, 1, 0, false, kTilted, 40}},
                    RoundTripCase{"autoFrozen", {1, 1, 1, 1, true, kSide, 10}},
                    RoundTripCase{"manualFrozen", {2, 0, 0, 1, true, kTilted, 30}},
                    RoundTripCase{"autoClipTilted", {1, 1, 1, 0, false, kTilted, 10}},
                    RoundTripCase{"boxClipFrozen", {3, 1, 0, 1, true, kSide, 40}}),
    [](const auto& p) { return std::string(p.param.label); });

// ---- Damaged files
// -------------------------------------------------------------------------------

struct Damage {
  const char* label;
  // Receives a complete valid export and returns the damaged text. A plain function pointer is
  // enough because the lambdas in the table capture nothing.
  std::string (*apply)(const std::string& valid);
};

class ExchangeDamaged : public ExchangeRead, public testing::WithParamInterface<Damage> {};

// Each damage starts from an export with grid and cut switched on, so that the values it edits are
// present. A refusal must return a failure code, give a message and leave no trace in the target,
// which is checked through the plane list and through the saved text.
TEST_P(ExchangeDamaged, IsRefusedAndTheDocumentStaysAsItWas) {
  Source s;
  s.grid = true;
  s.cut = 1;
  Made src = MakeSource(s);
  ASSERT_TRUE(src.result);
  const std::string valid = ExportText(*src.world);
  const std::string damaged = GetParam().apply(valid);
  // A damage that changed nothing would feed a valid file to the reader, so the test stops when
  // the texts are equal.
  ASSERT_NE(damaged, valid);

  auto dst = CubeWorld();
  // The state is saved before the import, and the same document is saved again afterwards.
  // Comparing the saved texts also finds changes that the list of planes would not show.
  const std::string before = DocumentText(*dst);
  std::string error;
  EXPECT_TRUE(FAILED(ImportText(*dst, damaged, &error)));
  EXPECT_FALSE(error.empty());
  if (std::getenv("NUV_SHOW_ERRORS")) std::printf("%s: %s\n", GetParam().label, error.c_str());
  EXPECT_TRUE(Planes(*dst).empty());
  EXPECT_EQ(DocumentText(*dst), before) << error;
}

// Copies the first block, gives the copy a width of -1 and inserts it right behind the intact one.
// The reader meets a good block before the bad one, so the test passes only if the good block does
// not stay in the document either.
std::string TwoBlocksSecondDamaged(const std::string& valid) {
  const std::size_t start = valid.find("<feature ");
  // The closing tag's length is added because find gives its start, and the block must include the
  // whole tag.
  const std::size_t end = valid.find("</feature>") + std::string("</feature>").size();
  std::string block = valid.substr(start, end - start);
  std::string bad = WithValueText(block, "SS_SectionPlaneDim", "400 -1");
  return valid.substr(0, end) + "\n  " + bad + valid.substr(end);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExchangeDamaged,
    testing::Values(
        Damage{"truncated", [](const std::string& v) { return v.substr(0, v.size() / 2); }},
        Damage{"empty", [](const std::string&) { return std::string(); }},
        Damage{"wrongRoot",
               [](const std::string& v) {
                 // Opening and closing tags are renamed together, so the text stays well-formed
                 // XML and the refusal has to come from the root's name.
                 return Replaced(Replaced(v, "<vzxml", "<zzxml"), "</vzxml>", "</zzxml>");
               }},
        Damage{"wrongFormat",
               [](const std::string& v) { return Replaced(v, "format=\"1\"", "format=\"7\""); }},
        Damage{
            "unknownElement",
            [](const std::string& v) { return Replaced(v, "<feature ", "<thing/>\n  <feature "); }},
        Damage{
            "unknownTechno",
            [](const std::string& v) { return Replaced(v, "NUV_HXT_SECTION", "NUV_HXT_OTHER"); }},
        Damage{"missingSize",
               [](const std::string& v) {
                 // Renaming a value removes it as far as a lookup by name is concerned, while the
                 // XML and the value's own type and count stay correct.
                 return Replaced(v, "name=\"SS_SectionPlaneDim\"", "name=\"SS_Other\"");
               }},
        Damage{"missingCut",
               [](const std::string& v) {
                 return Replaced(v, "name=\"SS_SceneRender\"", "name=\"SS_Other\"");
               }},
        Damage{
            "nanHeight",
            [](const std::string& v) { return WithValueText(v, "SS_SectionPlaneDim", "nan 300"); }},
        Damage{"infPosition",
               [](const std::string& v) {
                 return WithValueText(v, "SS_PlanePosition", "inf 0 0 0 1 0 0 0 1 0 0 0");
               }},
        Damage{"negativeWidth",
               [](const std::string& v) {
                 return WithValueText(v, "SS_SectionPlaneDim", "400 -300");
               }},
        Damage{"absurdWidth",
               [](const std::string& v) {
                 return WithValueText(v, "SS_SectionPlaneDim", "400 1e30");
               }},
        Damage{
            "zeroThickness",
            [](const std::string& v) { return WithValueText(v, "SS_SectionPlaneThickness", "0"); }},
        Damage{"hugeCount",
               [](const std::string& v) {
                 // The element still holds two numbers but claims 4000000000, which exceeds a
                 // signed 32-bit integer. A reader that reserved memory from the claimed count
                 // would ask for about 32 GB of doubles.
                 return Replaced(v, "name=\"SS_GridStep\" type=\"double-list\" count=\"2\"",
                                 "name=\"SS_GridStep\" type=\"double-list\" count=\"4000000000\"");
               }},
        Damage{"countMismatch",
               [](const std::string& v) {
                 // The text keeps its two numbers while the attribute announces three, so the
                 // declared count and the content disagree.
                 return Replaced(v, "name=\"SS_SectionPlaneDim\" type=\"double-list\" count=\"2\"",
                                 "name=\"SS_SectionPlaneDim\" type=\"double-list\" count=\"3\"");
               }},
        Damage{"wrongType",
               [](const std::string& v) {
                 return Replaced(v, "name=\"SS_SceneRender\" type=\"integer\"",
                                 "name=\"SS_SceneRender\" type=\"double-list\" count=\"1\"");
               }},
        Damage{
            "textForInteger",
            [](const std::string& v) { return WithValueText(v, "SS_UpdateAndFreezeMode", "two"); }},
        Damage{"cutOutOfRange",
               [](const std::string& v) { return WithValueText(v, "SS_SceneRender", "7"); }},
        Damage{
            "freezeOutOfRange",
            [](const std::string& v) { return WithValueText(v, "SS_UpdateAndFreezeMode", "9"); }},
        Damage{"gridModeTwo",
               [](const std::string& v) { return WithValueText(v, "SS_GridMode", "2 0 1 0"); }},
        Damage{"gridStepNegative",
               [](const std::string& v) { return WithValueText(v, "SS_GridStep", "-5 10"); }},
        Damage{"skewedFrame",
               [](const std::string& v) {
                 // Both leading directions have unit length, since 0.25 + 0.75 = 1, but their dot
                 // product is 0.5. They stand at 60 degrees, so a check of lengths alone would
                 // accept this frame.
                 return WithValueText(v, "SS_PlanePosition",
                                      "1 0 0 0.5 0.8660254037844386 0 0 0 1 0 0 0");
               }},
        Damage{"leftHandedFrame",
               [](const std::string& v) {
                 // The directions are unit length and perpendicular, yet the first crossed with
                 // the second gives (0, 0, 1) while the third is (0, 0, -1). Handedness is the one
                 // property that is wrong.
                 return WithValueText(v, "SS_PlanePosition", "1 0 0 0 1 0 0 0 -1 0 0 0");
               }},
        Damage{"windowFraction",
               [](const std::string& v) { return WithValueText(v, "SS_ViewerDim", "640.5 480"); }},
        Damage{"colourOutOfRange",
               [](const std::string& v) {
                 return Replaced(v, "values=\"10 20 30\"", "values=\"10 300 30\"");
               }},
        Damage{"duplicateValue",
               [](const std::string& v) {
                 // After the renaming SS_ViewerPos appears twice, and SS_ViewerDim is absent as
                 // well.
                 return Replaced(v, "name=\"SS_ViewerDim\"", "name=\"SS_ViewerPos\"");
               }},
        Damage{"secondBlockDamaged", &TwoBlocksSecondDamaged}),
    [](const auto& p) { return std::string(p.param.label); });

// ---- Second generation: the reader's own rules
// ---------------------------------------------------

TEST_F(ExchangeRead, UpdateAndFreezeTextSetsFreezeAndUpdateModes) {
  Made src = MakeSource(Source{});
  ASSERT_TRUE(src.result);
  const std::string valid = ExportText(*src.world);
  struct Case {
    const char* text;  // nullptr: the value left out
    int freeze, update;
  };
  // The code works as two bits: 1 stands for automatic update and 2 for frozen, so "3" gives
  // freeze 1 and update 1. A file without the value is accepted and behaves like "0".
  for (const Case& c :
       {Case{"0", 0, 0}, Case{"1", 0, 1}, Case{"2", 1, 0}, Case{"3", 1, 1}, Case{nullptr, 0, 0}}) {
    // Every case edits the same valid text, so the cases do not build on one another. The value is
    // left out by giving it a name that the reader does not look for.
    const std::string text =
        c.text ? WithValueText(valid, "SS_UpdateAndFreezeMode", c.text)
               : Replaced(valid, "name=\"SS_UpdateAndFreezeMode\"", "name=\"SS_Unused\"");
    auto dst = CubeWorld();
    std::string error;
    ASSERT_EQ(ImportText(*dst, text, &error), S_OK) << error;
    auto planes = Planes(*dst);
    ASSERT_EQ(planes.size(), 1u);
    NUVISiSectionResult_var result = planes[0]->GetSectionResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetFreezeMode(), c.freeze) << (c.text ? c.text : "missing");
    EXPECT_EQ(planes[0]->GetUpdateMode(), c.update) << (c.text ? c.text : "missing");
  }
}

// An import into a document without products still succeeds, but the plane gets update mode 3 and
// no product list. The same text read into the cube document gives a plane with a list, which
// shows that the difference comes from the target and not from the file.
TEST_F(ExchangeRead, WithoutShownProductsThePlaneIsOutOfDateAndHasNoList) {
  Made src = MakeSource(Source{});
  ASSERT_TRUE(src.result);
  const std::string text = ExportText(*src.world);
  World empty;  // no product at all
  std::string error;
  ASSERT_EQ(ImportText(empty, text, &error), S_OK) << error;
  auto planes = Planes(empty);
  ASSERT_EQ(planes.size(), 1u);
  // The source was made with update mode 0, so 3 is not a value carried by the file but one set
  // while reading.
  EXPECT_EQ(planes[0]->GetUpdateMode(), 3);
  EXPECT_FALSE(planes[0]->GetList());

  auto dst = CubeWorld();
  ASSERT_EQ(ImportText(*dst, text, &error), S_OK) << error;
  planes = Planes(*dst);
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_TRUE(planes[0]->GetList());
}

// With cut on, the writer turns the frame half a turn about its second direction, which negates
// the first and third and keeps the frame right-handed. The reader has to turn it back, or the
// plane's normal would point the other way after loading.
TEST_F(ExchangeRead, HalfTurnOfTheWriterIsUndone) {
  Source s;
  s.cut = 1;
  Made src = MakeSource(s);
  ASSERT_TRUE(src.result);
  std::string text = ExportText(*src.world);
  // Written turned: first and third directions negated.
  EXPECT_EQ(ValueText(text, "SS_PlanePosition"), "-1 -0 -0 0 1 0 -0 -0 -1 0 0 0");
  // Three save and load cycles keep the normal where it was.
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Each cycle reads what the previous one wrote. If the reader left the turn in place, the
    // normal would change sign from one cycle to the next, so z would be -1 after the first
    // import.
    auto dst = CubeWorld();
    ASSERT_EQ(ImportText(*dst, text), S_OK);
    auto planes = Planes(*dst);
    ASSERT_EQ(planes.size(), 1u);
    std::unique_ptr<NUVMathAxis> a(planes[0]->GetPosition());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetThirdDirection().z, 1.0) << cycle;
    EXPECT_EQ(a->GetFirstDirection().x, 1.0) << cycle;
    text = ExportText(*dst);
  }
}

TEST_F(ExchangeRead, GridValuesReachTheNewResult) {
  Source s;
  s.grid = true;
  Made src = MakeSource(s);
  ASSERT_TRUE(src.result);
  auto dst = CubeWorld();
  ASSERT_EQ(ImportText(*dst, ExportText(*src.world)), S_OK);
  auto planes = Planes(*dst);
  ASSERT_EQ(planes.size(), 1u);
  // The file stores the three modes in reverse order, so getting 1, 0, 1, 250, 12.5 back in this
  // order means that the modes and steps were put into their original places.
  EXPECT_EQ(Grid(planes[0]->GetSectionResult().get()), (std::vector<double>{1, 0, 1, 250, 12.5}));
}

// Null arguments give E_INVALIDARG, while a node that is present but lacks its values gives E_FAIL
// together with a message in the manager. Callers can tell misuse from bad content by the code.
// Both generations' readers are looked up by their type names.
TEST_F(ExchangeRead, ReadersRefuseNullArguments) {
  auto dst = CubeWorld();
  NUVBaseUnknown_var holder;
  NUVIVZXmlUnstream_var ph2 = NUVVZXmlFindReader("VZXMLPH2_NUV_HXT_SECTION", holder);
  ASSERT_TRUE(ph2);
  EXPECT_NE(dynamic_cast<NUVSiLaSectionPlane_VZXmlUnstreamPh2*>(ph2.get()), nullptr);
  auto manager = NUVVar<NUVVZXmlImportManager>::Adopt(new NUVVZXmlImportManager());
  NUVLightXmlElement e("feature");
  NUVBaseUnknown* target = static_cast<NUVILinkableObject*>(dst->doc());
  EXPECT_EQ(ph2->Unstream(nullptr, target, manager.get()), E_INVALIDARG);
  EXPECT_EQ(ph2->Unstream(&e, nullptr, manager.get()), E_INVALIDARG);
  EXPECT_EQ(ph2->Unstream(&e, target, nullptr), E_INVALIDARG);
  // A feature node without any value.
  e.SetAttribute("techno", "NUV_HXT_SECTION");
  EXPECT_EQ(ph2->Unstream(&e, target, manager.get()), E_FAIL);
  EXPECT_FALSE(manager->GetError().empty());
  // None of the refused calls may have added a plane to the target document.
  EXPECT_TRUE(Planes(*dst).empty());

  NUVBaseUnknown_var holder1;
  NUVIVZXmlUnstream_var first = NUVVZXmlFindReader("VZXMLNUVNull", holder1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Unstream(nullptr, target, manager.get()), E_INVALIDARG);
  EXPECT_EQ(first->Unstream(&e, target, nullptr), E_INVALIDARG);
}

// ---- First generation
// ----------------------------------------------------------------------------

// The plane definition of a plane as a first-generation component, with its "id" replaced.
NUVLightXmlElement Component(NUVISiSectionPlane* plane, const char* id) {
  // The definition takes a detour through a file because the plane's export writes to a path. It
  // is then parsed, given the wanted id and encoded as the text of a component. A plane that
  // cannot be exported gives an empty component and a recorded failure.
  NUVLightXmlElement definition, component;
  const std::string path = TempPath("definition.xml");
  NUVIZEBDBIntegration_var db(plane);
  EXPECT_TRUE(db);
  if (!db) return component;
  EXPECT_FALSE(db->ExportFile(NUVString(path), NUVString()).isNull());
  std::string error;
  EXPECT_TRUE(NUVLightXmlParser::ParseFile(path, definition, error)) << error;
  if (id)
    definition.SetAttribute("id", id);
  else {
    // A null id means a definition without that attribute. The element is rebuilt with its other
    // attributes, and its children are cloned because AddChild takes ownership of what it
    // receives.
    NUVLightXmlElement copy(definition.GetName());
    for (const auto& a : definition.GetAttributes())
      if (a.first != "id") copy.SetAttribute(a.first, a.second);
    for (std::size_t i = 0; i < definition.GetChildCount(); ++i)
      copy.AddChild(std::make_unique<NUVLightXmlElement>(
          *static_cast<const NUVLightXmlElement*>(definition.GetChild(i))));
    definition = copy;
  }
  NUVOrvVZXmlEncodeDecodeImpl::EncodeData(definition, NUVOrvVZXmlEncodeDecodeImpl::SECTION,
                                          component);
  return component;
}

// The root and its format number match those of second-generation files. The difference lies in
// the children, which are encoded components here instead of feature blocks.
std::string FirstGeneration(const std::vector<NUVLightXmlElement>& components) {
  NUVLightXmlElement root("vzxml");
  root.SetAttribute("format", "1");
  for (const auto& c : components) root.AddChild(std::make_unique<NUVLightXmlElement>(c));
  return NUVLightXmlParser::GetXml(root);
}

TEST_F(ExchangeRead, FirstGenerationGivesThePlaneOfItsDefinition) {
  Source s;
  s.style = 2;
  s.axis = kTilted;
  s.thickness = 25;
  Made src = MakeSource(s);
  ASSERT_TRUE(src.result);
  auto dst = CubeWorld();
  std::string error;
  ASSERT_EQ(ImportText(*dst, FirstGeneration({Component(src.plane.get(), "7")}), &error), S_OK)
      << error;
  auto planes = Planes(*dst);
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_EQ(planes[0]->GetSectionStyle(), 2);
  EXPECT_EQ(planes[0]->GetThickness(), 25.0);
  // The source plane had update mode 0, yet the imported one is automatic: for this generation the
  // mode does not follow the source plane's setting.
  EXPECT_EQ(planes[0]->GetUpdateMode(), 1);
  EXPECT_EQ(planes[0]->GetPlaneModeVisu(), 0);
  EXPECT_EQ(AxisValues(planes[0].get()), AxisValues(src.plane.get()));
  NUVISiSectionResult_var result = planes[0]->GetSectionResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetNbContours(), 0);
  // The number of interferences can be compared with the source's because both documents hold the
  // same cube, so the same section results.
  EXPECT_EQ(result->GetNbInterferences(), src.result->GetNbInterferences());
  EXPECT_EQ(Name(planes[0].get()), Name(result.get()));
}

TEST_F(ExchangeRead, FirstGenerationSkipsASectionIdentifierSeenBefore) {
  Made src = MakeSource(Source{});
  ASSERT_TRUE(src.result);
  struct Case {
    const char* first;
    const char* second;
    std::size_t planes;
  };
  // Equal identifiers give one plane and different ones give two. In the last case the first
  // component has no id and the second has "0", and the second is skipped, so a missing id counts
  // as 0.
  for (const Case& c : {Case{"4", "4", 1}, Case{"4", "5", 2}, Case{nullptr, "0", 1}}) {
    auto dst = CubeWorld();
    std::string error;
    ASSERT_EQ(ImportText(*dst,
                         FirstGeneration({Component(src.plane.get(), c.first),
                                          Component(src.plane.get(), c.second)}),
                         &error),
              S_OK)
        << error;
    EXPECT_EQ(Planes(*dst).size(), c.planes) << (c.first ? c.first : "none") << " " << c.second;
  }
}

TEST_F(ExchangeRead, DamagedFirstGenerationIsRefused) {
  Made src = MakeSource(Source{});
  ASSERT_TRUE(src.result);
  const NUVLightXmlElement good = Component(src.plane.get(), "3");
  // Damages the outer component, meaning its attributes or its encoded text, without touching the
  // definition inside.
  auto text = [&](const std::string& from, const std::string& to) {
    return Replaced(FirstGeneration({good}), from, to);
  };
  // The definition is decoded back to readable XML so that the cases below can edit it by plain
  // text replacement.
  const std::string decoded = [&] {
    NUVLightXmlElement d;
    std::string e;
    NUVOrvVZXmlEncodeDecodeImpl::DecodeData(&good, d, NUVOrvVZXmlEncodeDecodeImpl::SECTION, e);
    return NUVLightXmlParser::GetXml(d);
  }();
  // Encodes an edited definition again, so the wrapping is valid and the refusal has to come from
  // the content inside it.
  auto encoded = [&](const std::string& definition) {
    NUVLightXmlElement d, c;
    std::string e;
    EXPECT_TRUE(NUVLightXmlParser::Parse(definition, d, e)) << e;
    NUVOrvVZXmlEncodeDecodeImpl::EncodeData(d, NUVOrvVZXmlEncodeDecodeImpl::SECTION, c);
    return FirstGeneration({c});
  };
  // The first three cases break the wrapping: encoding name, data kind, and characters outside the
  // base64 alphabet. The other four break the definition: an unknown dimension type, the
  // identifier -4, a negative height, and a section element under another name.
  const std::vector<std::string> cases = {
      text("encoding=\"base64\"", "encoding=\"rot13\""),
      text("data=\"section\"", "data=\"other\""),
      text(good.GetText().substr(0, 8), "!!!!!!!!"),
      encoded(Replaced(decoded, "sec:PlaneFiniteDimensionType", "sec:TorusDimensionType")),
      encoded(Replaced(decoded, "id=\"3\"", "id=\"-4\"")),
      encoded(Replaced(decoded, "height=\"400.000000\"", "height=\"-400\"")),
      encoded(Replaced(Replaced(decoded, "<sec:Section", "<sec:Other"), "</sec:Section>",
                       "</sec:Other>"))};
  // Every case gets a document of its own, so a plane left behind by one case could not be blamed
  // on the next. The index in the messages tells which entry failed.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto dst = CubeWorld();
    const std::string before = DocumentText(*dst);
    std::string error;
    EXPECT_TRUE(FAILED(ImportText(*dst, cases[i], &error))) << i;
    EXPECT_FALSE(error.empty()) << i;
    EXPECT_TRUE(Planes(*dst).empty()) << i;
    EXPECT_EQ(DocumentText(*dst), before) << i;
  }
}

TEST_F(ExchangeRead, FirstGenerationReaderMakesReadersOnRequest) {
  NUVBaseUnknown_var type = NUVBaseUnknown_var::Adopt(NUVVZXmlNewTypeObject("VZXMLNUVNull"));
  NUVICreateInstance_var factory(type.get());
  ASSERT_TRUE(factory);
  void* made = nullptr;
  ASSERT_EQ(factory->CreateInstance(&made), S_OK);
  // CreateInstance returns its object through a void pointer, so it has to be cast to
  // NUVBaseUnknown before dynamic_cast can check the real class.
  auto reader = NUVBaseUnknown_var::Adopt(static_cast<NUVBaseUnknown*>(made));
  EXPECT_NE(dynamic_cast<NUVSiLaSectionPlane_VZXmlUnstream*>(reader.get()), nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr), E_FAIL);
}

}  // namespace
}  // namespace exchange_test
