// Section results into a part, saved in every part format and read back: STEP and IGES by
// Open CASCADE, our XML by the exchange layer's reader being unavailable here, by text checks.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <IGESControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <VrmlData_Coordinate.hxx>
#include <VrmlData_Group.hxx>
#include <VrmlData_IndexedFaceSet.hxx>
#include <VrmlData_IndexedLineSet.hxx>
#include <VrmlData_Scene.hxx>
#include <VrmlData_ShapeNode.hxx>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../section_model/section_fixture.h"
#include "NUVMathAxis.h"
#include "NUVPartModeler.h"
#include "NUVSiLaExportToPart.h"

namespace {

using namespace nuv_test;

// A closed square of side s in the plane of the axis, at offset k along its normal, as one
// polyline with the first point repeated; arrays for SetContour.
struct Record {
  double* xyz;
  int* per;
  int count;
};

Record Square(const NUVMathAxis& axis, double s, double k, double cx = 0) {
  double a[12];
  axis.GetValues(a);
  const double uv[5][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
  Record r{new double[15], new int[1]{5}, 15};
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 3; ++c)
      r.xyz[3 * i + c] = a[9 + c] + (uv[i][0] + cx) * a[c] + uv[i][1] * a[3 + c] + k * a[6 + c];
  return r;
}

double WireLength(const TopoDS_Shape& wire) {
  double l = 0;
  for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
    l += GCPnts_AbscissaPoint::Length(c);
  }
  return l;
}

// Lengths of the wires the reader gives; a reader that hands back loose edges has them joined
// end to end first.
std::vector<double> Lengths(const TopoDS_Shape& shape) {
  std::vector<double> out;
  for (TopExp_Explorer w(shape, TopAbs_WIRE); w.More(); w.Next())
    out.push_back(WireLength(w.Current()));
  if (out.empty()) {
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape, wires;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) edges->Append(e.Current());
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, 1e-6, Standard_False, wires);
    for (int i = 1; !wires.IsNull() && i <= wires->Length(); ++i)
      out.push_back(WireLength(wires->Value(i)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

class ExportPartTest : public SectionTest {
 protected:
  // A result of a plane with a square of side 10 on face 0 and one of side 20 on face 1, and
  // one 3D point in the first record.
  NUVISiSectionResult_var MakeResult() {
    plane_ = NewPlane("P");
    std::unique_ptr<NUVMathAxis> axis(plane_->GetPosition());
    const double t = plane_->GetThickness();
    NUVISiSectionResult_var r = NewResult(plane_);
    EXPECT_EQ(r->AllocateContours(2), S_OK);
    Record a = Square(*axis, 10, 0), b = Square(*axis, 20, t);
    double* pt = new double[3]{1, 2, 3};
    EXPECT_EQ(r->SetContour(0, 1, nullptr, a.xyz, a.count, a.per, 1, 200, 10, 10, 0, pt, 1), S_OK);
    EXPECT_EQ(r->SetContour(1, 2, nullptr, b.xyz, b.count, b.per, 1, 0, 0, 255, 0, nullptr, 0),
              S_OK);
    const int modes[2] = {0, 1};
    EXPECT_EQ(plane_->SetInterfMode(modes, 2), S_OK);
    return r;
  }
  std::string Path(const char* name) { return (root_ / name).string(); }
  int OpenDocuments() {
    NUVListPtr<NUVDocument> docs;
    NUVDocumentServices::ListOpenDocuments(docs);
    return docs.Size();
  }
  NUVISiSectionPlane_var plane_;
};

TEST_F(ExportPartTest, SketchesLieOnTheirFacesWithFlattenedSquares) {
  NUVISiSectionResult_var r = MakeResult();
  NUVDocument* part = nullptr;
  ASSERT_EQ(r->ExportToPart(part), S_OK);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::string(part->GetDocId()->GetName().CastToCharPtr()), "SectionResult1.NUVPart");
  NUVPrtPart* p = NUVPartModeler::GetPart(part);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->sets.size(), 1u);
  ASSERT_EQ(p->sets[0].sketches.size(), 2u);
  std::unique_ptr<NUVMathAxis> axis(plane_->GetPosition());
  double a[12];
  axis->GetValues(a);
  const auto& s1 = p->sets[0].sketches[1];
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(s1.origin[c], a[9 + c] + plane_->GetThickness() * a[6 + c], 1e-9);
  // The closed square keeps four distinct corners, closed; corners flatten to the square.
  const auto& poly = p->sets[0].sketches[0].polylines.at(0);
  EXPECT_EQ(poly.closed, 1);
  ASSERT_EQ(poly.xy.size(), 8u);
  EXPECT_NEAR(poly.xy[2], 10, 1e-9);
  EXPECT_NEAR(poly.xy[5], 10, 1e-9);
  EXPECT_EQ(p->sets[0].sketches[0].rgb, (std::array<int, 3>{200, 10, 10}));
  ASSERT_EQ(p->sets[0].points.size(), 1u);
  // The records were not rebuilt: they stay.
  EXPECT_EQ(r->GetNbContours(), 2);
  // A second export is numbered 2.
  NUVDocument* second = nullptr;
  ASSERT_EQ(r->ExportToPart(second), S_OK);
  EXPECT_EQ(std::string(second->GetDocId()->GetName().CastToCharPtr()), "SectionResult2.NUVPart");
  NUVDocumentServices::Remove(second);
  NUVDocumentServices::Remove(part);
}

