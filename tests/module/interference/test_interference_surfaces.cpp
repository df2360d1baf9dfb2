// Penetration surfaces: packed into the interference lists and rebuilt from them.
#include <algorithm>
#include <cmath>

#include "NUVSiLaInterference.h"
#include "NUVSiLaSurfaceRecord.h"
#include "NUVSiSurfGP.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

using InterferenceSurfaces = InterferenceTest;

// A face with two triangles, one strip and one fan, a radius and a centre.
NUVSiSurfGP* Surface(float shift) {
  const float v[12] = {0, 0, shift, 1, 0, shift, 1, 1, shift, 0, 1, shift};
  const float nrm[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const int tri[6] = {0, 3, 6, 0, 6, 9};
  const int strip[4] = {0, 3, 9, 6}, stripSizes[1] = {4};
  const int fan[3] = {0, 3, 6}, fanSizes[1] = {3};
  auto* face = new NUVIntFaceGP();
  face->SetVertices(v, 12);
  face->SetNormals(nrm, 12);
  face->SetTriangles(tri, 2);
  face->SetStrips(strip, 1, stripSizes);
  face->SetFans(fan, 1, fanSizes);
  auto* s = new NUVSiSurfGP();
  s->SetFace(face);
  face->Release();
  s->SetRadius(0.75f + shift);
  const float c[3] = {0.5f, 0.5f, shift};
  s->SetCenter(c);
  return s;
}

void ExpectSame(const NUVSiSurfGP* a, const NUVSiSurfGP* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const NUVIntFaceGP *fa = a->GetFace(), *fb = b->GetFace();
  ASSERT_TRUE(fa && fb);
  auto same = [](const auto* x, const auto* y, int n) { return std::equal(x, x + n, y); };
  ASSERT_EQ(fa->GetNbVertexValues(), fb->GetNbVertexValues());
  EXPECT_TRUE(same(fa->GetVertices(), fb->GetVertices(), fa->GetNbVertexValues()));
  ASSERT_EQ(fa->GetNbNormalValues(), fb->GetNbNormalValues());
  EXPECT_TRUE(same(fa->GetNormals(), fb->GetNormals(), fa->GetNbNormalValues()));
  ASSERT_EQ(fa->GetNbTriangles(), fb->GetNbTriangles());
  EXPECT_TRUE(same(fa->GetTriangles(), fb->GetTriangles(), 3 * fa->GetNbTriangles()));
  ASSERT_EQ(fa->GetNbStrips(), fb->GetNbStrips());
  EXPECT_TRUE(same(fa->GetStripSizes(), fb->GetStripSizes(), fa->GetNbStrips()));
  EXPECT_TRUE(same(fa->GetStrips(), fb->GetStrips(), 4));
  ASSERT_EQ(fa->GetNbFans(), fb->GetNbFans());
  EXPECT_TRUE(same(fa->GetFans(), fb->GetFans(), 3));
  EXPECT_EQ(a->GetRadius(), b->GetRadius());
  float ca[3], cb[3];
  a->GetCenter(ca), b->GetCenter(cb);
  EXPECT_TRUE(same(ca, cb, 3));
}

TEST_F(InterferenceSurfaces, RecordSizesAndEmptySlots) {
  NUVSiSurfGP* set[2] = {nullptr, Surface(0)};
  const nuv_interf::SurfaceSizes sizes = nuv_interf::ComputeSurfaceSizes(set, 2);
  EXPECT_EQ(sizes.doubles, (std::vector<int64_t>{1, 12 + 12 + 5}));
  // 3 * (2 triangles + 2), strip part 1 + 1 + 4, fan part 1 + 1 + 3.
  EXPECT_EQ(sizes.integers, (std::vector<int64_t>{1, 12 + 6 + 5}));
  std::vector<double> d;
  std::vector<int> i;
  nuv_interf::PackSurface(set[0], d, i);
  EXPECT_EQ(d, (std::vector<double>{1.0}));
  EXPECT_EQ(i, (std::vector<int>{1}));
  nuv_interf::PackSurface(set[1], d, i);
  EXPECT_EQ(int64_t(d.size()), 1 + sizes.doubles[1]);
  EXPECT_EQ(int64_t(i.size()), 1 + sizes.integers[1]);
  set[1]->Release();
}

TEST_F(InterferenceSurfaces, StoredSetsComeBackWhole) {
  NUVISpecObject_var f = MakeSection(3, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {3}, 1);
  NUVISiInterference_var itf = Interf(f);
  // Two entries; set 1 full, set 3 with an empty slot for entry 0.
  NUVSiSurfGP* set1[2] = {Surface(0), Surface(1)};
  NUVSiSurfGP* set3[2] = {nullptr, Surface(2)};
  std::vector<double> pts = {0, 0, 0, 1, 0, 0, 1, 1, 0, 5, 5, 5};
  double* coords[2] = {pts.data(), pts.data() + 9};
  int c0 = 3, c1 = 1;
  int* counts[2] = {&c0, &c1};
  ASSERT_EQ(itf->InitFromSurfaces(4, 2, nullptr, nullptr, nullptr, coords, counts, nullptr, set1,
                                  nullptr, set3, nullptr, nullptr, 8),
            S_OK);
  EXPECT_EQ(itf->GetState(), 8);
  const std::vector<int> nb = Ints(f, Keys::GetKeyINTERFERENCEInterfNbPt());
  // n totals, then n pairs for each set up to the last one given (set 2 as empty records).
  ASSERT_EQ(nb.size(), 2u + 3 * 2 * 2);
  EXPECT_EQ(nb[0], 3);
  EXPECT_EQ(nb[1], 4);
  EXPECT_EQ(nb[2], 12 + 4);  // first double offset P + 4
  EXPECT_EQ(nb[3], 1);       // first integer offset
  const std::vector<int> indices = Ints(f, Keys::GetKeyINTERFERENCEInterfIndice());
  ASSERT_FALSE(indices.empty());
  EXPECT_EQ(indices[0], int(indices.size()) - 1);

  for (int k = 0; k < 2; ++k) {
    NUVSiSurfGP *s1 = nullptr, *s2 = nullptr, *s3 = nullptr, *s4 = nullptr;
    itf->GetSurfaces(&s1, &s2, &s3, &s4, k, 2);
    ExpectSame(s1, set1[k]);
    // Each set is read as itself: set 2 and set 4 were not given, and an empty slot's record
    // rebuilds nothing.
    EXPECT_EQ(s2, nullptr) << k;
    EXPECT_EQ(s4, nullptr) << k;
    if (k == 0) {
      EXPECT_EQ(s3, nullptr);
    } else {
      ExpectSame(s3, set3[1]);
    }
    for (NUVSiSurfGP* s : {s1, s2, s3, s4})
      if (s) s->Release();
  }
  // Out of range entries give nothing.
  NUVSiSurfGP* held = Surface(9);
  NUVSiSurfGP* none = held;
  itf->GetSurfaces(&none, nullptr, nullptr, nullptr, 2, 2);
  EXPECT_EQ(none, nullptr);
  held->Release();
  NUVSiSurfGP* def = nullptr;
  EXPECT_EQ(itf->GetSurfaceSet(def, 1, 2), E_FAIL);
  ExpectSame(def, set1[1]);
  def->Release();
  for (NUVSiSurfGP* s : {set1[0], set1[1], set3[1]}) s->Release();
}

TEST_F(InterferenceSurfaces, OlderDataBuildsSurfacesFromSecondPoints) {
  std::vector<double> second = {0, 0, 0, 2, 0, 0, 0, 3, 0};
  double* seconds[1] = {second.data()};
  int secondCount = 3;
  std::vector<double> c = {0, 0, 0};
  std::vector<int> ppp = {1};
  int zero = 0, counts = 3, pc = 1;
  double* cs[1] = {c.data()};
  int* ps[1] = {ppp.data()};
  NUVISpecObject_var f =
      Factory()->CreateInterference("", 1, nullptr, nullptr, 1, &zero, cs, &counts, ps, &pc,
                                    seconds, &secondCount, nullptr, 0, 0, 0, nullptr);
  ASSERT_TRUE(f);
  NUVISiInterference_var itf = Interf(f);
  EXPECT_EQ(itf->GetState(), 12);
  double* e = nullptr;
  int n = 0;
  itf->GetEntryPoints(e, n, 0);
  EXPECT_EQ(std::vector<double>(e, e + n), second);
  delete[] e;
  // Older data builds the surface from the second points, unless it was stored with surfaces.
  itf->SetVersion(1200);
  itf->SetState(13);
  NUVSiSurfGP* s = nullptr;
  EXPECT_EQ(itf->GetSurfaceSet(s, 0, 1), E_FAIL);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->GetFace(), nullptr);
  EXPECT_EQ(s->GetFace()->GetNbVertexValues(), 9);
  EXPECT_FLOAT_EQ(s->GetRadius(), 0.5f * std::sqrt(4.0f + 9.0f));
  s->Release();
  // Two points are too few for a surface.
  secondCount = 2;
  NUVISpecObject_var g =
      Factory()->CreateInterference("", 1, nullptr, nullptr, 1, &zero, cs, &counts, ps, &pc,
                                    seconds, &secondCount, nullptr, 0, 0, 0, nullptr);
  Interf(g)->SetVersion(1200);
  NUVSiLaInterference* impl = NUVSiLaInterference::From(g);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->BuildSurface(s, 0), E_FAIL);
  EXPECT_EQ(s, nullptr);
}

