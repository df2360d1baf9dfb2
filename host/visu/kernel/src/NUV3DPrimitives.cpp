/*
 * Implements the common base of the graphic primitives and the simple 3D ones: polylines, separate
 * lines, markers, arcs, and symbols and texts of fixed size. A primitive describes itself as
 * points, segments or triangles in GetGeometry, and the base derives the points for bounds from
 * that description unless a class has a shorter way. Coordinates are kept as floats and widened to
 * double on output. Results are appended to the caller's lists, which are not cleared.
 */
#include "NUV3DPrimitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "NUVRep.h"

NUVImplementHostClass(NUVGraphicPrimitive, NUVBaseUnknown) NUVImplementHostClass(
    NUVDynamicGP, NUVGraphicPrimitive) NUVImplementHostClass(NUV3DPolylineGP, NUVGraphicPrimitive)
    NUVImplementHostClass(NUV3DLineGP, NUVGraphicPrimitive)
        NUVImplementHostClass(NUV3DMarkerGP, NUVGraphicPrimitive)
            NUVImplementHostClass(NUV3DFixedArrowGP, NUVGraphicPrimitive)
                NUVImplementHostClass(NUV3DArcEllipseGP, NUVGraphicPrimitive)
                    NUVImplementHostClass(NUV3DArcCircleGP, NUV3DArcEllipseGP)
                        NUVImplementHostClass(NUV3DAnnotationTextGP, NUVGraphicPrimitive)
                            NUVImplementHostClass(NUV3DFixedPlanGP, NUVGraphicPrimitive)

                                void NUVGraphicPrimitive::GetGeometry(NUVPrimitiveGeometry&) const {
}

void NUVGraphicPrimitive::GetBoundsPoints(std::vector<NUVMathPoint>& out) const {
  // Goes through the virtual GetGeometry, so a class that overrides only that gets matching
  // bounds. Corners shared by segments or triangles are repeated, which costs space but does not
  // change the bounds.
  NUVPrimitiveGeometry g;
  GetGeometry(g);
  out.reserve(out.size() + g.points.size() + 2 * g.segments.size() + 3 * g.triangles.size());
  out.insert(out.end(), g.points.begin(), g.points.end());
  for (const auto& s : g.segments) out.insert(out.end(), s.begin(), s.end());
  for (const auto& t : g.triangles) out.insert(out.end(), t.begin(), t.end());
}

void NUVGraphicPrimitive::ImmediateDraw(NUVRender& render, const NUVViewpoint*,
                                        const NUVViewport*) {
  render.DrawPrimitive(*this);
}

// Draws nothing, where the base would pass the primitive to the render.
void NUVDynamicGP::ImmediateDraw(NUVRender&, const NUVViewpoint*, const NUVViewport*) {}

namespace {

std::vector<float> CopyPoints(const float* xyz, int nbPoints) {
  // nbPoints counts points, three floats each; null or a count below 1 gives an empty list.
  if (!xyz || nbPoints < 1) return {};
  return std::vector<float>(xyz, xyz + size_t(nbPoints) * 3);
}

NUVMathPointf PointAt(const std::vector<float>& xyz, int index) {
  // With 9 floats, index 2 ends at value 8 and is accepted, while 3 would end at 11 and gives a
  // default point.
  if (index < 0 || size_t(index) * 3 + 2 >= xyz.size()) return NUVMathPointf();
  const size_t i = size_t(index) * 3;
  return NUVMathPointf(xyz[i], xyz[i + 1], xyz[i + 2]);
}

NUVMathPoint Widen(const std::vector<float>& xyz, size_t vertex) {
  // Has no range check, unlike PointAt: callers keep vertex below size / 3.
  return NUVMathPoint(xyz[3 * vertex], xyz[3 * vertex + 1], xyz[3 * vertex + 2]);
}

}  // namespace

// ---- polyline, lines, markers ----------------------------------------------------------------

NUV3DPolylineGP::NUV3DPolylineGP(const float* xyz, int nbPoints, int flag)
    : xyz_(CopyPoints(xyz, nbPoints)), flag_(flag) {}

NUVMathPointf NUV3DPolylineGP::GetPoint(int index) const {
  return PointAt(xyz_, index);
}

void NUV3DPolylineGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  const size_t n = xyz_.size() / 3;
  // A single point makes no segment and would otherwise be missing from the geometry.
  if (n == 1) out.points.push_back(Widen(xyz_, 0));
  for (size_t i = 1; i < n; ++i) out.segments.push_back({Widen(xyz_, i - 1), Widen(xyz_, i)});
}

void NUV3DPolylineGP::GetBoundsPoints(std::vector<NUVMathPoint>& out) const {
  // Gives each vertex once, where the base would take both ends of each segment: 4 points instead
  // of 6 for a polyline of three segments.
  for (size_t i = 0, n = xyz_.size() / 3; i < n; ++i) out.push_back(Widen(xyz_, i));
}

NUV3DLineGP::NUV3DLineGP(const float* xyz, int nbPoints, int flag1, int flag2)
    : xyz_(CopyPoints(xyz, nbPoints)), flag1_(flag1), flag2_(flag2) {}

NUVMathPointf NUV3DLineGP::GetPoint(int index) const {
  return PointAt(xyz_, index);
}

