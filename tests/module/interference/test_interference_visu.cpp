// The interference visuals: representation trees per state and viewer, line attribute changes,
// distances and their length text, the 2D annotation and contact loops of real clashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "NUV2DPrimitives.h"
#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVClashServices.h"
#include "NUVCommandHeader.h"
#include "NUVFont.h"
#include "NUVIProduct.h"
#include "NUVISiITFClashResult.h"
#include "NUVIVisu.h"
#include "NUVPathElement.h"
#include "NUVPickPath.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaGeoAnnotation2DGP.h"
#include "NUVSiLaInterfVisuBuilders.h"
#include "NUVSiSurfGP.h"
#include "NUVVisProperties.h"
#include "clash_shapes.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

using nuv_interf_visu::FormatLengthText;

// One line per representation below the top bag, depth-first: kind, primitives, and the
// attribute words that matter (marker, colour when own, display, thickness, line type).
std::string Word(const NUVGraphicAttributeSet& a) {
  std::ostringstream o;
  o << "m" << a.GetColor();
  if (a.GetColor() == NUVGraphicAttributeSet::kOwnColor) {
    int r, g, b, al;
    a.GetColorRGBA(r, g, b, al);
    o << "(" << r << "," << g << "," << b << "," << al << ")";
  }
  o << " d" << a.GetType() << " t" << a.GetThickness() << " l" << a.GetLineType();
  return o.str();
}

// Names a representation by the first cast that succeeds, so the order carries the result: a
// surface rep also passes as a custom rep (LineAttributes has to exclude it by hand), and tested
// later it would be reported as "custom". A new kind that derives from one listed here must go
// above its base, and a kind that matches nothing reads "other".
std::string KindOf(const NUVRep* r) {
  if (dynamic_cast<const NUVSiSurfRep*>(r)) return "surf";
  if (dynamic_cast<const NUV3DCustomRep*>(r)) return "custom";
  if (dynamic_cast<const NUV3DBagRep*>(r)) return "bag";
  if (dynamic_cast<const NUV3DLineRep*>(r)) return "line";
  if (dynamic_cast<const NUV3DPointRep*>(r)) return "point";
  if (dynamic_cast<const NUV2DTo3DRep*>(r)) return "2dto3d";
  if (dynamic_cast<const NUV2DCustomRep*>(r)) return "custom2d";
  if (dynamic_cast<const NUV2DBagRep*>(r)) return "bag2d";
  return "other";
}

// The same first-match rule applies to primitives. Planar is asked before face, and polyline
// before lines, so that the narrower name is the one printed wherever one class extends the other.
std::string GPKind(const NUVGraphicPrimitive* gp) {
  if (dynamic_cast<const NUV3DPlanarFaceGP*>(gp)) return "planar";
  if (dynamic_cast<const NUV3DFaceGP*>(gp)) return "face";
  if (dynamic_cast<const NUV3DPolylineGP*>(gp)) return "polyline";
  if (dynamic_cast<const NUV3DLineGP*>(gp)) return "lines";
  if (dynamic_cast<const NUV3DFixedArrowGP*>(gp)) return "arrow";
  if (dynamic_cast<const NUV3DAnnotationTextGP*>(gp)) return "text";
  if (dynamic_cast<const NUVSiLaGeoAnnotation2DGP*>(gp)) return "annotation";
  if (dynamic_cast<const NUV3DMarkerGP*>(gp)) return "marker";
  return "gp";
}

// Writes one line for the representation at two spaces per depth, then its own primitives one
// level deeper, then its children by recursion. Own attributes are printed just for line and point
// reps; for custom reps the words come from each primitive's attribute set. The expected trees in
// the tests are compared as whole strings, so a change of spacing or order here changes all of
// them.
void Describe(const NUVRep* r, int depth, std::ostringstream& o) {
  o << std::string(std::size_t(depth) * 2, ' ') << KindOf(r);
  if (KindOf(r) == "line" || KindOf(r) == "point") o << " " << Word(r->GetGraphicAttributeSet());
  o << "\n";
  if (auto* c = dynamic_cast<const NUV3DCustomRep*>(r))
    for (int i = 0; i < c->GetGPSize(); ++i)
      o << std::string(std::size_t(depth) * 2 + 2, ' ') << GPKind(c->GetGP(i)) << " "
        << Word(*c->GetAttribut(i)) << "\n";
  // 2D custom reps are met below a 2dto3d rep, which is how the annotation of a clash distance
  // gets into the text.
  if (auto* c = dynamic_cast<const NUV2DCustomRep*>(r))
    for (int i = 0; i < c->GetGPSize(); ++i)
      o << std::string(std::size_t(depth) * 2 + 2, ' ') << GPKind(c->GetGP(i)) << " "
        << Word(*c->GetAttribut(i)) << "\n";
  for (int i = 0; i < r->GetSubRepCount(); ++i) Describe(r->GetSubRep(i), depth + 1, o);
}

std::string Tree(NUVRep* top) {
  // A missing representation becomes text too, so a comparison fails with a readable difference
  // instead of a crash.
  if (!top) return "null\n";
  std::ostringstream o;
  Describe(top, 0, o);
  return o.str();
}

// Asks the interference for one of its two visual interfaces and builds through it. The choice
// compares addresses, not contents: pass IID_NUVI3DGeoVisu itself, since a copy of it would select
// the review viewer. Adopt takes over the reference that BuildRep hands out, and an object without
// the interface gives null.
NUVVar<NUVRep> Build(NUVBaseUnknown* interference, const IID& iid) {
  if (&iid == &IID_NUVI3DGeoVisu) {
    NUVI3DGeoVisu_var visu(interference);
    return visu ? NUVVar<NUVRep>::Adopt(visu->BuildRep()) : nullptr;
  }
  NUVIZEBGeoVisu_var visu(interference);
  return visu ? NUVVar<NUVRep>::Adopt(visu->BuildRep()) : nullptr;
}