TEST_F(InterferenceSurfaces, AllDoubleRecordsOfOlderData) {
  // One record: 3 vertex values, no normals, no triangles, one strip of 1, no fan, sphere.
  const std::vector<double> coord = {-1, -1, 0, 16, 16, 3,    1, 2, 3, 0, 0,
                                     1,  1,  1, 0,  0,  0.25, 7, 8, 9, 0};
  NUVISpecObject_var f = MakeSection(1, {0, 0, 0}, {1}, 1);
  SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(), coord);
  SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPt(), {0, 4, 0, 0, 0});
  NUVISiInterference_var itf = Interf(f);
  itf->SetVersion(700);
  NUVSiSurfGP* s = nullptr;
  itf->GetSurfaces(&s, nullptr, nullptr, nullptr, 0, 1);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->GetFace(), nullptr);
  EXPECT_EQ(s->GetFace()->GetNbVertexValues(), 3);
  EXPECT_EQ(s->GetFace()->GetNbStrips(), 1);
  EXPECT_EQ(s->GetFace()->GetStrips()[0], 0);
  EXPECT_FLOAT_EQ(s->GetRadius(), 0.25f);
  s->Release();
  // The same record whose strip index points past the vertices is no surface.
  std::vector<double> bad = coord;
  bad[14] = 3;
  SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(), bad);
  NUVSiLaInterference::From(f)->FreeCaches();
  itf->GetSurfaces(&s, nullptr, nullptr, nullptr, 0, 1);
  EXPECT_EQ(s, nullptr);
}

}  // namespace
}  // namespace nuv_itest
