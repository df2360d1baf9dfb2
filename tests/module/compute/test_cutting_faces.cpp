// The cutting faces of planes, slices and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NUV3DFaceGP.h"
#include "NUVSiLaSectionPlane_SpecObject.h"
#include "NUVSurfacicRep.h"
#include "compute_fixture.h"

using namespace compute_test;

namespace {

struct Faces {
  int count = 0;
  NUVRepPath** paths = nullptr;
  ~Faces() {
    for (int i = 0; i < count; ++i) delete paths[i];
    delete[] paths;
  }
  const NUV3DFaceGP* Face(int k) const {
    auto* rep = dynamic_cast<NUVSurfacicRep*>(paths[k]->GetLeafRep());
    return rep ? rep->GeomFace(0) : nullptr;
  }
};

Faces Build(World& w, NUVISiSectionPlane* plane) {
  Faces f;
  w.SpecObject(plane)->BuildCuttingFaces(f.count, f.paths);
  return f;
}

TEST(CuttingFaces, PlaneFaceCornersAndLayout) {
  struct Case {
    const char* swap;
    double corners[4][2];
  };
  const Case cases[] = {
      {nullptr, {{-100, -50}, {100, -50}, {-100, 50}, {100, 50}}},
      {"1", {{-50, -100}, {-50, 100}, {50, -100}, {50, 100}}},
      {"01", {{-100, -50}, {100, -50}, {-100, 50}, {100, 50}}},  // only exactly "1" swaps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swap ? c.swap : "unset");
    ScopedEnv env("ZEB_SECTION_SWAP_HEIGHT_WIDTH", c.swap);
    World w;
    NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(7), 200, 100, 10);
    Faces f = Build(w, plane);
    ASSERT_EQ(f.count, 1);
    ASSERT_EQ(f.paths[0]->GetSize(), 2);
    auto* bag = dynamic_cast<NUV3DBagRep*>(f.paths[0]->GetTopRep());
    ASSERT_TRUE(bag && bag->GetMatrix());
    EXPECT_EQ(bag->GetMatrix()->GetTranslation().z, 7.0);
    const NUV3DFaceGP* face = f.Face(0);
    ASSERT_TRUE(face);
    ASSERT_EQ(face->GetNbVertices(), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(face->GetVertex(k).x, c.corners[k][0]);
      EXPECT_EQ(face->GetVertex(k).y, c.corners[k][1]);
      EXPECT_EQ(face->GetVertex(k).z, 0.0);
    }
    const auto& sphere = f.paths[0]->GetLeafRep()->GetDeclaredBoundingElement();
    EXPECT_NEAR(sphere.GetRadius(), 111.8034, 1e-4);
    EXPECT_EQ(sphere.GetCenter().x, 0.0f);
    // Surface display: the kind that marks records of cutting faces.
    EXPECT_EQ(f.paths[0]->GetLeafRep()->GetGraphicAttributeSet().GetType(), 2u);
  }
}

TEST(CuttingFaces, EveryFaceOfSlicesAndBoxesIsCoveredByItsSphere) {
  struct Case {
    int style;
    int faces;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 6}, {4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    World w;
    // A thick box: its side faces are much longer than the plane face's half diagonal suggests.
    NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 20, 10, 300);
    plane->SetSectionStyle(c.style);
    Faces f = Build(w, plane);
    ASSERT_EQ(f.count, c.faces);
    for (int k = 0; k < f.count; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(f.paths[k]->GetTopRep(), f.paths[0]->GetTopRep());  // one bag for all faces
      const NUV3DFaceGP* face = f.Face(k);
      ASSERT_TRUE(face);
      const auto& sphere = f.paths[k]->GetLeafRep()->GetDeclaredBoundingElement();
      ASSERT_FALSE(sphere.IsEmpty());
      for (int v = 0; v < 4; ++v) EXPECT_TRUE(sphere.Contains(face->GetVertex(v), 1e-3));
      double zmin = 1e9, zmax = -1e9;
      for (int v = 0; v < 4; ++v)
        zmin = std::min(zmin, face->GetVertex(v).z), zmax = std::max(zmax, face->GetVertex(v).z);
      if (k == 0) {
        EXPECT_EQ(zmax, 0.0);
      }
      if (k == 1) {
        EXPECT_EQ(zmin, 300.0);  // the second face at z = t, not +-t/2
      }
      if (k >= 2) {
        EXPECT_EQ(zmin, 0.0);
        EXPECT_EQ(zmax, 300.0);
      }
    }
  }
}

TEST(CuttingFaces, AThickBoxCutsAProductNearItsFarSideFace) {
  // The product sits at the far end of a tall box, next to a side face, far from the plane face's
  // sphere: the side face must still cut it.
  World w;
  w.AddMesh("post", Box({9, -1, 250}, {11, 1, 260}));
  NUVISiSectionPlane_var plane = w.MakePlane(3, Horizontal(0), 20, 10, 300);
  w.Build(plane);
  const auto records = Records(*plane->GetSectionResult());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_FALSE(records[0].polylines.empty());
  for (const auto& p : records[0].polylines[0]) EXPECT_NEAR(p.x, 10.0, 1e-9);
}

}  // namespace
