// One fill for the result's 3D representation and its section window's: the same loops give the
// same filled face, identical to one made afresh; new loops give a new one.
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUVIVisu.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaSectionVisuServices_Internal.h"
#include "NUVVisManager.h"
#include "visu_fixture.h"

namespace nuv_visu_test {
namespace {

using nuv::tess::Point2;

// Exact area of what the triangles cover (each counted with its orientation).
double Area(const NUV3DFaceGP* face) {
  // Half the z of the cross product of two edges, so a triangle turning clockwise subtracts:
  // (0,0), (1,0), (0,1) gives 0.5 and the reverse order gives -0.5. Only x and y enter, so the
  // result is a true area only for a face lying flat in its own frame.
  double a = 0;
  for (const auto& t : face->GetTriangleVertices()) {
    const NUVMathPoint p = face->GetVertex(t[0]), q = face->GetVertex(t[1]),
                       s = face->GetVertex(t[2]);
    a += 0.5 * ((q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x));
  }
  return a;
}

// The pointers are borrowed from the representation and stay good only as long as something else
// keeps it alive.
std::vector<NUV3DPlanarFaceGP*> Faces(NUVRep* rep) {
  std::vector<NUV3DPlanarFaceGP*> out;
  NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
    if (auto* face = dynamic_cast<NUV3DPlanarFaceGP*>(item.primitive)) out.push_back(face);
  });
  return out;
}

// Null stands for no face as well as for several, so a null check in a test also checks that there
// is exactly one.
NUV3DPlanarFaceGP* OnlyFace(NUVRep* rep) {
  const std::vector<NUV3DPlanarFaceGP*> f = Faces(rep);
  return f.size() == 1 ? f[0] : nullptr;
}

// A square of side a with a square hole of side b in its middle, as rings of the fill.
void Ring(double a, double b, std::vector<Point2>& points, std::vector<int>& sizes) {
  // The outer ring runs counter-clockwise and the hole clockwise. For a = 40 and b = 20 the hole
  // spans 10 to 30 in both directions.
  points = {{0, 0}, {a, 0}, {a, a}, {0, a}};
  const double lo = (a - b) / 2, hi = (a + b) / 2;
  for (Point2 p : {Point2{lo, lo}, Point2{lo, hi}, Point2{hi, hi}, Point2{hi, lo}})
    points.push_back(p);
  // Both rings sit one after the other in the same point list, and the sizes tell where each ends.
  // A ring does not repeat its first point, hence 4 and not 5.
  sizes = {4, 4};
}

// Holds values and no pointer to the face, so it can still be compared once the face has been
// released. Equality is exact and depends on order: the same shape with its vertices or triangles
// listed differently counts as different.
struct FaceCopy {
  std::vector<NUVMathPoint> vertices;
  std::vector<std::array<int, 3>> triangles;
  explicit FaceCopy(const NUV3DFaceGP* f) : triangles(f->GetTriangleVertices()) {
    for (int i = 0; i < f->GetNbVertices(); ++i) vertices.push_back(f->GetVertex(i));
  }
  bool operator==(const FaceCopy& o) const {
    // The sizes must agree before the loop, which indexes both vertex lists with the same i.
    if (vertices.size() != o.vertices.size() || triangles != o.triangles) return false;
    for (std::size_t i = 0; i < vertices.size(); ++i)
      if (vertices[i].x != o.vertices[i].x || vertices[i].y != o.vertices[i].y ||
          vertices[i].z != o.vertices[i].z)
        return false;
    return true;
  }
};

