#include <cmath>
#include <cstring>

#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUVPickPath.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSurfacicRep.h"

namespace {

constexpr double kCrossThreshold = 0.02;
constexpr double kNormalDifference = 0.01;

// Transpose of the upper-left 3x3 of m applied to v: with m the inverse of a placement, this
// carries normals the way the placement itself carries the surfaces (inverse transpose).
NUVMathVector ApplyTransposed(const NUV4x4Matrix& m, const NUVMathVector& v) {
  return NUVMathVector(m.Get(0, 0) * v.x + m.Get(1, 0) * v.y + m.Get(2, 0) * v.z,
                       m.Get(0, 1) * v.x + m.Get(1, 1) * v.y + m.Get(2, 1) * v.z,
                       m.Get(0, 2) * v.x + m.Get(1, 2) * v.y + m.Get(2, 2) * v.z);
}

bool AnyAbove(const NUVMathVector& v, double threshold) {
  return std::fabs(v.x) >= threshold || std::fabs(v.y) >= threshold || std::fabs(v.z) >= threshold;
}

struct AxisRun {
  NUVMathPoint point;
  NUVMathVector direction;
  NUVMathVector radial;
};

// Positions and normals read through the face's index lists, every index checked against both
// arrays.
class FaceReader {
 public:
  explicit FaceReader(const NUVFaceData& d) : d_(d) {}
  bool Valid(int index) const {
    return index >= 0 && index % 3 == 0 && index + 2 < d_.nbVertexFloats &&
           index + 2 < d_.nbNormalFloats;
  }
  NUVMathPoint Position(int index) const {
    const float* p = d_.vertices + index;
    return NUVMathPoint(p[0], p[1], p[2]);
  }
  NUVMathVector Normal(int index) const {
    const float* p = d_.normals + index;
    return NUVMathVector(p[0], p[1], p[2]);
  }

 private:
  const NUVFaceData& d_;
};

// One run on the n indices of list: false when the vertices do not describe a cylinder.
bool RunOnList(const FaceReader& face, const int* list, int n, const NUVMathPoint& pickPoint,
               const NUVMathVector& pickNormal, AxisRun& out) {
  if (!list || n <= 0) return false;
  for (int j = 0; j < n; ++j)
    if (!face.Valid(list[j])) return false;
  int k = 1;
  NUVMathVector c;
  for (; k < n - 1; ++k) {
    c = pickNormal ^ face.Normal(list[k]);
    if (AnyAbove(c, kCrossThreshold)) break;
  }
  if (k >= n - 1) return false;
  const NUVMathPoint q = face.Position(list[k]);
  const NUVMathVector na = face.Normal(list[k]);
  const NUVMathVector a = NUVSiLaSectionEditor::NormalizeVector(c);

  bool haveSecond = false;
  NUVMathPoint r2;
  NUVMathVector nb;
  for (int j = 0; j < n; ++j) {
    const NUVMathVector nj = face.Normal(list[j]);
    const NUVMathVector cj = NUVSiLaSectionEditor::NormalizeVector(pickNormal ^ nj);
    if (AnyAbove(cj, kCrossThreshold) && (std::fabs(std::fabs(cj.x) - std::fabs(a.x)) > 0.02 ||
                                          std::fabs(std::fabs(cj.y) - std::fabs(a.y)) > 0.02 ||
                                          std::fabs(std::fabs(cj.z) - std::fabs(a.z)) > 0.02))
      return false;
    // The second point must lie off the first one's circle: a real mesh often starts with two
    // vertices of one ring, which give no axial offset and would refuse a true cylinder.
    if (!haveSecond && AnyAbove(nj - na, kNormalDifference) &&
        (q - face.Position(list[j])) * a != 0.0) {
      haveSecond = true;
      r2 = face.Position(list[j]);
      nb = nj;
    }
  }
  if (!haveSecond) return false;

  const double t = (q - r2) * a;
  const double qa[3] = {q.x, q.y, q.z}, ra[3] = {r2.x, r2.y, r2.z};
  const double aa[3] = {a.x, a.y, a.z}, naa[3] = {na.x, na.y, na.z}, nba[3] = {nb.x, nb.y, nb.z};
  double lambda = 0.0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(naa[i] - nba[i]) > 1e-6) {
      lambda = (aa[i] * t + ra[i] - qa[i]) / (nba[i] - naa[i]);
      break;
    }
  }
  if (lambda == 0.0 || t == 0.0) return false;
  const NUVMathPoint centre = q - lambda * na;
  out.point = centre + ((pickPoint - centre) * a) * a;
  out.direction = a;
  out.radial = na;
  return true;
}

}  // namespace