// Every attribute a line change reaches: the primitives of custom reps (but filled faces) and
// the own attributes of line and point reps.
std::vector<NUVGraphicAttributeSet> LineAttributes(NUVRep* top) {
  // The sets are copied out, so a result describes the tree at the moment of the call and has to
  // be collected again after each change.
  std::vector<NUVGraphicAttributeSet> out;
  std::vector<NUVRep*> todo{top};
  while (!todo.empty()) {
    NUVRep* r = todo.back();
    todo.pop_back();
    // Surface reps are left out although they are custom reps as well, because a line change is
    // not expected to reach their faces.
    if (auto* c = dynamic_cast<NUV3DCustomRep*>(r); c && !dynamic_cast<NUVSiSurfRep*>(r)) {
      for (int i = 0; i < c->GetGPSize(); ++i)
        if (!dynamic_cast<const NUV3DPlanarFaceGP*>(c->GetGP(i))) out.push_back(*c->GetAttribut(i));
    }
    if (dynamic_cast<NUV3DLineRep*>(r) || dynamic_cast<NUV3DPointRep*>(r))
      out.push_back(r->GetGraphicAttributeSet());
    // The walk stops at a 2dto3d rep, so the attributes of a 2D annotation are not in the result.
    if (dynamic_cast<NUV2DTo3DRep*>(r)) continue;
    for (int i = 0; i < r->GetSubRepCount(); ++i) todo.push_back(r->GetSubRep(i));
  }
  return out;
}

// Adds one helper to the shared fixture: an interference with a single entry, ready to be drawn,
// in which a test chooses the value, the segments, the distance and the father.
class InterferenceVisu : public InterferenceTest {
 protected:
  // A clash-like interference of the section result's factory: one entry of contact segments
  // (value v, flag 1), colour (10, 20, 30), a distance A-B when distance is given.
  NUVISpecObject_var MakeContact(int v, const std::vector<double>& segments, bool distance,
                                 NUVISpecObject* father = nullptr) {
    // The factory takes pointers to non-const doubles, hence a local copy of the caller's
    // segments.
    std::vector<double> c = segments;
    double* coords[1] = {c.data()};
    // The same data is counted in two units: counts holds doubles and set holds points. The square
    // of the first test has 24 doubles, so counts is 24 and set is 8, which makes 4 segments of
    // two points.
    int counts[1] = {int(c.size())}, set[1] = {int(c.size() / 3)}, m[1] = {-1}, values[1] = {v};
    int* ppp[1] = {set};
    // The two points start at index 1: A is d[1] to d[3] and B is d[4] to d[6], so the length is
    // the root of 30² + 40².
    double d[7] = {0.0, 0, 0, 0, 30, 40, 0};  // |AB| = 50
    NUVISpecObject_var f = Factory()->CreateInterference(
        "", 1, nullptr, nullptr, 1, values, coords, counts, ppp, m, nullptr, nullptr,
        distance ? d : nullptr, 10, 20, 30, nullptr);
    NUVISiInterference_var i(f.get());
    if (i) {
      // Flag and state are set after creation, so every interference from here starts in state 0;
      // a test that needs another state sets it on the returned object.
      i->SetEntryFlag(0, 1);
      i->SetState(0);
      if (father) i->SetFather(NUVISpecObject_var(father));
    }
    return f;
  }
};

TEST_F(InterferenceVisu, RepresentationTreesByStateAndViewer) {
  // Each corner appears twice because the contour is a list of separate segments, not a chain: 8
  // points give the 4 sides.
  const std::vector<double> square = {0,  0,  0, 10, 0,  0, 10, 0,  0, 10, 10, 0,
                                      10, 10, 0, 0,  10, 0, 0,  10, 0, 0,  0,  0};
  struct Case {
    const char* name;
    int state;
    const IID* iid;
    bool distance;
    int value;
    const char* tree;
  };
  // In these trees, marker 255 means the interference's own colour, with its components in
  // brackets, while a small marker is a colour index equal to the entry's value (2 gives m2, 3
  // gives m3). The distance parts carry 253, which is also the marker of a default attribute set.
  // The last case has two arrows where the value 0 case has one.
  const Case cases[] = {
      {"contour of value 0 in the own colour", 0, &IID_NUVI3DGeoVisu, false, 0,
       "bag\n"
       "  custom\n"
       "    lines m255(10,20,30,255) d0 t1 l1\n"},
      {"contour of value 2: colour index 2", 0, &IID_NUVI3DGeoVisu, false, 2,
       "bag\n"
       "  custom\n"
       "    lines m2 d0 t1 l1\n"},
      {"distance of value 0 under a section result: one arrow, marks, a 3D text", 0,
       &IID_NUVI3DGeoVisu, true, 0,
       "bag\n"
       "  custom\n"
       "    lines m255(10,20,30,255) d0 t1 l1\n"
       "  custom\n"
       "    arrow m253 d0 t1 l1\n"
       "  bag\n"
       "    point m253 d0 t1 l1\n"
       "    point m253 d0 t1 l1\n"
       "    line m253 d0 t1 l1\n"
       "  custom\n"
       "    text m253 d0 t1 l1\n"},
      {"review viewer, state 8 without surfaces: contours and a 3D text", 8, &IID_NUVIZEBGeoVisu,
       true, 3,
       "bag\n"
       "  custom\n"
       "    lines m3 d0 t1 l1\n"
       "  custom\n"
       "    arrow m253 d0 t1 l1\n"
       "  custom\n"
       "    arrow m253 d0 t1 l1\n"
       "  bag\n"
       "    point m253 d0 t1 l1\n"
       "    point m253 d0 t1 l1\n"
       "    line m253 d0 t1 l1\n"
       "  custom\n"
       "    text m253 d0 t1 l1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NUVISpecObject_var f = MakeContact(c.value, square, c.distance);
    ASSERT_TRUE(f);
    // This has to follow MakeContact, which leaves the state at 0.
    ASSERT_EQ(Interf(f.get())->SetState(c.state), S_OK);
    NUVVar<NUVRep> rep = Build(f.get(), *c.iid);
    EXPECT_EQ(Tree(rep.get()), c.tree);
  }
}

TEST_F(InterferenceVisu, SectionInterferenceDrawnByStateAndDisplayMode) {
  // State 13 under a section result: its polylines in 3D (the result's line attributes, found),
  // a filled face in the review viewer when the result's fill mode is on, contours when its kind
  // in the result is 2.
  NUVISpecObject_var f =
      MakeSection(1, {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0}, {5}, 1, 200, 0, 0);
  // The five points end where they began, so the expected drawing is one closed polyline. The 200,
  // 0, 0 passed to MakeSection is the colour found in the trees below.
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f.get());
  i->SetFather(result_);
  i->SetState(13);
  i->SetEntryFlag(0, 1);
  NUVListValNUVISpecObject_var list;
  list.Append(f);
  // The interference must be in the result's list, not just point to it as father: its index
  // there, 0, is checked further down.
  ASSERT_EQ(Impl()->ReplaceInterferences(list, 0), S_OK);
  NUVISiSectionResult_var result(result_.get());

  EXPECT_EQ(Tree(Build(f.get(), IID_NUVI3DGeoVisu).get()),
            "bag\n"
            "  custom\n"
            "    polyline m255(200,0,0,255) d0 t1 l1\n");
  EXPECT_EQ(Tree(Build(f.get(), IID_NUVIZEBGeoVisu).get()),
            "bag\n"
            "  custom\n"
            "    polyline m255(200,0,0,255) d0 t1 l1\n");
  // The same interference is built again with nothing but the fill mode changed, so a difference
  // from the tree above could come from that mode alone.
  result->SetFillMode(1);
  // Without a father plane there is no frame to fill in: still contours.
  const std::string unfilled = Tree(Build(f.get(), IID_NUVIZEBGeoVisu).get());
  EXPECT_EQ(unfilled.find("planar"), std::string::npos) << unfilled;
  EXPECT_EQ(i->GetFatherIndex(), 0);
  // The index is moved away from its true value 0 first. A build that wrote the index back would
  // turn -1 into 0, which could not be noticed had it been left at 0.
  i->SetFatherIndex(-1);
  Build(f.get(), IID_NUVIZEBGeoVisu);
  EXPECT_EQ(i->GetFatherIndex(), -1) << "drawing writes nothing into the document";
}

