// Representations that draw one geometric item of their own: lines, points, arcs, plane and axis
// symbols, cylinders, curved pipes; and the level-of-detail representation. Their geometry is
// drawn with the representation's own attribute set.
#pragma once

#include <vector>

#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVRep.h"

// Base of the representations above: one or more primitives drawn with the own attribute.
class NUV3DGeometryRep : public NUV3DRep {
  NUVDeclareClass public : int GetPrimitiveCount() const override {
    return int(primitives_.size());
  }
  NUVGraphicPrimitive* GetPrimitive(int index) const override;
  const NUVGraphicAttributeSet* GetPrimitiveAttribute(int index) const override;

 protected:
  NUV3DGeometryRep() = default;
  ~NUV3DGeometryRep() override = default;
  // Takes over the creator's reference of gp.
  void AdoptPrimitive(NUVGraphicPrimitive* gp);
  void ClearPrimitives();

 private:
  std::vector<NUVVar<NUVGraphicPrimitive>> primitives_;
};

// Segment from a to b.
class NUV3DLineRep : public NUV3DGeometryRep {
  NUVDeclareClass public : NUV3DLineRep(const NUVMathPointf& a, const NUVMathPointf& b);
  NUV3DLineRep(const NUVMathPoint& a, const NUVMathPoint& b)
      : NUV3DLineRep(NUVMathPointf(a), NUVMathPointf(b)) {}
  void GetPoints(NUVMathPointf& a, NUVMathPointf& b) const { a = a_, b = b_; }

 protected:
  ~NUV3DLineRep() override = default;

 private:
  NUVMathPointf a_, b_;
};

// A symbol at a point (symbol numbers as NUV3DMarkerGP).
class NUV3DPointRep : public NUV3DGeometryRep {
  NUVDeclareClass public : explicit NUV3DPointRep(const NUVMathPointf& point, int symbol = 1);
  const NUVMathPointf& GetPoint() const { return point_; }
  int GetSymbol() const;
  void SetSymbol(int symbol);

 protected:
  ~NUV3DPointRep() override = default;

 private:
  NUVMathPointf point_;
  NUV3DMarkerGP* marker_ = nullptr;  // held by the base
};

// Arc of a circle (NUV3DArcCircleGP conventions) in model units.
class NUV3DArcCircleRep : public NUV3DGeometryRep {
  NUVDeclareClass public
      : NUV3DArcCircleRep(const NUVMathPointf& center, const NUVMathVectorf& normal, float radius,
                          const NUVMathVectorf& start, float startAngle, float endAngle,
                          int flag = 0);
  const NUV3DArcCircleGP* GetArc() const { return arc_; }

 protected:
  ~NUV3DArcCircleRep() override = default;

 private:
  NUV3DArcCircleGP* arc_ = nullptr;  // held by the base
};

// Plane symbol of a fixed size on screen.
class NUV3DPlanRep : public NUV3DGeometryRep {
  NUVDeclareClass public : NUV3DPlanRep(const NUVMathPointf& origin, const NUVMathVectorf& first,
                                        const NUVMathVectorf& second, float size);
  void Get(NUVMathPointf& origin, NUVMathVectorf& first, NUVMathVectorf& second) const;
  NUV3DFixedPlanGP* GetPlane() const { return plane_; }

 protected:
  ~NUV3DPlanRep() override = default;

 private:
  NUV3DFixedPlanGP* plane_ = nullptr;  // held by the base
};

// Axis system: the plane symbol of its first two directions and three fixed arrows.
class NUV3DAxisSystemRep : public NUV3DPlanRep {
  NUVDeclareClass public
      : NUV3DAxisSystemRep(const NUVMathPointf& origin, const NUVMathVectorf& first,
                           const NUVMathVectorf& second, const NUVMathVectorf& third, float size);
  const NUVMathVectorf& GetThirdDirection() const { return third_; }

 protected:
  ~NUV3DAxisSystemRep() override = default;

 private:
  NUVMathVectorf third_;
};

// Three fixed arrows along the U, V and W columns of a matrix, at its O column.
class NUV3DAxisRep : public NUV3DGeometryRep {
  NUVDeclareClass public : NUV3DAxisRep(const NUV4x4Matrix& matrix, int length, int headSize);
  const NUV4x4Matrix* GetMatrix() const { return &matrix_; }

 protected:
  ~NUV3DAxisRep() override = default;

 private:
  NUV4x4Matrix matrix_;
};

// Closed cylinder: base centre, axis (from the base centre to the top centre) and radius.
class NUV3DCylinderRep : public NUV3DGeometryRep {
  NUVDeclareClass public
      : NUV3DCylinderRep(const NUVMathPoint& base, const NUVMathVector& axis, double radius);
  // True when the cylinder has a non-zero radius and axis (it then has a face primitive).
  bool HasGeometry() const { return GetPrimitiveCount() > 0; }
  void Get(NUVMathPoint& base, NUVMathVector& axis, double& radius) const {
    base = base_, axis = axis_, radius = radius_;
  }

 protected:
  ~NUV3DCylinderRep() override = default;

 private:
  NUVMathPoint base_;
  NUVMathVector axis_;
  double radius_;
};

// Tube of a radius along a polyline (xyz floats, 3 per point).
class NUV3DCurvedPipeRep : public NUV3DGeometryRep {
  NUVDeclareClass public : NUV3DCurvedPipeRep(const float* xyz, int nbPoints, float radius);
  bool HasGeometry() const { return GetPrimitiveCount() > 0; }
  const std::vector<float>& GetPath() const { return path_; }
  float GetRadius() const { return radius_; }

 protected:
  ~NUV3DCurvedPipeRep() override = default;

 private:
  std::vector<float> path_;
  float radius_;
};

// Levels of detail: representations of the same thing, the first the finest. Traversals use the
// first level.
class NUV3DLodRep : public NUV3DRep {
  NUVDeclareClass public : NUV3DLodRep() = default;
  // Appends a level (the rep takes a reference); size: the screen size below which the next
  // level is used. False for a null rep or a cycle.
  bool AddLevel(NUVRep* rep, float size);
  int GetNbLevels() const { return int(levels_.size()); }
  NUVRep* GetLevel(int index) const;
  void Empty() override;

  int GetSubRepCount() const override { return levels_.empty() ? 0 : 1; }
  NUVRep* GetSubRep(int index) const override { return index == 0 ? GetLevel(0) : nullptr; }

 protected:
  ~NUV3DLodRep() override;

 private:
  struct Level {
    NUVRep* rep;
    float size;
  };
  std::vector<Level> levels_;
};
