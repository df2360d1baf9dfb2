// The interference engine as the build step uses it: paths in, arrays out, ownership rules.
#include <gtest/gtest.h>

#include <memory>

#include "NUV3DBagRep.h"
#include "NUVRepPath.h"
#include "NUVSiInInterfereModel.h"
#include "rep_meshes.h"

namespace {

// Takes the interference model through AddSpec, Compute and GetResult and checks the returned
// arrays and who frees them. Fixture supplies a placed cube, a cutting face and paths to both;
// Arrays receives one fetch and frees it when it goes out of scope. AddSpec gives the id that the
// fetch needs, Compute must come before the fetch, and a fetch without keep uses the result up.
struct Arrays {
  int count = 0;
  NUVRepPath** products = nullptr;
  int* indices = nullptr;
  int* modes = nullptr;
  double** coords = nullptr;
  int** pointCounts = nullptr;
  int* polylineCounts = nullptr;
  double** lengths = nullptr;
  int* closed = nullptr;
  double** second = nullptr;
  int* secondCounts = nullptr;

  // Use a fresh object for each fetch: a second one into the same object would overwrite pointers
  // that the destructor has to free.
  HRESULT Get(NUVSiInInterfereModel& m, int id, int keep = 0) {
    return m.GetResult(id, &count, &products, &indices, nullptr, &modes, nullptr, &coords,
                       &pointCounts, &polylineCounts, &lengths, &closed, 3, keep, &second,
                       &secondCounts);
  }
  ~Arrays() {
    // The inner arrays go first, while the outer ones that point to them still exist. The checks
    // cover outer arrays that were not made, such as second in mode 21.
    for (int i = 0; i < count; ++i) {
      if (products) delete products[i];
      if (coords) delete[] coords[i];
      if (pointCounts) delete[] pointCounts[i];
      if (lengths) delete[] lengths[i];
      if (second) delete[] second[i];
    }
    delete[] products;
    delete[] indices;
    delete[] modes;
    delete[] coords;
    delete[] pointCounts;
    delete[] polylineCounts;
    delete[] lengths;
    delete[] closed;
    delete[] second;
    delete[] secondCounts;
  }
};

// The face at z = 0.5 reaches 5 mm to each side, well past the cube, so the cut is a whole closed
// loop. The face is not a child of top and has its own path.
struct Fixture {
  NUVVar<NUV3DBagRep> top = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  NUVVar<NUVSurfacicRep> cube, face;
  Fixture() {
    cube = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeRep(nuvtest::Box({-1, -1, -1}, {1, 1, 1})));
    face = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeFaceRep(
        NUVMathPoint(-5, -5, 0.5), NUVMathVector(10, 0, 0), NUVMathVector(0, 10, 0)));
    top->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(0, 0, 0.25)));
    top->AddChild(cube.get());
  }
  // The path stops at the bag, not at the cube below it, so the leaf of a returned path is top.
  std::unique_ptr<NUVRepPath> ProductPath() {
    auto p = std::make_unique<NUVRepPath>();
    p->AddRep(top.get());
    return p;
  }
  std::unique_ptr<NUVRepPath> FacePath() {
    auto p = std::make_unique<NUVRepPath>();
    p->AddRep(face.get());
    return p;
  }
};

