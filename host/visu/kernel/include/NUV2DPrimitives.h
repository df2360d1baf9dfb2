// Primitives of 2D custom representations: filled poly-polygons and geometric texts.
// 2D coordinates are x, y floats; in 3D they lie in the plane z = 0 of their representation.
#pragma once

#include <string>
#include <vector>

#include "NUVGraphicPrimitive.h"
#include "NUVMath2DCoordinates.h"

class NUVFont;

// A planar region bounded by contours (outer loops, holes, islands), filled under the even-odd
// rule: a contour inside an odd number of others bounds a hole. Orientation is free. A contour is
// closed implicitly; a repeated closing point is tolerated.
//
// At construction the region is tessellated (when fillMode is non-zero) into elements over the
// vertex array, which is a copy of the contour points in order:
// - element type 4: independent triangles, 3 indices each (5 strip and 6 fan are the other types
//   of the list; this primitive produces type 4);
// - one array of 1-BASED vertex indices for all elements, in element order.
// Triangles are counter-clockwise and cover exactly the region. Contours that cross each other or
// themselves, overlap along an edge or have fewer than 3 distinct points cannot be filled: the
// primitive then has no element and GetFillStatus / GetFillError say why (the outlines remain).
class NUV2DPolyPolygonGP : public NUVGraphicPrimitive {
  NUVDeclareClass public : static constexpr int kTriangles = 4;
  static constexpr int kStrip = 5;
  static constexpr int kFan = 6;

  // xy: the points of all contours, 2 floats each; pointsPerContour: nbContours counts.
  // fillMode: non-zero to fill. drawFlags: kept for the drawing (0 or 4 in every use).
  NUV2DPolyPolygonGP(const float* xy, int nbContours, const int* pointsPerContour, int fillMode = 1,
                     int drawFlags = 0);

  int GetNbContours() const { return int(contourSizes_.size()); }
  const int* GetContourSizes() const {
    return contourSizes_.empty() ? nullptr : contourSizes_.data();
  }
  int GetFillMode() const { return fillMode_; }
  int GetDrawFlags() const { return drawFlags_; }

  // Tessellation data. The vertex array holds 2 * GetNbVertices() floats.
  int GetNbVertices() const { return int(xy_.size() / 2); }
  const float* GetVertices() const { return xy_.empty() ? nullptr : xy_.data(); }
  int GetNbElements() const { return int(elementTypes_.size()); }
  // Type and index count of element i (0-based); false out of range.
  bool GetElement(int i, int& type, int& nbIndices) const;
  int GetNbIndices() const { return int(indices_.size()); }
  const int* GetIndices() const { return indices_.empty() ? nullptr : indices_.data(); }

  // True when the region was filled (or no fill was asked); otherwise the reason is in
  // GetFillError.
  bool GetFillStatus() const { return fillError_.empty(); }
  const std::string& GetFillError() const { return fillError_; }

  // The triangles (z = 0) when filled, else the contour outlines as segments.
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV2DPolyPolygonGP() override = default;

 private:
  std::vector<float> xy_;
  std::vector<int> contourSizes_;
  std::vector<int> elementTypes_, elementSizes_, indices_;
  int fillMode_, drawFlags_;
  std::string fillError_;
};

// Text drawn in the 2D plane of its representation with a height in model units. The integer and
// float parameters after the height and the font are kept for the drawing.
class NUV2DGeometricTextGP : public NUVGraphicPrimitive {
  NUVDeclareClass public
      : NUV2DGeometricTextGP(const NUVMathPoint2Df& position, const char* text, float height,
                             int param1 = 0, int param2 = 0, int param3 = 0,
                             NUVFont* font = nullptr, int param4 = 0, float fparam1 = 0.0f,
                             float fparam2 = 0.0f, float fparam3 = 0.0f, float fparam4 = 0.0f,
                             int param5 = 0, int param6 = 0);

  const NUVMathPoint2Df& GetPosition() const { return position_; }
  const char* GetText() const { return text_.c_str(); }
  float GetHeight() const { return height_; }
  // Not owned; null for the default font.
  NUVFont* GetFont() const { return font_; }
  // Integer parameters 1 to 6 and float parameters 1 to 4 in constructor order.
  int GetParam(int i) const { return i >= 1 && i <= 6 ? params_[size_t(i - 1)] : 0; }
  float GetFloatParam(int i) const { return i >= 1 && i <= 4 ? fparams_[size_t(i - 1)] : 0.0f; }

  // Draws through render.DrawPrimitive.
  void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                     const NUVViewport* viewport) override;
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV2DGeometricTextGP() override = default;

 private:
  NUVMathPoint2Df position_;
  std::string text_;
  float height_;
  NUVFont* font_;
  std::array<int, 6> params_;
  std::array<float, 4> fparams_;
};