TEST_F(InterferenceVisu, ColourThenLineTypeReachEveryPrimitiveAndTheProperties) {
  // Four points make two segments, and the distance adds an arrow, two end marks, a segment and a
  // text. Line changes are then applied one after another to the same tree, so each step starts
  // from what the previous one left.
  const std::vector<double> segments = {0, 0, 0, 10, 0, 0, 10, 0, 0, 10, 10, 0};
  NUVISpecObject_var f = MakeContact(0, segments, true);
  // Two contours in one custom rep, so that an update meets several primitives.
  ASSERT_TRUE(f);
  NUVI3DGeoVisu_var visu(f.get());
  ASSERT_TRUE(visu);
  NUVVar<NUVRep> rep = NUVVar<NUVRep>::Adopt(visu->BuildRep());
  ASSERT_TRUE(rep);
  // An extra custom rep with two primitives at the top.
  {
    auto* bag = dynamic_cast<NUV3DBagRep*>(rep.get());
    auto* extra = new NUV3DCustomRep();
    const float xyz[6] = {0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 2; ++k) {
      auto* gp = new NUV3DPolylineGP(xyz, 2, 1);
      extra->AddGP(gp, NUVGraphicAttributeSet());
      // The local reference from new is given up once the rep has the primitive, which stays
      // reachable through the rep for the checks below.
      gp->Release();
    }
    bag->AddChild(extra);
    extra->Release();
  }
  // By the tree of a value 0 distance there are 1 contour, 1 arrow, 2 marks, 1 segment and 1 text,
  // and the extra rep adds 2, which makes 8. The lower bound matters because the loops below would
  // pass without checking anything on an empty list.
  const auto before = LineAttributes(rep.get());
  ASSERT_GE(before.size(), 6u);

  // A first line-type change, before anything took the interference's colour: the colour put
  // back is the interference's own.
  NUVVisPropertiesValues lt;
  // This step must stay ahead of the colour change, as it looks at the colour the interference was
  // created with.
  lt.SetLineType(3);
  visu->SetLineGraphicAttribute(rep.get(), NUVPropertyLineType, lt);
  for (const auto& a : LineAttributes(rep.get())) EXPECT_EQ(a.GetLineType(), 3u);
  // The custom reps' primitives carry the interference's own colour, read at that moment.
  for (NUVRep* child : *dynamic_cast<NUV3DBagRep*>(rep.get())->GetChildren()) {
    // Children that are not custom reps give null here and are skipped by the c in the loop
    // condition, as is the bag holding the marks.
    auto* c = dynamic_cast<NUV3DCustomRep*>(child);
    for (int k = 0; c && k < c->GetGPSize(); ++k) {
      // Nineteen characters reach just past the closing bracket, so marker and all four colour
      // components are compared and the display, thickness and line type words are not.
      EXPECT_EQ(Word(*c->GetAttribut(k)).substr(0, 19), "m255(10,20,30,255) ");
    }
  }

  NUVVisPropertiesValues red;
  red.SetColor(200, 0, 0);
  // This call is expected to do two things: recolour the existing tree in place and store the
  // colour in the properties of the interference. Both are checked, first on the tree, then
  // through NUVIVisProperties.
  visu->SetLineGraphicAttribute(rep.get(), NUVPropertyColor, red);
  for (const auto& a : LineAttributes(rep.get())) {
    EXPECT_EQ(a.GetColor(), 255u);
    int r, g, b, al;
    a.GetColorRGBA(r, g, b, al);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
  }
  NUVIVisProperties_var vp(f.get());
  ASSERT_TRUE(vp);
  NUVVisPropertiesValues stored;
  ASSERT_EQ(vp->GetPropertiesAtt(stored, NUVPropertyColor, NUVGeomLine), S_OK);
  // Starting at -1 keeps an output that was not written from passing as a colour component.
  int sr = -1, sg = -1, sb = -1;
  ASSERT_EQ(stored.GetColor(sr, sg, sb), S_OK);
  EXPECT_EQ(sr, 200) << "the new colour is stored, not the old one";
  EXPECT_EQ(sg, 0);

  NUVVisPropertiesValues dashed;
  dashed.SetLineType(2);
  visu->SetLineGraphicAttribute(rep.get(), NUVPropertyLineType, dashed);
  for (const auto& a : LineAttributes(rep.get())) EXPECT_EQ(a.GetLineType(), 2u);

  // An opacity change that is not the father's colour marker: the end marks and the segment go
  // back to the interference's colour, never to white.
  NUVVisPropertiesValues opaque;
  // Opacity alone is changed here, yet the marks are also expected to change colour, from the red
  // applied above to the colour of creation.
  opaque.SetOpacity(255);
  visu->SetLineGraphicAttribute(rep.get(), NUVPropertyOpacity, opaque);
  int points = 0;
  // LineAttributes returns bare attribute sets that no longer tell which rep they came from, so
  // this check walks the tree itself and keeps line and point reps only.
  std::vector<NUVRep*> todo{rep.get()};
  while (!todo.empty()) {
    NUVRep* r = todo.back();
    todo.pop_back();
    for (int i = 0; i < r->GetSubRepCount(); ++i) todo.push_back(r->GetSubRep(i));
    // Children are pushed before this test, since the marks sit inside a bag that would otherwise
    // be skipped along with its content.
    if (!dynamic_cast<NUV3DLineRep*>(r) && !dynamic_cast<NUV3DPointRep*>(r)) continue;
    ++points;
    int cr, cg, cb, ca;
    r->GetGraphicAttributeSet().GetColorRGBA(cr, cg, cb, ca);
    EXPECT_FALSE(cr == 255 && cg == 255 && cb == 255) << "no white mark";
    // 10 is the red component given by MakeContact, not the 200 stored by the colour change.
    EXPECT_EQ(cr, 10);
  }
  // The count proves that the loop really met the marks; with none found, the colour checks would
  // pass unused.
  EXPECT_EQ(points, 3) << "two marks and the segment";
}

