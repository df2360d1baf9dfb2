/*
 * Turns simple shape parameters into drawing primitives that the base class owns. Constructors
 * create their primitives and hand them to AdoptPrimitive, which also marks the bounds stale.
 * Solid shapes are tessellated first: Frame picks a cross-section basis, PushRing lays out
 * circles, JoinRings links them with triangles and MakeFace wraps the result in a face. Cylinders
 * and pipes with unusable dimensions keep their parameters but get no primitive. The
 * level-of-detail class holds whole representations instead, through the parent links of
 * AttachSubRep and DetachSubRep.
 */
#include "NUV3DSimpleReps.h"

#include <cmath>
#include <numbers>

NUVImplementHostClass(NUV3DGeometryRep, NUV3DRep)
    NUVImplementHostClass(NUV3DLineRep, NUV3DGeometryRep)
        NUVImplementHostClass(NUV3DPointRep, NUV3DGeometryRep)
            NUVImplementHostClass(NUV3DArcCircleRep, NUV3DGeometryRep)
                NUVImplementHostClass(NUV3DPlanRep, NUV3DGeometryRep)
                    NUVImplementHostClass(NUV3DAxisSystemRep, NUV3DPlanRep)
                        NUVImplementHostClass(NUV3DAxisRep, NUV3DGeometryRep)
                            NUVImplementHostClass(NUV3DCylinderRep, NUV3DGeometryRep)
                                NUVImplementHostClass(NUV3DCurvedPipeRep, NUV3DGeometryRep)
                                    NUVImplementHostClass(NUV3DLodRep, NUV3DRep)

                                        namespace {
  // Two unit vectors completing axis (unit) to a right-handed frame.
  void Frame(const NUVMathVector& axis, NUVMathVector& x, NUVMathVector& y) {
    // A seed nearly parallel to the axis would leave almost nothing after the projection below, so
    // the second seed takes over once the x component reaches 0.9. For axis (0,0,1) the first seed
    // is used, the dot product is 0 and x is the seed itself.
    const NUVMathVector seed = std::abs(axis.x) < 0.9 ? NUVMathI : NUVMathJ;
    x = (seed - axis * seed.Dot(axis)).GetNormalized();
    y = axis.Cross(x);
  }

  // Quad strip between two rings of n points, as triangles appended to tris (vertex offsets).
  void JoinRings(int first, int second, int n, std::vector<int>& tris) {
    // The modulo closes the strip: with n = 32, i = 31 pairs with j = 0, so rings must not repeat
    // their first point.
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      // Two triangles per quad, wound so that they face outward when the second ring lies further
      // along the axis. With first = 0, second = 32 and i = 31 the vertices are 31, 0, 32 and 31,
      // 32, 63. They are stored times 3 because the face indexes a flat coordinate array.
      for (int v : {first + i, first + j, second + j, first + i, second + j, second + i})
        tris.push_back(3 * v);
    }
  }

  // The face is built from single-precision coordinates and is then given the double-precision
  // ones as model positions, in the same order, so one triangle list fits both.
  NUV3DFaceGP* MakeFace(const std::vector<double>& xyz, const std::vector<int>& tris) {
    std::vector<float> f(xyz.begin(), xyz.end());
    auto* face = new NUV3DFaceGP(f.data(), int(f.size()), nullptr, 0, tris.data(),
                                 int(tris.size() / 3), nullptr, 0, nullptr, nullptr, 0, nullptr);
    face->SetModelPositions(xyz.data(), int(xyz.size()));
    return face;
  }

  void PushRing(std::vector<double> & xyz, const NUVMathPoint& c, const NUVMathVector& x,
                const NUVMathVector& y, double r, int n) {
    // Points start on x and turn towards y, in steps of 30 degrees for n = 12. JoinRings relies on
    // this direction for its winding.
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * std::numbers::pi * i / n;
      const NUVMathPoint p = c + x * (r * std::cos(a)) + y * (r * std::sin(a));
      xyz.insert(xyz.end(), {p.x, p.y, p.z});
    }
  }

}  // namespace