TEST(InterfereModel, ResultArraysBelongToTheCallerAndPathsAreCopies) {
  Fixture fx;
  NUVSiInInterfereModel model;
  int id = 0;
  {
    // Null entries stand for products without a path; the caller's paths go right away.
    auto p = fx.ProductPath();
    auto f = fx.FacePath();
    NUVRepPath* products[2] = {nullptr, p.get()};
    NUVRepPath* faces[1] = {f.get()};
    id = model.AddSpec(products, 2, faces, 1, 2, 21, 0.0, 0.0, 5.0, 0.0, 3, 1);
  }
  ASSERT_EQ(id, 1);
  EXPECT_EQ(model.Compute(), S_OK);
  Arrays r;
  ASSERT_EQ(r.Get(model, id), S_OK);
  ASSERT_EQ(r.count, 1);
  // The index is the place in the caller's product list: entry 0 was null and gives no result, so
  // the single result carries 1.
  EXPECT_EQ(r.indices[0], 1);
  ASSERT_NE(r.products[0], nullptr);
  // The caller's path is already destroyed here, so this reads the copy, which still leads to the
  // same bag.
  EXPECT_EQ(r.products[0]->GetLeafRep(), fx.top.get());
  EXPECT_EQ(r.modes[0], 1);
  ASSERT_EQ(r.polylineCounts[0], 1);
  EXPECT_EQ(r.closed[0], 1);
  const int n = r.pointCounts[0][0];
  // Four corners and the repeated first point make five; cuts through the triangles' diagonals may
  // add more.
  ASSERT_GE(n, 5);
  // The cube spans z in [-0.75, 1.25] once placed: z = 0.5 cuts a 2 x 2 square, closed by its
  // first point repeated.
  EXPECT_EQ(r.coords[0][0], r.coords[0][3 * (n - 1)]);
  EXPECT_NEAR(r.lengths[0][0], 8.0, 1e-12);
  for (int k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(r.coords[0][3 * k + 2], 0.5);
  // Mode 21 makes no separate points at all.
  EXPECT_EQ(r.second, nullptr);
  EXPECT_EQ(r.secondCounts, nullptr);
  // Handed out once: the computation is gone.
  Arrays again;
  EXPECT_EQ(again.Get(model, id), E_FAIL);
  EXPECT_EQ(again.count, 0);
}

TEST(InterfereModel, ModeTwentyTwoAddsSeparatePointsAndKeepKeepsTheResult) {
  Fixture fx;
  NUVSiInInterfereModel model;
  auto p = fx.ProductPath();
  // A plain cut without separate points: mode 22 still makes the point arrays, empty.
  auto f = std::make_unique<NUVRepPath>();
  // The height 1.0 is still below the placed cube's top at 1.25, so this is an ordinary cut
  // through its sides.
  auto face = NUVVar<NUVSurfacicRep>::Adopt(nuvtest::MakeFaceRep(
      NUVMathPoint(-5, -5, 1.0), NUVMathVector(10, 0, 0), NUVMathVector(0, 10, 0)));
  f->AddRep(face.get());
  NUVRepPath* products[1] = {p.get()};
  NUVRepPath* faces[1] = {f.get()};
  const int id = model.AddSpec(products, 1, faces, 1, 2, 22, 0.0, 0.0, 5.0, 0.0, 3, 1);
  ASSERT_EQ(model.Compute(), S_OK);
  Arrays first, second;
  // The keeping fetch has to come first, as the second one uses the result up. Each fetch must
  // return its own arrays, because both objects free theirs.
  ASSERT_EQ(first.Get(model, id, /*keep=*/1), S_OK);
  ASSERT_EQ(second.Get(model, id), S_OK);
  ASSERT_EQ(first.count, 1);
  ASSERT_EQ(second.count, 1);
  ASSERT_NE(first.secondCounts, nullptr);
  EXPECT_EQ(first.secondCounts[0], 0);
  EXPECT_EQ(first.second[0], nullptr);
  EXPECT_EQ(first.pointCounts[0][0], second.pointCounts[0][0]);
}

TEST(InterfereModel, RefusesArgumentsWithoutMeaning) {
  NUVSiInInterfereModel model;
  NUVRepPath* none[1] = {nullptr};
  EXPECT_EQ(model.AddSpec(nullptr, 1, none, 1, 2, 21, 0, 0, 5, 0, 3, 1), -1);
  EXPECT_EQ(model.AddSpec(none, -1, none, 1, 2, 21, 0, 0, 5, 0, 3, 1), -1);
  // This call and the next two each change one argument of an accepted form: the fifth from 2 to
  // 1, the sixth to 23, the eleventh from 3 to 4.
  EXPECT_EQ(model.AddSpec(none, 1, none, 1, 1, 21, 0, 0, 5, 0, 3, 1), -1);
  EXPECT_EQ(model.AddSpec(none, 1, none, 1, 2, 23, 0, 0, 5, 0, 3, 1), -1);
  EXPECT_EQ(model.AddSpec(none, 1, none, 1, 2, 21, 0, 0, 5, 0, 4, 1), -1);
  // No products at all is a valid, empty computation.
  const int id = model.AddSpec(nullptr, 0, nullptr, 0, 2, 22, 0, 0, 5, 0, 3, 1);
  // The refused calls above used up no id.
  ASSERT_EQ(id, 1);
  Arrays early;
  EXPECT_EQ(early.Get(model, id), E_FAIL);  // not computed yet
  EXPECT_EQ(model.Compute(), S_OK);
  Arrays r;
  // The early fetch failed without consuming the computation, so it can still be fetched once
  // computed.
  EXPECT_EQ(r.Get(model, id), S_OK);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.products, nullptr);
  Arrays unknown;
  EXPECT_EQ(unknown.Get(model, 7), E_FAIL);
}

}  // namespace