TEST_F(InterferenceVisu, PicksDecodeToSectionInterferences) {
  // The section result as father is what makes this a section interference, the kind that the
  // running command affects.
  NUVISpecObject_var f = MakeContact(0, {0, 0, 0, 1, 0, 0}, false, result_.get());
  ASSERT_TRUE(f);
  NUVI3DGeoVisu_var in3D(f.get());
  NUVIZEBGeoVisu_var inReview(f.get());
  ASSERT_TRUE(in3D);
  ASSERT_TRUE(inReview);
  NUVPickPath pick;
  NUVPathElement first;
  // A first pick without the command is the reference: it shows that the empty path further down
  // is due to the command and not to the empty pick path.
  in3D->DecodeGraphic(pick, first);
  ASSERT_EQ(first.GetSize(), 1);
  EXPECT_TRUE(NUVIsSameObject(first.GetElement(0), f.get()));
  // While the hide/show command of planes runs, 3D picks leave section interferences out.
  NUVVar<NUVCommandHeader> swap =
      NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("SwapHideShow"));
  // The command has to be in state 1 before the picks below, and the variable holds it to the end
  // of the test. Fresh paths are used so that the element found earlier is not counted.
  swap->SetCmdState(1);
  NUVPathElement hidden, review;
  in3D->DecodeGraphic(pick, hidden);
  EXPECT_EQ(hidden.GetSize(), 0);
  inReview->DecodeGraphic(pick, review);
  EXPECT_EQ(review.GetSize(), 1) << "the review viewer always names it";
}

// Segments of the line primitives of custom reps whose primitive marker is index.
int SegmentsInColour(NUVRep* top, unsigned index) {
  // Counts segments rather than primitives, because one line primitive can hold many of them.
  // Primitives of other kinds fail the cast and add nothing.
  int n = 0;
  NUVTraverseScene(top, [&](const NUVSceneItem& item) {
    auto* l = dynamic_cast<const NUV3DLineGP*>(item.primitive);
    if (l && item.attributes.GetColor() == index) n += l->GetNbSegments();
  });
  return n;
}

TEST_F(InterferenceVisu, PenetrationEdgesByDataVersion) {
  struct Case {
    int version, points, segments;
  };
  // 1200 to 1399: whole triangles of 9 doubles, 3 edges each; older: segments from 18 doubles.
  const Case cases[] = {{1300, 7, 6}, {1300, 2, 0}, {1100, 5, 0}, {1100, 6, 3}, {1400, 6, 0}};
  // The counts follow from whole groups of doubles. Version 1300 with 7 points has 21 doubles: two
  // triangles use 18, the last 3 are left over, and 2 × 3 edges give 6. Two points are 6 doubles,
  // less than one triangle. Version 1100 with 5 points has 15 doubles, below the 18 needed, while
  // 6 points reach it and pair into 3 segments. At 1400 nothing is drawn from these points.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " with " + std::to_string(c.points) + " points");
    NUVISpecObject_var f = MakeSection(1, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {3}, 1);
    NUVISiInterference_var i = Interf(f.get());
    std::vector<double> contour = {0, 0, 0, 1, 0, 0, 1, 1, 0}, second;
    for (int p = 0; p < c.points; ++p) second.insert(second.end(), {double(p), 2.0 * p, 1.0});
    // Both counts are in points here, not in doubles: count belongs to the contour and secondCount
    // to the second points.
    int count = 3, secondCount = c.points, values[1] = {3};
    double* first[1] = {contour.data()};
    int* counts[1] = {&count};
    double* seconds[1] = {second.data()};
    ASSERT_EQ(i->InitFromPoints(3, 1, nullptr, nullptr, values, first, nullptr, counts, nullptr,
                                seconds, &secondCount, nullptr),
              S_OK);
    i->SetEntryFlag(0, 1);
    i->SetState(0);
    // The version decides how the second points are read, so it has to be in place before the
    // build.
    ASSERT_EQ(i->SetVersion(c.version), S_OK);
    NUVVar<NUVRep> rep = Build(f.get(), IID_NUVI3DGeoVisu);
    ASSERT_TRUE(rep);
    // Index 5 marks the penetration edges and index 3 the contour, so the two are counted apart
    // and one cannot make up for the other. The contour's three points form one pair and leave the
    // third without a partner, hence a single segment.
    EXPECT_EQ(SegmentsInColour(rep.get(), 5), c.segments) << Tree(rep.get());
    EXPECT_EQ(SegmentsInColour(rep.get(), 3), 1) << "the contour of value 3, colour index 3";
  }
}