NUVGraphicPrimitive* NUV3DGeometryRep::GetPrimitive(int index) const {
  return index >= 0 && index < GetPrimitiveCount() ? primitives_[size_t(index)].get() : nullptr;
}

// The primitives share the representation's own attribute set, so changing that set restyles them
// together.
const NUVGraphicAttributeSet* NUV3DGeometryRep::GetPrimitiveAttribute(int index) const {
  return index >= 0 && index < GetPrimitiveCount() ? &GetGraphicAttributeSet() : nullptr;
}

// Takes over the caller's reference, so a freshly created primitive can be passed directly and
// must not be released by the caller afterwards.
void NUV3DGeometryRep::AdoptPrimitive(NUVGraphicPrimitive* gp) {
  primitives_.push_back(NUVVar<NUVGraphicPrimitive>::Adopt(gp));
  InvalidateBounds();
}

void NUV3DGeometryRep::ClearPrimitives() {
  primitives_.clear();
  InvalidateBounds();
}

NUV3DLineRep::NUV3DLineRep(const NUVMathPointf& a, const NUVMathPointf& b) : a_(a), b_(b) {
  const float xyz[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  AdoptPrimitive(new NUV3DLineGP(xyz, 2));
}

NUV3DPointRep::NUV3DPointRep(const NUVMathPointf& point, int symbol) : point_(point) {
  // marker_ is a plain pointer to the primitive owned by the base list, and is valid only while
  // that list holds it.
  marker_ = new NUV3DMarkerGP(point, symbol);
  AdoptPrimitive(marker_);
}

int NUV3DPointRep::GetSymbol() const {
  return marker_->GetSymbol();
}
void NUV3DPointRep::SetSymbol(int symbol) {
  marker_->SetSymbol(symbol);
}

NUV3DArcCircleRep::NUV3DArcCircleRep(const NUVMathPointf& center, const NUVMathVectorf& normal,
                                     float radius, const NUVMathVectorf& start, float startAngle,
                                     float endAngle, int flag) {
  arc_ = new NUV3DArcCircleGP(center, normal, start, radius, startAngle, endAngle, flag);
  AdoptPrimitive(arc_);
}

NUV3DPlanRep::NUV3DPlanRep(const NUVMathPointf& origin, const NUVMathVectorf& first,
                           const NUVMathVectorf& second, float size) {
  plane_ = new NUV3DFixedPlanGP(origin, first, second, size);
  AdoptPrimitive(plane_);
}

void NUV3DPlanRep::Get(NUVMathPointf& origin, NUVMathVectorf& first, NUVMathVectorf& second) const {
  plane_->Get(origin, first, second);
}

NUV3DAxisSystemRep::NUV3DAxisSystemRep(const NUVMathPointf& origin, const NUVMathVectorf& first,
                                       const NUVMathVectorf& second, const NUVMathVectorf& third,
                                       float size)
    : NUV3DPlanRep(origin, first, second, size), third_(third) {
  // The base constructor has already added the plane, so it is primitive 0 and the arrows for
  // first, second and third are 1 to 3. The arrow length is size cut to a whole number.
  for (const NUVMathVectorf& d : {first, second, third})
    AdoptPrimitive(new NUV3DFixedArrowGP(origin, d, int(size), 3, 0));
}

NUV3DAxisRep::NUV3DAxisRep(const NUV4x4Matrix& matrix, int length, int headSize) : matrix_(matrix) {
  NUVMathVectorf u, v, w;
  NUVMathPointf o;
  // The arrows start at the matrix origin and follow its three direction vectors, giving
  // primitives 0 to 2 in the order u, v, w.
  matrix.GetComponents(u, v, w, o);
  for (const NUVMathVectorf& d : {u, v, w})
    AdoptPrimitive(new NUV3DFixedArrowGP(o, d, length, headSize, 0));
}

NUV3DCylinderRep::NUV3DCylinderRep(const NUVMathPoint& base, const NUVMathVector& axis,
                                   double radius)
    : base_(base), axis_(axis), radius_(radius) {
  const double h = axis.Norm();
  // The negated comparisons also reject NaN, which a plain "<= 0" test would let through. The axis
  // length is the cylinder height, so a zero axis has no direction to build on.
  if (!(radius > 0.0) || !(h > 0.0) || !std::isfinite(radius) || !std::isfinite(h)) return;
  constexpr int n = 32;
  NUVMathVector x, y;
  const NUVMathVector a = axis / h;
  Frame(a, x, y);
  std::vector<double> xyz;
  PushRing(xyz, base, x, y, radius, n);
  PushRing(xyz, base + axis, x, y, radius, n);
  const NUVMathPoint top = base + axis;
  // Vertex layout for n = 32: 0 to 31 base ring, 32 to 63 top ring, 64 base centre, 65 top centre.
  // The index arithmetic below depends on this order.
  xyz.insert(xyz.end(), {base.x, base.y, base.z, top.x, top.y, top.z});
  std::vector<int> tris;
  JoinRings(0, n, n, tris);
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    // One base and one top cap triangle per step, in opposite turning directions so that both caps
    // face outward. With the 64 side triangles this makes 128.
    for (int v : {2 * n, j, i, 2 * n + 1, n + i, n + j}) tris.push_back(3 * v);
  }
  AdoptPrimitive(MakeFace(xyz, tris));
}