// The engine's list holds the kind of each cut (1: closed loops), not its face: each record's
// sketch is placed on the face whose plane holds its points.
TEST_F(ExportPartTest, SketchesGoToTheFaceHoldingTheirPointsWhateverTheModeList) {
  plane_ = NewPlane("B");
  std::unique_ptr<NUVMathAxis> axis(plane_->GetPosition());
  double a[12];
  axis->GetValues(a);
  const double t = plane_->GetThickness(), w = plane_->GetWidth();
  // Face 0 (at O), face 1 (at O + tN), face 4 (at O + t/2 N - w/2 V, spanned by U and N).
  struct Face {
    double o[3];  // origin in (U, V, N) coordinates
    int h, v;     // axes spanning the face: 0 U, 1 V, 2 N
  };
  const Face faces[3] = {{{0, 0, 0}, 0, 1}, {{0, 0, t}, 0, 1}, {{0, -w / 2, t / 2}, 0, 2}};
  NUVISiSectionResult_var r = NewResult(plane_);
  ASSERT_EQ(r->AllocateContours(3), S_OK);
  for (int f = 0; f < 3; ++f) {
    const double uv[5][2] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}};
    double* xyz = new double[15];
    for (int i = 0; i < 5; ++i) {
      double local[3] = {faces[f].o[0], faces[f].o[1], faces[f].o[2]};
      local[faces[f].h] += uv[i][0];
      local[faces[f].v] += uv[i][1];
      for (int c = 0; c < 3; ++c)
        xyz[3 * i + c] = a[9 + c] + local[0] * a[c] + local[1] * a[3 + c] + local[2] * a[6 + c];
    }
    ASSERT_EQ(r->SetContour(f, f + 1, nullptr, xyz, 15, new int[1]{5}, 1, 9, 9, 9, 0, nullptr, 0),
              S_OK);
  }
  const int kinds[3] = {1, 1, 1};
  ASSERT_EQ(plane_->SetInterfMode(kinds, 3), S_OK);
  NUVDocument* part = nullptr;
  ASSERT_EQ(r->ExportToPart(part), S_OK);
  NUVPrtPart* p = NUVPartModeler::GetPart(part);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->sets.at(0).sketches.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    const auto& k = p->sets[0].sketches[std::size_t(f)];
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(
          k.origin[c],
          a[9 + c] + faces[f].o[0] * a[c] + faces[f].o[1] * a[3 + c] + faces[f].o[2] * a[6 + c],
          1e-9)
          << "face " << f;
    // The square flattens to itself in its face: corners at 1 and 4.
    const auto& xy = k.polylines.at(0).xy;
    ASSERT_EQ(xy.size(), 8u);
    EXPECT_NEAR(xy[0], 1, 1e-9);
    EXPECT_NEAR(xy[5], 4, 1e-9);
  }
  NUVDocumentServices::Remove(part);
}

