// Line, point, arrow, arc, text and plane primitives of 3D custom representations.
//
// Point arrays are x, y, z floats, three per point, copied at construction. A null array or a
// count below 1 gives an empty primitive. Integer and flag arguments that only the drawing
// interprets are kept as given and returned by their getters.
#pragma once

#include <string>
#include <vector>

#include "NUVGraphicPrimitive.h"
#include "NUVMath3DCoordinates.h"
#include "NUVString.h"

// Connected line through the points (p0-p1, p1-p2, ...); repeat the first point to close it.
class NUV3DPolylineGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DPolylineGP(const float* xyz, int nbPoints, int flag = 1);

  int GetNbPoints() const { return int(xyz_.size() / 3); }
  // 3 * GetNbPoints() floats, or null when empty.
  const float* GetPoints() const { return xyz_.empty() ? nullptr : xyz_.data(); }
  NUVMathPointf GetPoint(int index) const;  // 0-based; the origin out of range
  int GetFlag() const { return flag_; }
  void GetGeometry(NUVPrimitiveGeometry& out) const override;
  // Its points, each once.
  void GetBoundsPoints(std::vector<NUVMathPoint>& out) const override;

 protected:
  ~NUV3DPolylineGP() override = default;

 private:
  std::vector<float> xyz_;
  int flag_;
};

// Independent segments: points 2k and 2k + 1 are one segment; an odd last point is not drawn.
class NUV3DLineGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DLineGP(const float* xyz, int nbPoints, int flag1 = 1, int flag2 = 0);

  int GetNbPoints() const { return int(xyz_.size() / 3); }
  const float* GetPoints() const { return xyz_.empty() ? nullptr : xyz_.data(); }
  NUVMathPointf GetPoint(int index) const;
  int GetNbSegments() const { return GetNbPoints() / 2; }
  void GetFlags(int& flag1, int& flag2) const { flag1 = flag1_, flag2 = flag2_; }
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV3DLineGP() override = default;

 private:
  std::vector<float> xyz_;
  int flag1_, flag2_;
};

// Symbols drawn at points, of a fixed size on screen. symbol: the host's symbol number
// (1 cross, 7 and 9 the distance end marks, 8 a dot, ...).
class NUV3DMarkerGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DMarkerGP(const float* xyz, int nbPoints, int symbol, int flag = 1);
  NUV3DMarkerGP(const NUVMathPointf& point, int symbol, int flag = 1);
  // nbPoints copies of point (1 in every use).
  NUV3DMarkerGP(const NUVMathPointf& point, int nbPoints, int symbol, int flag);

  int GetNbPoints() const { return int(xyz_.size() / 3); }
  const float* GetPoints() const { return xyz_.empty() ? nullptr : xyz_.data(); }
  NUVMathPointf GetPoint(int index) const;
  int GetSymbol() const { return symbol_; }
  void SetSymbol(int symbol) { symbol_ = symbol; }
  int GetFlag() const { return flag_; }
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV3DMarkerGP() override = default;

 private:
  std::vector<float> xyz_;
  int symbol_, flag_;
};

// Arrow of a fixed size on screen starting at the anchor and pointing along direction: a shaft
// of length then a head of headSize (screen units); length 0 draws the head alone. style is kept.
class NUV3DFixedArrowGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DFixedArrowGP(const NUVMathPointf& anchor, const NUVMathVectorf& direction, int length,
                    int headSize, int style);

  const NUVMathPointf& GetAnchor() const { return anchor_; }
  const NUVMathVectorf& GetDirection() const { return direction_; }
  void GetSizes(int& length, int& headSize, int& style) const {
    length = length_, headSize = head_, style = style_;
  }
  // Label drawn at the arrow's tail.
  void AssociateText(const char* text) { text_ = text ? text : ""; }
  const std::string& GetText() const { return text_; }
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV3DFixedArrowGP() override = default;

 private:
  NUVMathPointf anchor_;
  NUVMathVectorf direction_;
  int length_, head_, style_;
  std::string text_;
};