// A unit square at height z, which lets a test tell by z which set a drawn face came from. It has
// no normals on purpose, and the caller owns the returned reference.
NUVSiSurfGP* Square(float z) {
  const float v[12] = {0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z};
  // Indices are offsets into the float array, so vertex k is 3k: 0, 3, 6 are corners 0, 1, 2, and
  // 0, 6, 9 are corners 0, 2, 3.
  const int tri[6] = {0, 3, 6, 0, 6, 9};
  auto* face = new NUVIntFaceGP();
  face->SetVertices(v, 12);
  face->SetTriangles(tri, 2);
  auto* s = new NUVSiSurfGP();
  s->SetFace(face);
  face->Release();
  s->SetRadius(1.0f);
  const float c[3] = {0.5f, 0.5f, z};
  s->SetCenter(c);
  return s;
}

TEST_F(InterferenceVisu, PenetrationSurfacesOfState8) {
  NUVISpecObject_var f = MakeSection(3, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {3}, 1);
  NUVISiInterference_var i = Interf(f.get());
  NUVSiSurfGP* set1[1] = {Square(0)};
  NUVSiSurfGP* set2[1] = {Square(1)};
  NUVSiSurfGP* set3[1] = {Square(2)};
  std::vector<double> pts = {0, 0, 0, 1, 0, 0, 1, 1, 0};
  double* coords[1] = {pts.data()};
  int c0 = 3, values[1] = {3};
  int* counts[1] = {&c0};
  // Three sets are stored for the one entry and the fourth is left null; the last argument is the
  // state, 8.
  ASSERT_EQ(i->InitFromSurfaces(4, 1, nullptr, nullptr, values, coords, counts, nullptr, set1, set2,
                                set3, nullptr, nullptr, 8),
            S_OK);
  // The test gives up its own references as soon as the sets are stored, so the drawing below has
  // to come from the interference's data.
  for (NUVSiSurfGP* s : {set1[0], set2[0], set3[0]}) s->Release();
  i->SetEntryFlag(0, 1);
  i->SetEntryValue(3, 0);
  // Set 1 plain, set 3 transparent, set 2 (the first of side 1) not shown.
  i->SetSurfaceDisplayModes(0, 2, 1, 0);
  NUVVar<NUVRep> rep = Build(f.get(), IID_NUVI3DGeoVisu);
  ASSERT_TRUE(rep);
  std::vector<NUVSiSurfRep*> surfaces;
  for (NUVRep* c : *dynamic_cast<NUV3DBagRep*>(rep.get())->GetChildren())
    if (auto* s = dynamic_cast<NUVSiSurfRep*>(c)) surfaces.push_back(s);
  // Two of the three stored sets remain, since set 2 is hidden. This must hold before surfaces[1]
  // is used at the end.
  ASSERT_EQ(surfaces.size(), 2u) << Tree(rep.get());
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    ASSERT_EQ(surfaces[k]->GetGPSize(), 1);
    const NUVGraphicAttributeSet* a = surfaces[k]->GetAttribut(0);
    int r, g, b, al;
    a->GetColorRGBA(r, g, b, al);
    EXPECT_EQ(a->GetColor(), 255u);
    EXPECT_EQ(r, 0) << "value 3, side 0: green";
    EXPECT_EQ(g, 255);
    EXPECT_EQ(al, 128) << "half transparent";
    EXPECT_EQ(a->GetType(), 2u);
    // Both surfaces have alpha 128, so the mode is what tells them apart: k = 0 is the plain set 1
    // and k = 1 the transparent set 3.
    EXPECT_EQ(a->GetTransparentMode(), k == 1 ? 1 : 0);
    auto* face = dynamic_cast<NUV3DFaceGP*>(surfaces[k]->GetGP(0));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetTriangleVertices().size(), 2u);
    // Four vertices of three components give the 12 floats, although Square stored no normals.
    EXPECT_EQ(face->Get().nbNormalFloats, 12) << "zero normals for a record without them";
  }
  EXPECT_FLOAT_EQ(dynamic_cast<NUV3DFaceGP*>(surfaces[1]->GetGP(0))->GetVertex(0).z, 2.0f)
      << "set 3 drawn second";
}