TEST_F(ExportPartTest, StepAndIgesReadBackByOpenCascade) {
  NUVISiSectionResult_var r = MakeResult();
  NUVDocument* part = nullptr;
  ASSERT_EQ(r->ExportToPart(part), S_OK);
  const std::string stp = Path("cut.stp"), igs = Path("cut.igs"), xml = Path("cut.NUVPart"),
                    wrl = Path("cut.wrl");
  ASSERT_EQ(NUVDocumentServices::SaveAs(part, stp.c_str(), "stp"), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  ASSERT_EQ(NUVDocumentServices::SaveAs(part, igs.c_str(), "igs"), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  ASSERT_EQ(NUVDocumentServices::SaveAs(part, xml.c_str(), "NUVPart"), S_OK);
  ASSERT_EQ(NUVDocumentServices::SaveAs(part, wrl.c_str(), "wrl"), S_OK);
  for (const std::string& f : {stp, igs}) {
    TopoDS_Shape shape;
    if (f == stp) {
      STEPControl_Reader reader;
      ASSERT_EQ(reader.ReadFile(f.c_str()), IFSelect_RetDone);
      reader.TransferRoots();
      shape = reader.OneShape();
    } else {
      IGESControl_Reader reader;
      ASSERT_EQ(reader.ReadFile(f.c_str()), IFSelect_RetDone);
      reader.TransferRoots();
      shape = reader.OneShape();
    }
    const std::vector<double> l = Lengths(shape);
    ASSERT_EQ(l.size(), 2u) << f;
    EXPECT_NEAR(l[0], 40.0, 1e-4) << f;
    EXPECT_NEAR(l[1], 80.0, 1e-4) << f;
  }
  std::ifstream in(xml);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<NUVPart version=\"1\">"), std::string::npos);
  EXPECT_EQ(text.str(), NUVPartModeler::ToXml(*NUVPartModeler::GetPart(part)));
  std::ifstream vin(wrl);
  std::string first;
  std::getline(vin, first);
  EXPECT_EQ(first.rfind("#VRML V2.0", 0), 0u) << first;
  NUVDocumentServices::Remove(part);
}

// The polylines of every line set of a VRML scene, read by Open CASCADE's VRML 2.0 parser (not
// the writer's code), groups followed down.
void CollectLineSets(const Handle(VrmlData_Node) & node,
                     std::vector<std::vector<gp_XYZ>>& polylines, int& faceSets) {
  if (Handle(VrmlData_Group) group = Handle(VrmlData_Group)::DownCast(node); !group.IsNull()) {
    for (VrmlData_Group::Iterator it = group->NodeIterator(); it.More(); it.Next())
      CollectLineSets(it.Value(), polylines, faceSets);
    return;
  }
  Handle(VrmlData_ShapeNode) shape = Handle(VrmlData_ShapeNode)::DownCast(node);
  if (shape.IsNull()) return;
  if (!Handle(VrmlData_IndexedFaceSet)::DownCast(shape->Geometry()).IsNull()) ++faceSets;
  Handle(VrmlData_IndexedLineSet) lines =
      Handle(VrmlData_IndexedLineSet)::DownCast(shape->Geometry());
  if (lines.IsNull() || lines->Coordinates().IsNull()) return;
  const Handle(VrmlData_Coordinate)& coords = lines->Coordinates();
  const Standard_Integer** unused = nullptr;
  const std::size_t count = lines->Polygons(unused);
  for (std::size_t i = 0; i < count; ++i) {
    const Standard_Integer* indices = nullptr;
    const int n = lines->Polygon(Standard_Integer(i), indices);
    std::vector<gp_XYZ> polyline;
    for (int k = 0; k < n; ++k) {
      ASSERT_GE(indices[k], 0);
      ASSERT_LT(std::size_t(indices[k]), coords->Length());
      polyline.push_back(coords->Values()[indices[k]]);
    }
    polylines.push_back(std::move(polyline));
  }
}