TEST(SharedFill, TheSameRingsGiveTheFaceOnShowAndAFreshFillIsTheSame) {
  std::vector<Point2> a, b;
  std::vector<int> as, bs;
  Ring(40, 20, a, as);
  Ring(30, 10, b, bs);
  std::string why;
  auto fill = [&](const std::vector<Point2>& p, const std::vector<int>& n, int red) {
    return NUVVar<NUVRep>::Adopt(nuv_orv_visu::FillRep(p, n, red, 0, 0, why));
  };
  // This reference stays held through the next two comparisons. Sharing is expected with a face
  // still in use, and a live object's address cannot be taken by a new one, so differing addresses
  // do mean differing objects.
  NUVVar<NUVRep> first = fill(a, as, 200);
  ASSERT_TRUE(first) << why;
  EXPECT_EQ(fill(a, as, 200).get(), first.get()) << "the same rings share the face on show";
  EXPECT_NE(fill(a, as, 100).get(), first.get()) << "another colour is another face";
  ASSERT_NE(OnlyFace(first.get()), nullptr);
  // Copied before the release below, as the original face may no longer exist when the comparison
  // is made.
  const FaceCopy shown(OnlyFace(first.get()));
  EXPECT_DOUBLE_EQ(Area(OnlyFace(first.get())), 40 * 40 - 20 * 20);
  first = nullptr;  // no longer on show: the next fill drops it
  NUVVar<NUVRep> other = fill(b, bs, 200);
  ASSERT_TRUE(other && OnlyFace(other.get()));
  EXPECT_DOUBLE_EQ(Area(OnlyFace(other.get())), 30 * 30 - 10 * 10);
  // Contents are compared here and not addresses, since a new face could happen to be allocated
  // where the old one was.
  NUVVar<NUVRep> fresh = fill(a, as, 200);
  ASSERT_TRUE(fresh && OnlyFace(fresh.get()));
  EXPECT_TRUE(FaceCopy(OnlyFace(fresh.get())) == shown)
      << "a shared face is the one a fresh fill makes: same vertices, same triangles";
}

// The chains of a record as the result's own chaining gives them, call after call.
std::vector<std::vector<double>> ResultChains(NUVISiSectionResult* r,
                                              const std::vector<double>& xyz,
                                              const std::vector<int>& counts) {
  std::vector<std::vector<double>> out;
  int cursor = 0;
  // At most one call more than there are polylines, so a cursor that runs in circles cannot hang
  // the test.
  for (int calls = 0; calls <= int(counts.size()); ++calls) {
    // Preset to -1 so that a call which leaves them unset ends the loop.
    int n = -1, next = -1, total = 0;
    double* pts = nullptr;
    r->ChainPolylineArrays(int(counts.size()), counts.data(), cursor, xyz.data(),
                           calls == 0 ? 1 : 0, n, pts, next, total);
    // Frees the array of each call, also when the loop is left by a break.
    std::unique_ptr<double[]> owned(pts);
    if (n < 0 || next < 0) break;
    // Stored before the end is tested, because the last chain can arrive together with next = 0.
    if (n > 0 && pts) out.emplace_back(pts, pts + 3 * n);
    // Zero marks the end; an unchanged cursor means no progress and would return the same chain
    // again.
    if (next == 0 || next == cursor) break;
    cursor = next;
  }
  return out;
}

// The two lists run in parallel: closed[i] belongs to chains[i].
struct Chained {
  std::vector<std::vector<double>> chains;
  std::vector<bool> closed;
};

Chained ChainedByBuilder(NUVISiSectionResult* r, const std::vector<double>& xyz,
                         const std::vector<int>& counts) {
  Chained out;
  nuv_orv_visu::ChainArrays(r, xyz.data(), counts.data(), int(counts.size()), 1, 2, 3,
                            [&](const nuv_orv_visu::Chain& c) {
                              out.chains.emplace_back(c.points, c.points + 3 * c.nbPoints);
                              out.closed.push_back(c.closed);
                            });
  return out;
}

