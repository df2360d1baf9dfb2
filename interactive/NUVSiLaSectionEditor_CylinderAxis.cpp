#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DFaceGP.h"
#include "NUVPickPath.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSurfacicRep.h"

namespace {

// A normal that turns the cross product with the picked normal past this differs from it.
constexpr double kCrossThreshold = 0.02;
// Every normal of a cylinder is perpendicular to its axis: |n . axis| at most this.
constexpr double kAxisTolerance = 0.02;
// Normals point along the radius (cosine at least this), and vertices lie on one radius
// within this fraction of it.
constexpr double kRadialCosine = 0.98;
constexpr double kRadiusTolerance = 0.01;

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

// Appends the n entries of list; false for a list without entries or an index off the arrays.
bool Gather(const FaceReader& face, const int* list, long n, std::vector<int>& out) {
  if (!list || n <= 0) return false;
  for (long j = 0; j < n; ++j) {
    if (!face.Valid(list[j])) return false;
    out.push_back(list[j]);
  }
  return true;
}

// Every index of the face's strips, fans and triangles in that order, or false when one is off
// the arrays.
bool FaceIndices(const FaceReader& face, const NUVFaceData& d, std::vector<int>& out) {
  auto lists = [&](const int* all, int count, const int* sizes) {
    if (count <= 0) return true;
    if (!all || !sizes) return false;
    long offset = 0;
    for (int s = 0; s < count; ++s) {
      if (sizes[s] < 0 || !Gather(face, all + offset, sizes[s], out)) return false;
      offset += sizes[s];
    }
    return true;
  };
  if (!lists(d.strips, d.nbStrips, d.stripSizes) || !lists(d.fans, d.nbFans, d.fanSizes))
    return false;
  if (d.nbTriangles > 0 && !Gather(face, d.triangles, 3L * d.nbTriangles, out)) return false;
  return !out.empty();
}

// Unit eigenvector of the smallest eigenvalue of the symmetric matrix a (cyclic Jacobi).
NUVMathVector SmallestEigenvector(std::array<std::array<double, 3>, 3> a) {
  std::array<std::array<double, 3>, 3> v{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    if (off < 1e-30) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq, a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk, a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq, v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  int m = 0;
  for (int i = 1; i < 3; ++i)
    if (a[i][i] < a[m][m]) m = i;
  return NUVSiLaSectionEditor::NormalizeVector(NUVMathVector(v[0][m], v[1][m], v[2][m]));
}

// The cylinder through the face's vertices: its axis is the direction every normal is
// perpendicular to (the normals span the plane across it), its centre the point nearest to
// all the normal lines, whatever order or rings the vertices come in. False when the face is
// no cylinder: normals that do not differ from the picked one, that leave the plane across the
// axis (a cone, a sphere), that do not point along the radius, or vertices off one radius.
bool FitCylinder(const FaceReader& face, const std::vector<int>& indices,
                 const NUVMathPoint& pickPoint, const NUVMathVector& pickNormal, AxisRun& out) {
  // The first normal after the list's first entry that differs from the picked one gives the
  // radial direction and the axis's sense (picked normal x that normal), as the lists give them.
  bool haveRadial = false;
  NUVMathVector radial, turn;
  for (std::size_t k = 1; k < indices.size() && !haveRadial; ++k) {
    const NUVMathVector cross = pickNormal ^ face.Normal(indices[k]);
    if (AnyAbove(cross, kCrossThreshold)) {
      haveRadial = true;
      radial = face.Normal(indices[k]);
      turn = cross;
    }
  }
  if (!haveRadial) return false;
  std::vector<NUVMathPoint> points;
  std::vector<NUVMathVector> normals;
  std::vector<char> seen(indices.size(), 0);
  std::array<std::array<double, 3>, 3> s{};
  for (int index : indices) {
    // Each vertex once, however many triangles share it.
    const std::size_t vertex = std::size_t(index / 3);
    if (vertex >= seen.size()) seen.resize(vertex + 1, 0);
    if (seen[vertex]) continue;
    seen[vertex] = 1;
    const NUVMathVector n = NUVSiLaSectionEditor::NormalizeVector(face.Normal(index));
    if (n.Norm() == 0.0) return false;
    points.push_back(face.Position(index));
    normals.push_back(n);
    const double c[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s[i][j] += c[i] * c[j];
  }
  NUVMathVector a = SmallestEigenvector(s);
  if (a * turn < 0) a = a * -1.0;
  for (const NUVMathVector& n : normals)
    if (std::fabs(n * a) > kAxisTolerance) return false;

  // The centre minimises the squared distances to the normal lines, in the plane across a.
  std::array<std::array<double, 3>, 3> m{};
  double rhs[3] = {0, 0, 0};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const NUVMathVector n =
        NUVSiLaSectionEditor::NormalizeVector(normals[i] - (normals[i] * a) * a);
    const double nc[3] = {n.x, n.y, n.z}, ac[3] = {a.x, a.y, a.z};
    const double pc[3] = {points[i].x, points[i].y, points[i].z};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // Projector onto the plane across a, less the normal's line.
        const double q = (r == c ? 1.0 : 0.0) - nc[r] * nc[c] - ac[r] * ac[c];
        m[r][c] += q;
        rhs[r] += q * pc[c];
      }
  }
  // The axis direction itself is left free: fix the centre's height at the pick's.
  const double ac[3] = {a.x, a.y, a.z};
  const double h = pickPoint.x * a.x + pickPoint.y * a.y + pickPoint.z * a.z;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] += ac[r] * ac[c];
    rhs[r] += ac[r] * h;
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return false;
  double x[3];
  for (int k = 0; k < 3; ++k) {
    std::array<std::array<double, 3>, 3> mk = m;
    for (int r = 0; r < 3; ++r) mk[r][k] = rhs[r];
    x[k] = (mk[0][0] * (mk[1][1] * mk[2][2] - mk[1][2] * mk[2][1]) -
            mk[0][1] * (mk[1][0] * mk[2][2] - mk[1][2] * mk[2][0]) +
            mk[0][2] * (mk[1][0] * mk[2][1] - mk[1][1] * mk[2][0])) /
           det;
  }
  const NUVMathPoint centre(x[0], x[1], x[2]);

  double sum = 0;
  std::vector<double> radii;
  for (std::size_t i = 0; i < points.size(); ++i) {
    NUVMathVector d = points[i] - centre;
    d = d - (d * a) * a;
    const double r = d.Norm();
    if (!(r > 0) || std::fabs(d * normals[i]) < kRadialCosine * r) return false;
    radii.push_back(r);
    sum += r;
  }
  const double radius = sum / double(radii.size());
  for (double r : radii)
    if (std::fabs(r - radius) > kRadiusTolerance * radius) return false;
  out.point = centre + ((pickPoint - centre) * a) * a;
  out.direction = a;
  out.radial = radial;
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
  std::vector<int> indices;
  AxisRun run;
  if (!FaceIndices(reader, d, indices) || !FitCylinder(reader, indices, p, n, run)) return 1;

  axisPoint = NUVMathPointf(m * run.point);
  axisDirection = NUVMathVectorf(NormalizeVector(m * run.direction));
  radial = NUVMathVectorf(NormalizeVector(ApplyTransposed(inverse, run.radial)));
  return 0;
}
