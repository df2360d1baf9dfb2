/*
 * Builds 2D polygons and texts as primitives that can report their geometry. The polygon
 * constructor copies the contours and, in fill mode, tessellates them once into elements of
 * 1-based indices. GetGeometry replays those elements as triangles, or gives the closed contour
 * outlines when there are no indices. A polygon that the tessellator refuses therefore still
 * yields its outline, with the cause kept in fillError_. The text reports nothing but its
 * position.
 */
#include "NUV2DPrimitives.h"

#include <cmath>
#include <string>

#include "NUVGraphicPrimitive.h"
#include "nuv/tess/tessellate.h"

NUVImplementHostClass(NUV2DPolyPolygonGP, NUVGraphicPrimitive)
    NUVImplementHostClass(NUV2DGeometricTextGP, NUVGraphicPrimitive)

        NUV2DPolyPolygonGP::NUV2DPolyPolygonGP(const float* xy, int nbContours,
                                               const int* pointsPerContour, int fillMode,
                                               int drawFlags)
    : fillMode_(fillMode), drawFlags_(drawFlags) {
  if (nbContours < 1 || !pointsPerContour) {
    if (fillMode_) fillError_ = "no contour";
    return;
  }
  long long total = 0;
  contourSizes_.assign(pointsPerContour, pointsPerContour + nbContours);
  // A negative size becomes 0 so that later offsets stay in step with the copied points: sizes 4,
  // -2, 3 become 4, 0, 3, with a total of 7 points and 14 floats.
  for (int& s : contourSizes_) {
    if (s < 0) {
      fillError_ = "a contour has a negative point count";
      s = 0;
    }
    total += s;
  }
  if (xy && total > 0) xy_.assign(xy, xy + 2 * total);
  if (!xy && total > 0) {
    // Zero sizes keep the number of contours but stop GetGeometry from reading the empty xy_.
    contourSizes_.assign(contourSizes_.size(), 0);
    fillError_ = "contour points missing";
  }
  // Leaving here keeps indices_ empty, which is what selects the outline in GetGeometry.
  if (!fillMode_ || !fillError_.empty()) return;

  std::vector<nuv::tess::Point2> points(static_cast<size_t>(total));
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = {double(xy_[2 * i]), double(xy_[2 * i + 1])};
  const nuv::tess::Tessellation t = nuv::tess::Tessellate(points, contourSizes_);
  if (!t.ok()) {
    fillError_ = std::string(nuv::tess::TessStatusName(t.status)) +
                 (t.reason.empty() ? "" : ": " + t.reason);
    return;
  }
  if (t.triangles.empty()) return;
  // All triangles go into one element, so two triangles give a single entry of size 6.
  elementTypes_.push_back(kTriangles);
  elementSizes_.push_back(int(t.triangles.size() * 3));
  indices_.reserve(t.triangles.size() * 3);
  // The tessellator counts points from 0 through all contours; the stored indices count from 1,
  // and vertex in GetGeometry takes the 1 off again.
  for (const auto& tri : t.triangles)
    for (int v : tri) indices_.push_back(v + 1);
}

bool NUV2DPolyPolygonGP::GetElement(int i, int& type, int& nbIndices) const {
  // On false, type and nbIndices keep the caller's values.
  if (i < 0 || i >= GetNbElements()) return false;
  type = elementTypes_[size_t(i)];
  nbIndices = elementSizes_[size_t(i)];
  return true;
}

void NUV2DPolyPolygonGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  auto vertex = [&](int oneBased) {
    const size_t k = size_t(oneBased - 1) * 2;
    return NUVMathPoint(xy_[k], xy_[k + 1], 0.0);
  };
  if (!indices_.empty()) {
    size_t at = 0;
    for (size_t e = 0; e < elementTypes_.size(); ++e) {
      const int* idx = indices_.data() + at;
      const int n = elementSizes_[e];
      if (elementTypes_[e] == kTriangles) {
        for (int i = 0; i + 2 < n; i += 3)
          out.triangles.push_back({vertex(idx[i]), vertex(idx[i + 1]), vertex(idx[i + 2])});
      } else if (elementTypes_[e] == kStrip) {
        // Indices 1 2 3 4 give the triangles 1 2 3 and 3 2 4; the swap on odd steps keeps the
        // orientation.
        for (int i = 0; i + 2 < n; ++i)
          if (i % 2 == 0)
            out.triangles.push_back({vertex(idx[i]), vertex(idx[i + 1]), vertex(idx[i + 2])});
          else
            out.triangles.push_back({vertex(idx[i + 1]), vertex(idx[i]), vertex(idx[i + 2])});
      } else if (elementTypes_[e] == kFan) {
        for (int i = 1; i + 1 < n; ++i)
          out.triangles.push_back({vertex(idx[0]), vertex(idx[i]), vertex(idx[i + 1])});
      }
      // Advances for an element of any type, so one that matches no branch is skipped without
      // shifting the next.
      at += size_t(n);
    }
    return;
  }
  size_t start = 0;
  for (int size : contourSizes_) {
    for (int i = 0; i < size; ++i) {
      // The modulo closes the contour: with start 4 and size 3, the last segment runs from 7 back
      // to 5. A contour of one point gives a equal to b and no segment.
      const int a = int(start) + i + 1, b = int(start) + (i + 1) % size + 1;
      if (a != b) out.segments.push_back({vertex(a), vertex(b)});
    }
    start += size_t(size);
  }
}

NUV2DGeometricTextGP::NUV2DGeometricTextGP(const NUVMathPoint2Df& position, const char* text,
                                           float height, int param1, int param2, int param3,
                                           NUVFont* font, int param4, float fparam1, float fparam2,
                                           float fparam3, float fparam4, int param5, int param6)
    : position_(position),
      text_(text ? text : ""),
      height_(height),
      font_(font),
      params_{param1, param2, param3, param4, param5, param6},
      fparams_{fparam1, fparam2, fparam3, fparam4} {}

void NUV2DGeometricTextGP::ImmediateDraw(NUVRender& render, const NUVViewpoint*,
                                         const NUVViewport*) {
  render.DrawPrimitive(*this);
}

// The height and the string do not enter the geometry, so bounds taken from it cover the position
// and not the extent of the text.
void NUV2DGeometricTextGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  out.points.push_back(NUVMathPoint(position_.x, position_.y, 0.0));
}