TEST_F(VisuTest, SharedChainingIsTheResultsOwnAndFollowsThePolylines) {
  NUVISiSectionResult_var r = NewResult();
  ASSERT_TRUE(r);
  // Two loops in pieces (the second reversed), and an open piece.
  const std::vector<double> loop = Square(0, 0, 10), other = Square(30, 0, 5, 0, true);
  std::vector<double> xyz;
  std::vector<int> counts;
  // Both indices are inclusive, which is why the end is moved on by three more values: piece(loop,
  // 2, 4) copies three points, or nine doubles, and records a count of 3.
  auto piece = [&](const std::vector<double>& from, int first, int last) {
    xyz.insert(xyz.end(), from.begin() + 3 * first, from.begin() + 3 * last + 3);
    counts.push_back(last - first + 1);
  };
  // The other loop lies between the two halves of the first, so joining them takes a search past
  // the neighbouring polyline. The counts become 3, 5, 3 and, with the open segment, 2.
  piece(loop, 2, 4), piece(other, 0, 4), piece(loop, 0, 2);
  xyz.insert(xyz.end(), {50, 50, 0, 60, 50, 0});
  counts.push_back(2);

  const auto expected = ResultChains(r.get(), xyz, counts);
  ASSERT_EQ(expected.size(), 3u);
  const Chained first = ChainedByBuilder(r.get(), xyz, counts);
  EXPECT_EQ(first.chains, expected);
  EXPECT_EQ(first.closed, (std::vector<bool>{true, true, false}));
  const Chained second = ChainedByBuilder(r.get(), xyz, counts);
  EXPECT_EQ(second.chains, expected) << "the second representation reads the same chains";

  // The same arrays moved in place (as a drag step does): chained afresh, never the old chains.
  for (std::size_t i = 2; i < xyz.size(); i += 3) xyz[i] += 0.5;
  const auto moved = ResultChains(r.get(), xyz, counts);
  const Chained third = ChainedByBuilder(r.get(), xyz, counts);
  EXPECT_EQ(third.chains, moved);
  EXPECT_NE(third.chains, expected);
  // One polyline fewer over the same coordinates: its own chains.
  counts.pop_back();
  const auto fewer = ResultChains(r.get(), xyz, counts);
  ASSERT_EQ(fewer.size(), 2u);
  EXPECT_EQ(ChainedByBuilder(r.get(), xyz, counts).chains, fewer);
}

TEST_F(VisuTest, AChainInAPlanesFrameIsMadeOnceAFrame) {
  NUVISiSectionResult_var r = NewResult();
  ASSERT_TRUE(r);
  const std::vector<double> xyz = Square(1, 2, 10, 3);
  const std::vector<int> counts{5};
  // The axis is not a coordinate axis, so each framed coordinate mixes x, y and z, and a skipped
  // or swapped term shows.
  NUV4x4Matrix turned = NUV4x4Matrix::Rotation(0.3, NUVMathVector(1, 1, 2), NUVMathPoint(4, 0, 1));
  turned.SetTranslation(NUVMathVector(-1, 5, 0.25));
  int calls = 0;
  for (int pass = 0; pass < 2; ++pass)
    nuv_orv_visu::ChainArrays(
        r.get(), xyz.data(), counts.data(), 1, 0, 0, 0, [&](const nuv_orv_visu::Chain& c) {
          ++calls;
          ASSERT_EQ(c.nbPoints, 5);
          // Both references are read after further InFrame calls, so framing a chain in another
          // frame must leave the earlier result in place.
          const nuv_orv_visu::FramedChain& plain = nuv_orv_visu::InFrame(c, NUV4x4Matrix());
          const nuv_orv_visu::FramedChain& moved = nuv_orv_visu::InFrame(c, turned);
          EXPECT_NE(&plain, &moved) << "another frame is framed on its own";
          EXPECT_EQ(&nuv_orv_visu::InFrame(c, turned), &moved) << "the same frame is shared";
          // The ring leaves out the repeated closing point, while the outline keeps all five
          // points with three floats each.
          ASSERT_EQ(moved.ring.size(), 4u);
          ASSERT_EQ(moved.outline.size(), 15u);
          for (int i = 0; i < 5; ++i) {
            const NUVMathPoint q =
                turned.Apply(NUVMathPoint(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]));
            if (i < 4) {
              EXPECT_EQ(moved.ring[std::size_t(i)].x, q.x);
              EXPECT_EQ(moved.ring[std::size_t(i)].y, q.y);
            }
            EXPECT_EQ(moved.outline[std::size_t(3 * i + 2)], float(q.z));
            EXPECT_EQ(plain.outline[std::size_t(3 * i)], float(xyz[3 * i]));
          }
          EXPECT_DOUBLE_EQ(plain.zlo, 3);
          EXPECT_DOUBLE_EQ(plain.zhi, 3);
          // The square spans 1 to 11 in x and 2 to 12 in y: the extent equals the largest
          // coordinate, 12, and not the side, 10.
          EXPECT_DOUBLE_EQ(plain.extent, 12);
        });
  // Guards the checks inside the callback, which would pass unnoticed if it were not called.
  EXPECT_EQ(calls, 2);
}

