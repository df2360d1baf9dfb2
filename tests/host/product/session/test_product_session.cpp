// Products loaded from real files: structure, shared parts, representation paths, placements,
// and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NUV3DBagRep.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIMovable.h"
#include "NUVIProduct.h"
#include "NUVIProductInSession.h"
#include "NUVIPrtPart.h"
#include "NUVProductLoader.h"
#include "NUVProductPaths.h"
#include "NUVProductSession.h"
#include "NUVRepGeometry.h"
#include "NUVRepPath.h"
#include "NUVSiMuSpecServices.h"

namespace {

const std::string kSample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";
const std::string kImportData = std::string(NUV_SOURCE_DIR) + "/tests/host/product/import/data/";

// Ties a document to a scope: it is removed in the destructor, so a test that leaves early through
// an ASSERT still cleans up.
struct Doc {
  NUVDocument* doc = NUVDocument::Create("NUVProduct", "session_test");
  ~Doc() { NUVDocumentServices::Remove(doc); }
  // A document without a product container counts as 0, so a check that nothing was added holds
  // whether the container is missing or empty.
  int Products() {
    NUVIContainer_var c = NUVSiMuFindContainers(doc, "", "NUVProductCont", 0);
    return c ? c->GetMemberCount() : 0;
  }
};

// Searches by instance name, since the two PocketBlock leaves share a part and differ only there.
// Returns null when no leaf matches.
NUVIProductInSession_var Leaf(const NUVProductLoadResult& r, const char* name) {
  for (const auto& p : r.leaves) {
    NUVIProductInSession_var s(p.get());
    if (s && s->GetInstanceName() == name) return s;
  }
  return nullptr;
}

// World box of everything below a product's path, from the faces' model positions.
void WorldBox(const NUVRepPath& path, NUVMathPoint& lo, NUVMathPoint& hi) {
  std::vector<NUVPlacedSurface> surfaces;
  NUVCollectPlacedGeometry(path.GetLeafRep(), path.GetPlacement(), surfaces);
  // The box starts inside out so that the first point sets both corners. If the path leads to no
  // geometry, lo stays above hi.
  lo = NUVMathPoint(1e300, 1e300, 1e300);
  hi = NUVMathPoint(-1e300, -1e300, -1e300);
  for (const auto& s : surfaces) {
    const NUVRepTriangles t = NUVExtractTriangles(*s.rep);
    // Positions are a flat list with x, y and z in turn, hence the step of three.
    for (std::size_t i = 0; i < t.positions.size(); i += 3) {
      const NUVMathPoint p =
          s.toWorld.Apply(NUVMathPoint(t.positions[i], t.positions[i + 1], t.positions[i + 2]));
      lo = NUVMathPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = NUVMathPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
  }
}

TEST(ProductSession, SampleAssemblyBecomesProductsWithSharedParts) {
  Doc d;
  const NUVProductLoadResult r = NUVLoadProducts(d.doc, kSample);
  ASSERT_EQ(r.status, S_OK) << r.message;
  EXPECT_EQ(r.roots.Size(), 1);
  EXPECT_EQ(r.leaves.Size(), 5);
  EXPECT_EQ(r.parts, 4u);
  // The root product plus five instances; the four parts are counted separately.
  EXPECT_EQ(d.Products(), 6);

  auto a = Leaf(r, "PocketBlock.1"), b = Leaf(r, "PocketBlock.2");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  NUVBaseUnknown_var pa, pb;
  ASSERT_EQ(a->GetShapeOfProduct(pa), S_OK);
  ASSERT_EQ(b->GetShapeOfProduct(pb), S_OK);
  EXPECT_TRUE(NUVIsSameObject(pa.get(), pb.get()));
  NUVIPrtPart_var part(pa.get());
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetPartName(), "PocketBlock");
  EXPECT_GE(part->GetBodyCount(), 1);
  EXPECT_NE(part->GetPartRep(), nullptr);
  // Meshed once: both instances hold the same representation below their own bags.
  auto* bagA = dynamic_cast<NUV3DBagRep*>(a->GetProductRep());
  auto* bagB = dynamic_cast<NUV3DBagRep*>(b->GetProductRep());
  ASSERT_TRUE(bagA && bagB);
  // Each instance needs a bag of its own to carry its placement and colour. Only the child below
  // the bag is shared, so a change to one bag leaves the other instance alone.
  EXPECT_NE(bagA, bagB);
  EXPECT_EQ(bagA->GetChild(0), part->GetPartRep());
  EXPECT_EQ(bagB->GetChild(0), part->GetPartRep());

  // The bushing's bore has a colour of its own in the file.
  NUVBaseUnknown_var bushing;
  ASSERT_EQ(Leaf(r, "FlangedBushing.1")->GetShapeOfProduct(bushing), S_OK);
  NUVRawCollint red, green, blue;
  ASSERT_EQ(NUVIPrtPart_var(bushing.get())->GetColorsOnFaces(0, red, green, blue), S_OK);
  EXPECT_GT(red.Size(), 0);
  // The part has no body 99, and asking for it must fail rather than return colours.
  EXPECT_EQ(NUVIPrtPart_var(bushing.get())->GetColorsOnFaces(99, red, green, blue), E_FAIL);
  // An instance colour is its bag's own colour.
  EXPECT_TRUE(bagA->GetFlags() & NUVRep::kColorSetFlag);
}

TEST(ProductSession, PathsAndPlacementsPutEveryInstanceWhereTheFileDoes) {
  Doc d;
  const NUVProductLoadResult r = NUVLoadProducts(d.doc, kSample);
  ASSERT_EQ(r.status, S_OK) << r.message;
  auto b = Leaf(r, "PocketBlock.2");
  int a = 0, made = 0;
  // The caller owns the returned path, so it goes straight into a unique_ptr.
  std::unique_ptr<NUVRepPath> path(GetRepPathFromSpecObject(b.get(), a, made));
  ASSERT_TRUE(path);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(path->GetRep(1), b->GetProductRep());
  NUVBaseUnknown_var part;
  ASSERT_EQ(b->GetShapeOfProduct(part), S_OK);
  EXPECT_EQ(path->GetLeafRep(), NUVIPrtPart_var(part.get())->GetPartRep());
  // Every representation above the part stands for its product.
  std::unique_ptr<NUVPathElement> products(GetPathElemFromPathRep(*path));
  // Two products lead to the part: the root and PocketBlock.2 itself. The part's own
  // representation adds no element.
  ASSERT_EQ(products->GetSize(), 2);
  EXPECT_TRUE(NUVIsSameObject(products->GetLeafElement(), b.get()));
  // PocketBlock.2 is PocketBlock.1 turned half a turn about z at x = -120 instead of 120.
  auto first = Leaf(r, "PocketBlock.1");
  std::unique_ptr<NUVRepPath> path1(GetRepPathFromSpecObject(first.get(), a, made));
  NUVMathPoint lo1, hi1, lo2, hi2;
  WorldBox(*path1, lo1, hi1);
  WorldBox(*path, lo2, hi2);
  // A point at local x lands at x + 120 in the first block and at -x - 120 in the second, so the
  // boxes mirror each other in x: local 20 gives 140 and -140. A turn about z leaves z alone.
  EXPECT_NEAR(lo2.x, -hi1.x, 1e-9);
  EXPECT_NEAR(hi2.x, -lo1.x, 1e-9);
  EXPECT_NEAR(lo2.z, lo1.z, 1e-9);
  // The root is not moved, so the instance's own position is already its world position.
  EXPECT_TRUE(NUVSiMuGetAbsoluteFatherMatrix(b.get()).IsIdentity());

  NUVIMovable_var move(b.get());
  ASSERT_TRUE(move);
  NUVMathTransformation t;
  ASSERT_EQ(move->GetPosition(t), S_OK);
  EXPECT_NEAR(t.GetVector().x, -120.0, 1e-12);
  // Moving the instance 10 mm up moves its geometry, and only its own.
  ASSERT_EQ(move->SetPosition(NUVMathTransformation(NUVMathVector(0, 0, 10)) * t), S_OK);
  NUVMathPoint lo3, hi3;
  // The path was made before the move and is not rebuilt, so it has to deliver the new placement.
  WorldBox(*path, lo3, hi3);
  EXPECT_NEAR(lo3.z, lo2.z + 10.0, 1e-9);
  // lo2 and hi2 now receive the first block's box; the second block's earlier box is no longer
  // available after this.
  WorldBox(*path1, lo2, hi2);
  EXPECT_NEAR(lo2.z, lo1.z, 1e-9);
  NUVMathTransformation rel;
  move->GetPositionRelativeTo(rel, NUVIMovable_var(first.get()).get());
  EXPECT_NEAR(rel.GetVector().z, 10.0, 1e-9);
  // Seen from the first block, the second's origin has its coordinates along the first's axes
  // (the first's inverse applied after the second's own placement).
  NUVMathTransformation t1, t2;
  ASSERT_EQ(NUVIMovable_var(first.get())->GetPosition(t1), S_OK);
  ASSERT_EQ(move->GetPosition(t2), S_OK);
  // Applying each placement to the default axis system gives that block's origin and directions in
  // the world. With the blocks at x = 120 and -120 and the second lifted by 10, the gap is (-240,
  // 0, 10), and projecting it on the first block's axes must give the same vector as rel.
  const NUVMathAxis a1 = t1 * NUVMathAxis(), a2 = t2 * NUVMathAxis();
  const NUVMathVector gap = a2.GetOrigin() - a1.GetOrigin();
  EXPECT_NEAR(rel.GetVector().x, gap.Dot(a1.GetFirstDirection()), 1e-9);
  EXPECT_NEAR(rel.GetVector().y, gap.Dot(a1.GetSecondDirection()), 1e-9);
  EXPECT_NEAR(rel.GetVector().z, gap.Dot(a1.GetThirdDirection()), 1e-9);
  // Placed back from the first block's view, the block is where it was.
  ASSERT_EQ(move->SetPositionRelativeTo(rel, NUVIMovable_var(first.get()).get()), S_OK);
  NUVMathTransformation again;
  ASSERT_EQ(move->GetPosition(again), S_OK);
  // Compared with t2, the position after the lift, not the one read from the file.
  EXPECT_TRUE(again.IsEqual(t2, 1e-9));
  // Twelve zero coefficients flatten everything to a point. Such a placement has no inverse, so it
  // must be rejected.
  const double singular[12] = {0};
  EXPECT_EQ(move->SetPosition(NUVMathTransformation(singular)), E_FAIL);
}

TEST(ProductSession, MeshDeflectionComesFromTheSettingUnlessGiven) {
  const std::string dir = testing::TempDir() + "nuv_session_settings";
  std::filesystem::create_directories(dir);
  // The variable applies to the whole process, so it is removed again at the end; otherwise later
  // tests would read these settings too.
  setenv("NUV_SETTINGS_DIR", dir.c_str(), 1);
  auto trianglesWith = [&](const char* settings, double deflection) {
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the load begins. Truncating drops what the previous call wrote.
    std::ofstream(dir + "/SectioningRepository.toml", std::ios::trunc) << settings;
    Doc d;
    NUVProductLoadOptions options;
    options.deflection = deflection;
    const NUVProductLoadResult r = NUVLoadProducts(d.doc, kSample, options);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns a
    // count.
    EXPECT_EQ(r.status, S_OK) << r.message;
    return r.triangles;
  };
  const std::size_t relative = trianglesWith("", -1.0);
  const std::size_t coarse = trianglesWith("MeshDeflection = 2.0\n", -1.0);
  // The explicit 0.01 must win over the 2.0 in the file. A negative option, as in the other calls,
  // leaves the choice to the setting.
  const std::size_t fine = trianglesWith("MeshDeflection = 2.0\n", 0.01);
  EXPECT_LT(coarse, relative);
  EXPECT_GT(fine, relative);
  EXPECT_EQ(trianglesWith("MeshDeflection = -3\n", -1.0), relative);  // nonsense reads as 0
  unsetenv("NUV_SETTINGS_DIR");
}

TEST(ProductSession, RelativeAndAngularDeflectionComeFromTheSettings) {
  const std::string dir = testing::TempDir() + "nuv_session_settings_relative";
  std::filesystem::create_directories(dir);
  setenv("NUV_SETTINGS_DIR", dir.c_str(), 1);
  auto trianglesWith = [&](const char* settings) {
    std::ofstream(dir + "/SectioningRepository.toml", std::ios::trunc) << settings;
    Doc d;
    const NUVProductLoadResult r = NUVLoadProducts(d.doc, kSample);
    EXPECT_EQ(r.status, S_OK) << r.message;
    return r.triangles;
  };
  const std::size_t standard = trianglesWith("");
  // Larger deflections allow flatter facets and so give fewer triangles. Both settings change
  // together, so these checks do not show which one moved the count.
  EXPECT_LT(trianglesWith("MeshRelativeDeflection = 0.02\nMeshAngularDeflection = 1.2\n"),
            standard);
  EXPECT_GT(trianglesWith("MeshRelativeDeflection = 0.0001\nMeshAngularDeflection = 0.1\n"),
            standard);
  EXPECT_EQ(trianglesWith("MeshRelativeDeflection = 7\nMeshAngularDeflection = -1\n"),
            standard);  // out of range: the defaults
  unsetenv("NUV_SETTINGS_DIR");
}

TEST(ProductSession, BadFilesAddNothing) {
  struct Case {
    std::string path;
    nuv::import::LoadStatus status;
  };
  const std::string garbage = testing::TempDir() + "garbage.stl";
  {
    // The inner block closes the file before any case loads it. The third coordinate is not a
    // number, which is the fault being tested.
    std::ofstream out(garbage, std::ios::binary);
    out << "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 zz\n";
  }
  const Case cases[] = {
      {kImportData + "missing.step", nuv::import::LoadStatus::NotFound},
      {kImportData + "broken.step", nuv::import::LoadStatus::Malformed},
      {kImportData + "truncated_binary.stl", nuv::import::LoadStatus::Malformed},
      {garbage, nuv::import::LoadStatus::Malformed},
      {std::string(NUV_SOURCE_DIR) + "/README.md", nuv::import::LoadStatus::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh document for each case, so a product count of zero speaks for this file alone.
    Doc d;
    const NUVProductLoadResult r = NUVLoadProducts(d.doc, c.path);
    EXPECT_EQ(r.status, E_FAIL);
    EXPECT_EQ(r.loadStatus, c.status);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(r.leaves.Size(), 0);
    EXPECT_EQ(d.Products(), 0);
  }
  std::remove(garbage.c_str());
  // The sample itself loads, so the failure here can come only from the null document.
  const NUVProductLoadResult none = NUVLoadProducts(nullptr, kSample);
  EXPECT_EQ(none.status, E_FAIL);
}

TEST(ProductSession, BrokenAssemblyTreesAreRefusedWhole) {
  Doc d;
  nuv::import::Assembly a;
  // The smallest tree that can go wrong: a top node and one child, with no shapes at all, so any
  // rep index of 0 or more points nowhere.
  a.nodes.resize(2);
  a.root = 0;
  a.nodes[0].name = "top";
  a.nodes[0].children = {1};
  a.nodes[1].name = "child";
  a.nodes[1].parent = 0;
  a.nodes[1].rep = 3;  // no such shape
  EXPECT_EQ(NUVAddProducts(d.doc, a).status, E_FAIL);
  // The first fault is taken back so that only the cycle 0 -> 1 -> 0 can cause the second refusal.
  a.nodes[1].rep = -1;
  a.nodes[1].children = {0};  // a cycle
  EXPECT_EQ(NUVAddProducts(d.doc, a).status, E_FAIL);
  // Counted after both attempts: a refused tree must not leave behind even the nodes that were
  // sound, such as "top".
  EXPECT_EQ(d.Products(), 0);
}

}  // namespace