// Arc of an ellipse: centre + cos(a) * r1 * start + sin(a) * r2 * (normal x start) for a from
// startAngle to endAngle (radians), turning counter-clockwise about normal. The directions are
// normalised at construction (start is made orthogonal to normal).
class NUV3DArcEllipseGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DArcEllipseGP(const NUVMathPointf& center, const NUVMathVectorf& normal,
                    const NUVMathVectorf& start, float radius1, float radius2, float startAngle,
                    float endAngle, int flag = 0);

  const NUVMathPointf& GetCenter() const { return center_; }
  const NUVMathVectorf& GetNormal() const { return normal_; }
  const NUVMathVectorf& GetStartDirection() const { return start_; }
  void GetRadii(float& r1, float& r2) const { r1 = r1_, r2 = r2_; }
  void GetAngles(float& a0, float& a1) const { a0 = a0_, a1 = a1_; }
  int GetFlag() const { return flag_; }
  // 1: the radii are screen units around the projected centre (the arc keeps its size on
  // screen); 0: model units.
  void FixArcGP(int fixed) { fixed_ = fixed ? 1 : 0; }
  int IsFixed() const { return fixed_; }
  // Points along the arc (at least 2, one per 1/64 turn), radii taken as model units. The
  // geometry of a fixed arc is its centre alone.
  std::vector<NUVMathPoint> Sample() const;
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV3DArcEllipseGP() override = default;

 private:
  NUVMathPointf center_;
  NUVMathVectorf normal_, start_;
  float r1_, r2_, a0_, a1_;
  int flag_;
  int fixed_ = 0;
};

class NUV3DArcCircleGP : public NUV3DArcEllipseGP {
  NUVDeclareClass
 public:
  // normal: the axis the arc turns about; start: the direction of angle 0.
  NUV3DArcCircleGP(const NUVMathPointf& center, const NUVMathVectorf& normal,
                   const NUVMathVectorf& start, float radius, float startAngle, float endAngle,
                   int flag = 0)
      : NUV3DArcEllipseGP(center, normal, start, radius, radius, startAngle, endAngle, flag) {}
  float GetRadius() const {
    float r1, r2;
    GetRadii(r1, r2);
    return r1;
  }

 protected:
  ~NUV3DArcCircleGP() override = default;
};

// Text of a fixed size on screen at a model point. anchor: which point of the text box sits at
// the position: 1 bottom-left, 2 bottom-right, 3 middle of the left side (the text runs to the
// right of the point), 4 middle of the bottom side (the text stands above), 5 middle of the right
// side (the text ends left of the point), 6 top-left, 7 middle of the top side (the text hangs
// below), 8 top-right; other values: the left end of the baseline.
class NUV3DAnnotationTextGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DAnnotationTextGP(const NUVMathPointf& position, const char* text, int anchor = 3,
                        float angle = 0.0f, int flag = 0);

  const NUVMathPointf& GetPosition() const { return position_; }
  void SetPosition(const NUVMathPointf& p) { position_ = p; }
  const char* GetText() const { return text_.c_str(); }
  void SetText(const char* text) { text_ = text ? text : ""; }
  int GetAnchor() const { return anchor_; }
  float GetAngle() const { return angle_; }
  int GetFlag() const { return flag_; }
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV3DAnnotationTextGP() override = default;

 private:
  NUVMathPointf position_;
  std::string text_;
  int anchor_;
  float angle_;
  int flag_;
};

// Plane symbol of a fixed size on screen: an origin and two directions in the plane.
class NUV3DFixedPlanGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  NUV3DFixedPlanGP(const NUVMathPointf& origin, const NUVMathVectorf& first,
                   const NUVMathVectorf& second, float size);

  void Get(NUVMathPointf& origin, NUVMathVectorf& first, NUVMathVectorf& second) const {
    origin = origin_, first = first_, second = second_;
  }
  float GetSize() const { return size_; }
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUV3DFixedPlanGP() override = default;

 private:
  NUVMathPointf origin_;
  NUVMathVectorf first_, second_;
  float size_;
};