class SharedResultFill : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    NewPlacedPlane(plane_, result_);
    ASSERT_TRUE(result_);
    // These three plane settings turn the fill on for the 3D representation, and the result's own
    // fill mode does so for the section window. Both are needed for the two to have faces to
    // compare.
    plane_->SetSectionStyle(1);
    plane_->SetVolumeCutMode(0);
    plane_->Set3DCutMode(1);
    result_->SetFillMode(1);
  }
  // Two products: a square of side a with a hole of side a / 2, and a square of side c.
  void Cut(double a, double c) {
    std::vector<Record> records(2);
    // With a = 40 the hole runs from 10 to 30 and the second product starts at x = 80, well clear
    // of the first.
    records[0].polylines = {Square(0, 0, a), Square(a / 4, a / 4, a / 2, 0, true)};
    records[1].polylines = {Square(2 * a, 0, c)};
    records[0].red = 200, records[1].green = 200;
    SetRecords(result_, records);
  }
  std::vector<NUV3DPlanarFaceGP*> Rebuilt(const IID& iid) {
    NUVIVisu* visu = NUVQueryVisu(result_.get(), iid);
    // An empty list makes the caller's size check fail instead of dereferencing null.
    if (!visu) return {};
    NUVRep* rep = visu->RebuildRep();
    visu->Release();
    return Faces(rep);
  }
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

TEST_F(SharedResultFill, The3DViewAndTheSectionWindowShowOneFillThatFollowsTheCut) {
  // Both passes use the same result object, so the second one also shows that faces of the earlier
  // cut are not shown again.
  for (const auto& [a, c] : {std::pair{40.0, 10.0}, std::pair{24.0, 16.0}}) {
    SCOPED_TRACE(a);
    Cut(a, c);
    const std::vector<NUV3DPlanarFaceGP*> in3D = Rebuilt(IID_NUVI3DGeoVisu);
    const std::vector<NUV3DPlanarFaceGP*> inWindow = Rebuilt(IID_NUVIZEBGeoVisu);
    ASSERT_EQ(in3D.size(), 2u);
    // Compared as sets of addresses: the faces must be the same objects, in whatever order each
    // representation holds them.
    EXPECT_EQ(std::set(in3D.begin(), in3D.end()), std::set(inWindow.begin(), inWindow.end()))
        << "the window's representation shows the faces the 3D one made";
    std::multiset<double> areas;
    for (const NUV3DPlanarFaceGP* f : inWindow) areas.insert(Area(f));
    // For a = 40 and c = 10 the areas are 1200 and 100, for a = 24 and c = 16 they are 432 and
    // 256. These are whole numbers that a double holds exactly, hence no tolerance.
    EXPECT_EQ(areas, (std::multiset<double>{a * a - a * a / 4, c * c}));
  }
}

}  // namespace
}  // namespace nuv_visu_test