TEST_F(InterferenceVisu, ClashDistanceTextIsAZoomFollowingAnnotation) {
  // Empty operand lists are enough: the computation is not run, it is only needed for the result
  // object it owns.
  NUVListValNUVBaseUnknown_var none;
  NUVISpecObject_var clash =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, none, none);
  NUVISpecObject_var result = NUVClashServices::GetResult(clash);
  ASSERT_TRUE(result);
  std::vector<double> c = {0, 0, 0, 10, 0, 0};
  double* coords[1] = {c.data()};
  int counts[1] = {6}, set[1] = {2}, m[1] = {-1}, values[1] = {0};
  int* ppp[1] = {set};
  // A is the origin and B lies 25.4 above it on z, which gives the text expected at the end.
  double d[7] = {0.0, 0, 0, 0, 0, 0, 25.4};
  NUVISpecObject_var f =
      NUVISiInterferenceFactory_var(result.get())
          ->CreateInterference("", 1, nullptr, nullptr, 1, values, coords, counts, ppp, m, nullptr,
                               nullptr, d, 1, 2, 3, nullptr);
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f.get());
  i->SetEntryFlag(0, 1);
  i->SetState(0);
  EXPECT_EQ(Tree(Build(f.get(), IID_NUVI3DGeoVisu).get()),
            "bag\n"
            "  custom\n"
            "    lines m255(1,2,3,255) d0 t1 l1\n"
            "  custom\n"
            "    arrow m253 d0 t1 l1\n"
            "  bag\n"
            "    point m253 d0 t1 l1\n"
            "    point m253 d0 t1 l1\n"
            "    line m253 d0 t1 l1\n"
            "  2dto3d\n"
            "    bag2d\n"
            "      custom2d\n"
            "        annotation m253 d0 t1 l1\n");
  // The representation is kept in a variable because note is a plain pointer into it; the trees
  // built for the comparison above are gone once the statement ends.
  NUVVar<NUVRep> rep = Build(f.get(), IID_NUVI3DGeoVisu);
  const NUVSiLaGeoAnnotation2DGP* note = nullptr;
  NUVTraverseScene(rep.get(), [&](const NUVSceneItem& item) {
    if (auto* a = dynamic_cast<const NUVSiLaGeoAnnotation2DGP*>(item.primitive)) note = a;
  });
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetText().str(), "25.4mm");
  EXPECT_EQ(note->GetParameters().Size(), 10);
  // Parameter 1 is the annotation size set on the clash result. AnnotationHeightFollowsTheZoom
  // shows the same parameter being scaled into the text height.
  EXPECT_EQ(note->GetParameters().Get(1),
            double(NUVISiITFClashResult_var(result.get())->GetAnnotationSize()));
}

TEST_F(InterferenceVisu, StoredRepresentationIsCopiedForTheReviewViewer) {
  NUVISpecObject_var f = MakeContact(0, {0, 0, 0, 1, 0, 0}, false);
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f.get());
  // Stored: bag { bag { custom } }.
  auto* stored = new NUV3DBagRep();
  auto* inner = new NUV3DBagRep();
  const float xyz[6] = {0, 0, 0, 5, 5, 5};
  auto* gp = new NUV3DPolylineGP(xyz, 2, 1);
  auto* custom = new NUV3DCustomRep(gp, NUVGraphicAttributeSet());
  // Keeps the original custom rep alive for the whole test, so its attributes can still be read at
  // the end whatever happens to the bags around it.
  const NUVVar<NUV3DCustomRep> held = NUVVar<NUV3DCustomRep>::Adopt(custom);
  gp->Release();
  inner->AddChild(custom);
  stored->AddChild(inner);
  inner->Release();
  ASSERT_EQ(i->SetStoredRep(stored, 1.0f, 2.0f), S_OK);
  stored->Release();

  NUVIZEBGeoVisu_var visu(f.get());
  NUVVar<NUVRep> rep = NUVVar<NUVRep>::Adopt(visu->BuildRep());
  auto* top = dynamic_cast<NUV3DBagRep*>(rep.get());
  ASSERT_NE(top, nullptr);
  // The stored part is expected as the last child of the built tree, after whatever the
  // interference draws by itself.
  auto* copy = dynamic_cast<NUV3DBagRep*>(top->GetChild(top->GetChildCount() - 1));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetChildCount(), 1);
  auto* copiedInner = dynamic_cast<NUV3DBagRep*>(copy->GetChild(0));
  ASSERT_NE(copiedInner, nullptr);
  EXPECT_NE(copiedInner, inner) << "children are copied, not shared";
  auto* copiedCustom = dynamic_cast<NUV3DCustomRep*>(copiedInner->GetChild(0));
  ASSERT_NE(copiedCustom, nullptr);
  EXPECT_NE(copiedCustom, custom);

  NUVVisPropertiesValues blue;
  blue.SetColor(0, 0, 250);
  visu->SetLineGraphicAttribute(rep.get(), NUVPropertyColor, blue);
  // Fifteen characters stop inside the alpha value 255, so this compares the marker and the three
  // colour components.
  EXPECT_EQ(Word(*copiedCustom->GetAttribut(0)).substr(0, 15), "m255(0,0,250,25");
  // 253 is the marker of the default attribute set given at creation. Had the custom rep been
  // shared, the blue change would have turned it into 255.
  EXPECT_EQ(custom->GetAttribut(0)->GetColor(), 253u) << "the stored representation is left alone";
}

TEST_F(InterferenceVisu, DistanceTextInTheUsersUnit) {
  // No unit has been written at this point, and the length is expected in millimetres.
  EXPECT_EQ(FormatLengthText(25.4).str(), "25.4mm");
  WriteSettings("Units", "LENGTH = \"in\"\n");
  EXPECT_EQ(FormatLengthText(25.4).str(), "1in");
  // 50 / 25.4 is 1.968503..., printed as 1.9685; the exact 1 above shows that trailing zeros are
  // not written.
  EXPECT_EQ(FormatLengthText(50.0).str(), "1.9685in");
  WriteSettings("Units", "LENGTH = \"parsec\"\n");
  EXPECT_EQ(FormatLengthText(12.5).str(), "12.5mm") << "an unknown unit reads as millimetres";

  // Through the representation: a distance of 50 mm under a section result.
  WriteSettings("Units", "LENGTH = \"mm\"\n");
  NUVISpecObject_var f = MakeContact(0, {0, 0, 0, 1, 0, 0}, true, result_.get());
  ASSERT_TRUE(f);
  // Each call builds a new representation, so the text reflects the unit setting of that moment.
  // Without a text primitive the result stays empty and the comparison fails.
  auto textOf = [&]() {
    NUVVar<NUVRep> rep = Build(f.get(), IID_NUVI3DGeoVisu);
    std::string text;
    NUVTraverseScene(rep.get(), [&](const NUVSceneItem& item) {
      if (auto* t = dynamic_cast<const NUV3DAnnotationTextGP*>(item.primitive)) text = t->GetText();
    });
    return text;
  };
  EXPECT_EQ(textOf(), "50mm");
  WriteSettings("Units", "LENGTH = \"in\"\n");
  EXPECT_EQ(textOf(), "1.9685in");
}