// The VRML file of the section's part read back: as many line pieces as the squares have sides,
// every corner of both squares and nothing else, the squares' box, and no faces.
TEST_F(ExportPartTest, VrmlReadBackByOpenCascadesVrmlParser) {
  NUVISiSectionResult_var r = MakeResult();
  NUVDocument* part = nullptr;
  ASSERT_EQ(r->ExportToPart(part), S_OK);
  const std::string wrl = Path("cut.wrl");
  ASSERT_EQ(NUVDocumentServices::SaveAs(part, wrl.c_str(), "wrl"), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  NUVDocumentServices::Remove(part);

  std::ifstream in(wrl);
  VrmlData_Scene scene;
  scene << in;
  ASSERT_EQ(scene.Status(), VrmlData_StatusOK);
  std::vector<std::vector<gp_XYZ>> polylines;
  int faceSets = 0;
  for (VrmlData_Scene::Iterator it = scene.GetIterator(); it.More(); it.Next())
    CollectLineSets(it.Value(), polylines, faceSets);
  EXPECT_EQ(faceSets, 0);

  // The reference: the corners of the two squares the records hold.
  std::unique_ptr<NUVMathAxis> axis(plane_->GetPosition());
  const Record a = Square(*axis, 10, 0), b = Square(*axis, 20, plane_->GetThickness());
  std::vector<gp_XYZ> corners;
  gp_XYZ low(1e300, 1e300, 1e300), high(-1e300, -1e300, -1e300);
  for (const Record& rec : {a, b})
    for (int i = 0; i < 4; ++i) {
      const gp_XYZ p(rec.xyz[3 * i], rec.xyz[3 * i + 1], rec.xyz[3 * i + 2]);
      corners.push_back(p);
      low.SetCoord(std::min(low.X(), p.X()), std::min(low.Y(), p.Y()), std::min(low.Z(), p.Z()));
      high.SetCoord(std::max(high.X(), p.X()), std::max(high.Y(), p.Y()),
                    std::max(high.Z(), p.Z()));
    }
  for (const Record& rec : {a, b}) delete[] rec.xyz, delete[] rec.per;

  // Each piece runs along one side of a square: its points are on that side, its ends corners.
  auto isCorner = [&](const gp_XYZ& p) {
    return std::any_of(corners.begin(), corners.end(),
                       [&](const gp_XYZ& c) { return (c - p).Modulus() < 1e-4; });
  };
  double length = 0.0;
  std::size_t points = 0;
  gp_XYZ gotLow(1e300, 1e300, 1e300), gotHigh(-1e300, -1e300, -1e300);
  std::vector<gp_XYZ> ends;
  for (const auto& pl : polylines) {
    ASSERT_GE(pl.size(), 2u);
    points += pl.size();
    EXPECT_TRUE(isCorner(pl.front()) && isCorner(pl.back()));
    ends.push_back(pl.front());
    ends.push_back(pl.back());
    for (std::size_t k = 0; k < pl.size(); ++k) {
      const gp_XYZ& p = pl[k];
      gotLow.SetCoord(std::min(gotLow.X(), p.X()), std::min(gotLow.Y(), p.Y()),
                      std::min(gotLow.Z(), p.Z()));
      gotHigh.SetCoord(std::max(gotHigh.X(), p.X()), std::max(gotHigh.Y(), p.Y()),
                       std::max(gotHigh.Z(), p.Z()));
      if (k) length += (p - pl[k - 1]).Modulus();
    }
  }
  EXPECT_EQ(polylines.size(), 8u) << "one piece a side of the two squares";
  EXPECT_GE(points, 16u);
  EXPECT_NEAR(length, 4 * 10.0 + 4 * 20.0, 1e-3);
  for (const gp_XYZ& c : corners)
    EXPECT_EQ(std::count_if(ends.begin(), ends.end(),
                            [&](const gp_XYZ& e) { return (e - c).Modulus() < 1e-4; }),
              2)
        << "every corner ends two sides";
  EXPECT_LT((gotLow - low).Modulus(), 1e-4);
  EXPECT_LT((gotHigh - high).Modulus(), 1e-4);
}

// Failures leave nothing: no document open, no file, no temporary file.
TEST_F(ExportPartTest, FailuresLeaveNothingBehind) {
  const int before = OpenDocuments();
  NUVISiSectionResult_var empty = NewResult(NewPlane("E"));
  NUVDocument* doc = nullptr;
  EXPECT_EQ(empty->ExportToPart(doc), E_FAIL);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(OpenDocuments(), before);

  NUVISiSectionResult_var r = MakeResult();
  ASSERT_EQ(r->ExportToPart(doc), S_OK);
  struct Case {
    std::string path;
    const char* type;
  };
  const std::vector<Case> cases{
      {Path("none/dir/x.stp"), "stp"},     {Path("none/x.igs"), "igs"},
      {Path("none/x.NUVPart"), "NUVPart"}, {Path("x.dwg"), "dwg"},
      {Path("x.model"), "model"},          {Path("x.NUVDrawing"), "NUVDrawing"}};
  for (const Case& c : cases) {
    EXPECT_EQ(NUVDocumentServices::SaveAs(doc, c.path.c_str(), c.type), E_FAIL) << c.type;
    const std::string why = NUVDocumentServices::GetLastError().str();
    EXPECT_NE(why.find(c.path), std::string::npos) << why;
    if (std::string(c.type) == "dwg" || std::string(c.type) == "model") {
      EXPECT_NE(why.find("nothing was written"), std::string::npos) << why;
    }
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
  }
  for (const auto& e : std::filesystem::directory_iterator(root_))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  NUVDocumentServices::Remove(doc);
  EXPECT_EQ(OpenDocuments(), before);
}

TEST(RemoveConsecutiveDuplicates, KeepsPointsFartherThanTheTolerance) {
  const double pts[] = {0, 0, 0, 0, 0, 0.0005, 0, 0, 0.002};
  EXPECT_EQ(RemoveConsecutiveDuplicates(pts, 3), (std::vector<double>{0, 0, 0, 0, 0, 0.002}));
  EXPECT_TRUE(RemoveConsecutiveDuplicates(pts, 1).empty());
  EXPECT_TRUE(RemoveConsecutiveDuplicates(nullptr, 3).empty());
}

}  // namespace