void NUV3DLineGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  const size_t n = xyz_.size() / 3;
  // Points are taken in separate pairs, not chained: five points give 0-1 and 2-3, and the last is
  // left out.
  for (size_t i = 0; i + 1 < n; i += 2)
    out.segments.push_back({Widen(xyz_, i), Widen(xyz_, i + 1)});
}

NUV3DMarkerGP::NUV3DMarkerGP(const float* xyz, int nbPoints, int symbol, int flag)
    : xyz_(CopyPoints(xyz, nbPoints)), symbol_(symbol), flag_(flag) {}

NUV3DMarkerGP::NUV3DMarkerGP(const NUVMathPointf& p, int symbol, int flag)
    : xyz_{p.x, p.y, p.z}, symbol_(symbol), flag_(flag) {}

NUV3DMarkerGP::NUV3DMarkerGP(const NUVMathPointf& p, int nbPoints, int symbol, int flag)
    : symbol_(symbol), flag_(flag) {
  // Repeats the same point nbPoints times; a count of 0 or less leaves the marker without points.
  for (int i = 0; i < nbPoints; ++i) xyz_.insert(xyz_.end(), {p.x, p.y, p.z});
}

NUVMathPointf NUV3DMarkerGP::GetPoint(int index) const {
  return PointAt(xyz_, index);
}

void NUV3DMarkerGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  for (size_t i = 0; i < xyz_.size() / 3; ++i) out.points.push_back(Widen(xyz_, i));
}

// ---- fixed-size symbols and texts --------------------------------------------------------------

NUV3DFixedArrowGP::NUV3DFixedArrowGP(const NUVMathPointf& anchor, const NUVMathVectorf& direction,
                                     int length, int headSize, int style)
    : anchor_(anchor), direction_(direction), length_(length), head_(headSize), style_(style) {}

// Only the anchor is reported. length_ and head_ are left out, so bounds do not grow with the size
// of the arrow.
void NUV3DFixedArrowGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  out.points.push_back(NUVMathPoint(anchor_));
}

NUV3DAnnotationTextGP::NUV3DAnnotationTextGP(const NUVMathPointf& position, const char* text,
                                             int anchor, float angle, int flag)
    : position_(position), text_(text ? text : ""), anchor_(anchor), angle_(angle), flag_(flag) {}

void NUV3DAnnotationTextGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  out.points.push_back(NUVMathPoint(position_));
}

NUV3DFixedPlanGP::NUV3DFixedPlanGP(const NUVMathPointf& origin, const NUVMathVectorf& first,
                                   const NUVMathVectorf& second, float size)
    : origin_(origin), first_(first), second_(second), size_(size) {}

// As for the arrow, size_ and the two directions do not count in the geometry.
void NUV3DFixedPlanGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  out.points.push_back(NUVMathPoint(origin_));
}

// ---- arcs --------------------------------------------------------------------------------------

NUV3DArcEllipseGP::NUV3DArcEllipseGP(const NUVMathPointf& center, const NUVMathVectorf& normal,
                                     const NUVMathVectorf& start, float radius1, float radius2,
                                     float startAngle, float endAngle, int flag)
    : center_(center), r1_(radius1), r2_(radius2), a0_(startAngle), a1_(endAngle), flag_(flag) {
  NUVMathVector n(normal), s(start);
  n.Normalize();
  // Takes out the part of start along the normal, which needs n at unit length first: normal
  // (0,0,1) and start (1,0,1) give (1,0,0). A start parallel to the normal leaves no direction, so
  // callers must give one that is not.
  s = s - n * s.Dot(n);
  s.Normalize();
  normal_ = NUVMathVectorf(n);
  start_ = NUVMathVectorf(s);
}

std::vector<NUVMathPoint> NUV3DArcEllipseGP::Sample() const {
  const NUVMathVector n(normal_), s(start_);
  // n and s are unit vectors at right angles, so t completes the frame; r1_ is measured along s
  // and r2_ along t.
  const NUVMathVector t = n.Cross(s);
  const NUVMathPoint c(center_);
  const double sweep = double(a1_) - double(a0_);
  // An infinite or NaN sweep has no valid step count, and its conversion to int would be
  // undefined.
  if (!std::isfinite(sweep)) return {};
  // A full turn has 64 steps; a sweep of 1 radian needs 10.2 and gets 11. A sweep of 0 still gets
  // one step, that is, two equal points.
  const int steps =
      std::clamp(int(std::ceil(std::abs(sweep) / (2.0 * std::numbers::pi) * 64.0)), 1, 4096);
  std::vector<NUVMathPoint> pts;
  pts.reserve(size_t(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    // Computed from i instead of adding up steps, so errors do not build up towards the end angle.
    // A negative sweep runs backwards.
    const double a = double(a0_) + sweep * i / steps;
    // The angle is the parameter of the ellipse, not the direction seen from the centre: radii 2
    // and 1 at 45 degrees give (1.414, 0.707), which lies at about 26.6 degrees.
    pts.push_back(c + s * (std::cos(a) * r1_) + t * (std::sin(a) * r2_));
  }
  return pts;
}

void NUV3DArcEllipseGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  // With fixed_ set the arc counts as its centre alone, like the symbols above, and its radii do
  // not affect the bounds.
  if (fixed_) {
    out.points.push_back(NUVMathPoint(center_));
    return;
  }
  const std::vector<NUVMathPoint> pts = Sample();
  for (size_t i = 1; i < pts.size(); ++i) out.segments.push_back({pts[i - 1], pts[i]});
}