// A render that records the texts drawn through it.
class RecordingRender : public NUVRender {
 public:
  // Stands for the zoom: the annotation asks for this ratio when it is drawn, and the test changes
  // it between draws. The three vectors grow together, so one index describes one drawn text.
  float ratio = 2.0f;
  std::vector<float> heights;
  std::vector<std::string> texts;
  std::vector<const NUVFont*> fonts;
  float GetMMFromModelRatio(const NUVMathPointf&) override { return ratio; }
  // Primitives other than 2D geometric texts are ignored, so whatever else the annotation draws
  // cannot shift the indices.
  void DrawPrimitive(const NUVGraphicPrimitive& p) override {
    if (auto* t = dynamic_cast<const NUV2DGeometricTextGP*>(&p)) {
      heights.push_back(t->GetHeight());
      texts.push_back(t->GetText());
      fonts.push_back(t->GetFont());
    }
  }
  int AcceptRep(const NUVRep&) override { return 1; }
};

TEST_F(InterferenceVisu, AnnotationHeightFollowsTheZoom) {
  // The eight values are all 9 so that any of them surviving would be seen: parameters 1 and 7 are
  // expected to be 4 and -10000, from a default list of nine.
  NUVRawColldouble eight;
  for (int i = 0; i < 8; ++i) eight.Append(9.0);
  NUVRawColldouble ten;
  // Positions count from 1, so the first of the ten elements is the 3 that later sets the height
  // of b.
  for (int i = 1; i <= 10; ++i) ten.Append(i == 1 ? 3.0 : 0.0);
  NUVVar<NUVSiLaGeoAnnotation2DGP> a = NUVVar<NUVSiLaGeoAnnotation2DGP>::Adopt(
      new NUVSiLaGeoAnnotation2DGP(NUVMathPoint2Df(1, 2), "12mm", eight, "Coure.pfb"));
  ASSERT_EQ(a->GetParameters().Size(), 9) << "eight elements: the defaults";
  EXPECT_EQ(a->GetParameters().Get(1), 4.0);
  EXPECT_EQ(a->GetParameters().Get(7), -10000.0);
  NUVVar<NUVSiLaGeoAnnotation2DGP> b = NUVVar<NUVSiLaGeoAnnotation2DGP>::Adopt(
      new NUVSiLaGeoAnnotation2DGP(NUVMathPoint2Df(0, 0), "x", ten, "no-such-font.pfb"));
  EXPECT_EQ(b->GetParameters().Size(), 10);
  RecordingRender render;
  // The height is parameter 1 times the ratio: 4 × 2 = 8 for the first draw, 4 × 0.5 = 2 for the
  // second, and 3 × 0.5 = 1.5 for b, whose own ten parameters are kept.
  a->ImmediateDraw(render, nullptr, nullptr);
  render.ratio = 0.5f;
  a->ImmediateDraw(render, nullptr, nullptr);
  b->ImmediateDraw(render, nullptr, nullptr);
  ASSERT_EQ(render.heights.size(), 3u);
  EXPECT_FLOAT_EQ(render.heights[0], 8.0f);
  EXPECT_FLOAT_EQ(render.heights[1], 2.0f) << "zoomed out: the text shrinks in model units";
  EXPECT_FLOAT_EQ(render.heights[2], 1.5f);
  EXPECT_EQ(render.texts[0], "12mm");
  ASSERT_NE(render.fonts[0], nullptr);
  EXPECT_EQ(render.fonts[0]->GetFamily(), "monospace");
  EXPECT_EQ(render.fonts[2], nullptr) << "an unknown font draws in the default font";
  EXPECT_EQ(render.texts[2], "x");
}

// Closed loops among the segments of the line primitives of a representation.
int ClosedLoops(NUVRep* rep) {
  // Collects the segments, welds their ends into numbered vertices, joins connected vertices into
  // components, and counts the components in which every vertex has exactly two segment ends. A
  // square of 4 segments gives 1, while an open chain of 2 has end vertices of degree 1 and gives
  // 0.
  std::vector<std::array<NUVMathPoint, 2>> segments;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    if (auto* l = dynamic_cast<const NUV3DLineGP*>(item.primitive)) {
      for (int s = 0; s < l->GetNbSegments(); ++s)
        segments.push_back(
            {NUVMathPoint(l->GetPoint(2 * s)), NUVMathPoint(l->GetPoint(2 * s + 1))});
    }
  });
  // Ends within 1e-3 mm are one vertex.
  std::map<std::array<long long, 3>, int> ids;
  auto id = [&](const NUVMathPoint& p) {
    // Rounding to thousandths turns each point into an integer key: x values 1.2341 and 1.2344
    // both become 1234.
    const std::array<long long, 3> k = {std::llround(p.x * 1e3), std::llround(p.y * 1e3),
                                        std::llround(p.z * 1e3)};
    // The current size is the next free number. If the key is already known, emplace inserts
    // nothing and returns the number given before.
    return ids.emplace(k, int(ids.size())).first->second;
  };
  std::vector<std::pair<int, int>> edges;
  for (const auto& s : segments) {
    const int a = id(s[0]), b = id(s[1]);
    // A segment whose ends weld together is dropped, since it would add 2 to the degree of one
    // vertex and spoil an otherwise closed loop.
    if (a != b) edges.emplace_back(a, b);
  }
  std::vector<int> parent(ids.size()), degree(ids.size(), 0);
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
  // Finds the root of a vertex's component and shortens the path on the way back. It is a
  // std::function because the lambda has to call itself.
  std::function<int(int)> find = [&](int x) {
    return parent[std::size_t(x)] == x ? x : parent[std::size_t(x)] = find(parent[std::size_t(x)]);
  };
  for (auto [a, b] : edges) {
    ++degree[std::size_t(a)], ++degree[std::size_t(b)];
    parent[std::size_t(find(a))] = find(b);
  }
  std::map<int, bool> closed;
  for (std::size_t v = 0; v < parent.size(); ++v) {
    const int r = find(int(v));
    // A component starts as closed, and emplace leaves an existing entry alone, so one vertex of
    // another degree makes it open for good, whatever vertices follow.
    auto it = closed.emplace(r, true).first;
    if (degree[v] != 2) it->second = false;
  }
  int n = 0;
  for (auto& [r, c] : closed) n += c ? 1 : 0;
  return n;
}