NUV3DCurvedPipeRep::NUV3DCurvedPipeRep(const float* xyz, int nbPoints, float radius)
    : radius_(radius) {
  // The path is stored before the radius is checked, so it is kept even when no tube can be built.
  if (xyz && nbPoints > 0) path_.assign(xyz, xyz + size_t(nbPoints) * 3);
  if (!(radius > 0.0f) || !std::isfinite(radius) || nbPoints < 2) return;
  constexpr int n = 12;
  std::vector<double> pts;
  std::vector<int> tris;
  for (int i = 0; i + 1 < nbPoints; ++i) {
    const NUVMathPoint p(path_[3 * i], path_[3 * i + 1], path_[3 * i + 2]);
    const NUVMathPoint q(path_[3 * i + 3], path_[3 * i + 4], path_[3 * i + 5]);
    NUVMathVector d = q - p;
    // A segment whose direction cannot be normalised, such as one between two equal points, adds
    // no rings.
    if (d.Normalize() != 0) continue;
    NUVMathVector x, y;
    Frame(d, x, y);
    // The offset comes from the points pushed so far, not from i, because skipped segments add
    // none. The first tube uses vertices 0 to 23 and the next one starts at 24. Segments have
    // their own rings and share no vertices at the bends.
    const int first = int(pts.size() / 3);
    PushRing(pts, p, x, y, radius, n);
    PushRing(pts, q, x, y, radius, n);
    JoinRings(first, first + n, n, tris);
  }
  // A path whose segments were all skipped yields no face.
  if (!tris.empty()) AdoptPrimitive(MakeFace(pts, tris));
}

NUV3DLodRep::~NUV3DLodRep() {
  Empty();
}

bool NUV3DLodRep::AddLevel(NUVRep* rep, float size) {
  // Attaching comes first because it refuses null and anything that would close a cycle, and a
  // refused level must not enter the list. The same representation may serve several levels: each
  // call adds one parent entry and one reference, and Empty gives them back one by one.
  if (!AttachSubRep(rep)) return false;
  levels_.push_back({rep, size});
  return true;
}

NUVRep* NUV3DLodRep::GetLevel(int index) const {
  return index >= 0 && index < GetNbLevels() ? levels_[size_t(index)].rep : nullptr;
}

void NUV3DLodRep::Empty() {
  std::vector<Level> old;
  // The member list is emptied before detaching, because DetachSubRep may release the last
  // reference and levels_ must not hold a dead pointer.
  old.swap(levels_);
  for (const Level& l : old) DetachSubRep(l.rep);
}