NUVMathVector NUVSiLaSectionEditor::NormalizeVector(const NUVMathVector& v) {
  const double n = v.Norm();
  return n > 0.0 ? v / n : v;
}

NUV4x4Matrix& NUVSiLaSectionEditor::ComputePathMatrix(NUV4x4Matrix& out, NUVRepPath* path) {
  out = NUV4x4Matrix();
  if (!path) return out;
  // Placements compose from the top down: a leaf point p lands at M_top * ... * M_last * p.
  path->InitToTopRep();
  NUVRep* rep = path->NextChildRep();
  while (rep) {
    NUVRep* next = path->NextChildRep();
    if (!next) break;  // the leaf places nothing below it
    if (rep->IsA3DRep()) {
      auto* bag = dynamic_cast<NUV3DBagRep*>(rep);
      if (bag && bag->GetChildren() && bag->GetMatrix()) out = out * *bag->GetMatrix();
    } else if (std::strcmp(rep->IsA(), "NUV2DBagRep") == 0) {
      auto* bag = dynamic_cast<NUV2DBagRep*>(rep);
      if (bag && bag->GetMatrix()) out = out * bag->GetMatrix()->To4x4();
    }
    rep = next;
  }
  return out;
}

int NUVSiLaSectionEditor::ComputeCylinderAxis(NUVPickPath* path, NUVMathPointf& axisPoint,
                                              NUVMathVectorf& axisDirection,
                                              NUVMathVectorf& radial) {
  if (!path || path->GetSize() == 0) return 2;
  NUV4x4Matrix m;
  ComputePathMatrix(m, path);
  NUV4x4Matrix inverse;
  if (m.GetInvertedMatrix(inverse) != 0) return 2;

  path->InitToLeafRep();
  NUVRep* leaf = path->NextFatherRep();
  if (!leaf || std::strcmp(leaf->IsA(), "NUVSurfacicRep") != 0) return 2;
  auto* rep = dynamic_cast<NUVSurfacicRep*>(leaf);
  if (!rep) return 2;

  const int f = path->GetCurrentSubElement();
  NUVMathPoint globalPoint;
  NUVMathVector globalNormal;
  if (!path->GetGlobalIntersection(globalPoint) || !path->GetGlobalNormal(globalNormal)) return 2;
  const NUVMathPoint p = inverse * globalPoint;
  // Normals go by the inverse transpose, so that they stay normal under scales and shears.
  const NUVMathVector n = NormalizeVector(ApplyTransposed(m, globalNormal));

  if (f >= rep->GeomNumberOfFaces()) return 1;
  if (f < 0) return 2;
  const NUV3DFaceGP* face = rep->GeomFace(f);
  if (!face) return 2;
  if (!face->IsValid()) return 1;
  const NUVFaceData d = face->Get();
  const bool hasData = d.nbTriangles > 0 || d.nbStrips > 0 || d.nbFans > 0;
  if (!hasData || d.nbNormalFloats == 3 || !d.normals || !d.vertices) return 1;
  if (d.nbTriangles == 1) return 1;

  const FaceReader reader(d);
  AxisRun run;
  bool ok = true;
  bool ran = false;
  if (d.nbStrips > 0) {
    ok = d.stripSizes && RunOnList(reader, d.strips, d.stripSizes[0], p, n, run);
    ran = true;
  }
  if (d.nbFans > 0 && ok) {
    ok = d.fanSizes && RunOnList(reader, d.fans, d.fanSizes[0], p, n, run);
    ran = true;
  }
  if (d.nbStrips == 0 && d.nbTriangles > 1 && ok) {
    // Three indices per triangle: the whole list.
    ok = RunOnList(reader, d.triangles, 3 * d.nbTriangles, p, n, run);
    ran = true;
  }
  if (!ran || !ok) return 1;

  axisPoint = NUVMathPointf(m * run.point);
  axisDirection = NUVMathVectorf(NormalizeVector(m * run.direction));
  radial = NUVMathVectorf(NormalizeVector(ApplyTransposed(inverse, run.radial)));
  return 0;
}