// A closed cylinder of n sides. The two centres are vertices 0 and 1, and side i then adds its
// bottom point 2 + 2i and its top point 3 + 2i, so the order of the AddVertex calls fixes the
// indices used for the triangles.
NUVClashMesh Cylinder(double cx, double cy, double r, double z0, double z1, int n) {
  NUVClashMesh m;
  const int bottom = m.AddVertex(cx, cy, z0), top = m.AddVertex(cx, cy, z1);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    m.AddVertex(cx + r * std::cos(a), cy + r * std::sin(a), z0);
    m.AddVertex(cx + r * std::cos(a), cy + r * std::sin(a), z1);
  }
  for (int i = 0; i < n; ++i) {
    // The remainder joins the last side to the first: with n = 24 and i = 23, a is 48 and b
    // returns to 2. Adding 1 moves from a bottom point to the top point above it. Each side gives
    // two wall triangles and one in each cap, all wound to face outwards.
    const int a = 2 + 2 * i, b = 2 + 2 * ((i + 1) % n);
    m.AddTriangle(a, b, b + 1), m.AddTriangle(a, b + 1, a + 1);
    m.AddTriangle(bottom, b, a), m.AddTriangle(top, a + 1, b + 1);
  }
  return m;
}

TEST_F(InterferenceVisu, ClashesOfRealMeshesDrawTheirContactLoops) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  struct Case {
    const char* name;
    NUVClashMesh first, second;
    int loops;
  };
  // The box rests on the plate with its bottom at z = 0, the height of the plate's top, so they
  // share one rectangle outline. The pin runs from -20 to 20 through a plate between -5 and 5 and
  // crosses both of its faces, giving a ring on each.
  const Case cases[] = {
      {"a box standing on a plate", clash_shapes::Box(-50, -50, -10, 50, 50, 0),
       clash_shapes::Box(0, 0, 0, 10, 20, 10), 1},
      {"a pin through a plate", clash_shapes::Box(-50, -50, -5, 50, 50, 5),
       Cylinder(0, 0, 4, -20, 20, 24), 2},
  };
  NUVIProduct_var root = NewProduct("Root");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Products from an earlier case stay under the root, but the groups below hold only this pair,
    // which is why exactly one pair is expected from the run.
    NUVIProduct_var p1 = NewProduct("A", root), p2 = NewProduct("B", root);
    NUVRep* r1 = NUVClashServices::MakeMeshRep(c.first);
    NUVRep* r2 = NUVClashServices::MakeMeshRep(c.second);
    NUVProductServices::SetShape(p1.get(), r1);
    NUVProductServices::SetShape(p2.get(), r2);
    r1->Release();
    r2->Release();
    NUVListValNUVBaseUnknown_var g1, g2;
    g1.Append(NUVBaseUnknown_var(p1.get()));
    g2.Append(NUVBaseUnknown_var(p2.get()));
    NUVISpecObject_var clash =
        NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, g1, g2);
    const std::vector<NUVClashPairResult> pairs = NUVClashServices::Run(clash);
    ASSERT_EQ(pairs.size(), 1u);
    NUVISpecObject_var result = NUVClashServices::GetResult(clash);
    // The pair results are const and the factory wants writable doubles, so the contact segments
    // are copied.
    std::vector<double> points = pairs[0].contactSegments;
    double* coords[1] = {points.data()};
    int values[1] = {3}, counts[1] = {int(points.size())}, set[1] = {int(points.size() / 3)},
        m[1] = {-1};
    int* ppp[1] = {set};
    NUVISpecObject_var f = NUVISiInterferenceFactory_var(result.get())
                               ->CreateInterferenceFromProducts(
                                   "", 1, pairs[0].product1, pairs[0].product2, 1, values, coords,
                                   counts, ppp, m, nullptr, nullptr, nullptr, 255, 0, 0, nullptr);
    ASSERT_TRUE(f);
    NUVISiITFClashResult_var(result.get())->AddInterference(f.get());
    NUVISiInterference_var i(f.get());
    // Here the size of the entry is passed in points, through one pointer per entry, unlike the
    // count in doubles given to the factory.
    int* countsOfEntry[1] = {&set[0]};
    ASSERT_EQ(i->InitFromSurfaces(1, 1, nullptr, nullptr, values, coords, countsOfEntry, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, 8),
              S_OK);
    i->SetEntryFlag(0, 1);
    // The number of sub-interferences must agree with the loops found in the drawing below, so the
    // stored data and the picture are checked against the same figure.
    EXPECT_EQ(i->GetNbSubInterferences(), c.loops);
    // The loop goes over addresses of the interface ids because Build tells them apart by address.
    for (const IID* iid : {&IID_NUVI3DGeoVisu, &IID_NUVIZEBGeoVisu}) {
      NUVVar<NUVRep> rep = Build(f.get(), *iid);
      ASSERT_TRUE(rep);
      EXPECT_EQ(ClosedLoops(rep.get()), c.loops);
    }
  }
}

}  // namespace
}  // namespace nuv_itest
