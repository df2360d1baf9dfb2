// Measure services: the geometry of picked elements (a vertex, an edge, a face of a product's
// representation) as measurable objects.
//
// A picked element answers NUVIMeasurableInContext and the measurable interface of its kind, in
// its representation's own frame. Given the axis of its context (the product's absolute
// position applied to the default axis), GetGeometryInContext gives a new measurable of the same
// kind in world coordinates. Elements also answer NUVIPathAccess: their path runs from the root
// product down to the product that carries them, then the element itself.
//
// Conventions: millimetres; directions returned unit (a line's, an axis'); points as three
// doubles. A query whose value is unknown (a radius that was not measured) fails with E_FAIL and
// leaves its output untouched.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"
#include "NUVMathPlane.h"
#include "NUVMathPoint.h"
#include "NUVMathTransformation.h"
#include "NUVMathVector.h"
#include "NUVString.h"

class NUVPathElement;

NUVDeclareIID(NUVIMeasurable, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e11");
class NUVIMeasurable : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIMeasurable)
};
NUVDeclareVar(NUVIMeasurable);

NUVDeclareIID(NUVIMeasurablePoint, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e12");
class NUVIMeasurablePoint : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurablePoint)
 public:
  virtual HRESULT GetPoint(double point[3]) = 0;
};
NUVDeclareVar(NUVIMeasurablePoint);

// A straight segment: origin (its start), unit direction, and its start, middle and end.
NUVDeclareIID(NUVIMeasurableLine, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e13");
class NUVIMeasurableLine : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableLine)
 public:
  virtual HRESULT GetOrigin(double origin[3]) = 0;
  virtual HRESULT GetDirection(double direction[3]) = 0;
  virtual HRESULT GetPoints(double start[3], double middle[3], double end[3]) = 0;
};
NUVDeclareVar(NUVIMeasurableLine);

NUVDeclareIID(NUVIMeasurableCircle, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e14");
class NUVIMeasurableCircle : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableCircle)
 public:
  virtual HRESULT GetCenter(double centre[3]) = 0;
  // Unit normal of the circle's plane.
  virtual HRESULT GetAxis(double direction[3]) = 0;
  virtual HRESULT GetRadius(double& radius) = 0;
};
NUVDeclareVar(NUVIMeasurableCircle);

// A cylinder or a cone: the axis query gives a point of the axis (A) and two points of the axis
// one millimetre apart (B, C), so that C - B is the axis direction.
NUVDeclareIID(NUVIMeasurableCylinder, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e15");
class NUVIMeasurableCylinder : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableCylinder)
 public:
  virtual HRESULT GetAxis(double point[3], double start[3], double end[3]) = 0;
  virtual HRESULT GetRadius(double& radius) = 0;
};
NUVDeclareVar(NUVIMeasurableCylinder);

NUVDeclareIID(NUVIMeasurableCone, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e16");
class NUVIMeasurableCone : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableCone)
 public:
  virtual HRESULT GetAxis(double point[3], double start[3], double end[3]) = 0;
};
NUVDeclareVar(NUVIMeasurableCone);

NUVDeclareIID(NUVIMeasurableSphere, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e17");
class NUVIMeasurableSphere : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableSphere)
 public:
  virtual HRESULT GetCenter(double centre[3]) = 0;
  virtual HRESULT GetRadius(double& radius) = 0;
};
NUVDeclareVar(NUVIMeasurableSphere);

// A planar face: origin and two orthonormal directions (their cross product is the face's
// outward normal).
NUVDeclareIID(NUVIMeasurablePlane, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e18");
class NUVIMeasurablePlane : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurablePlane)
 public:
  virtual HRESULT GetPlane(NUVMathPlane& plane) = 0;
};
NUVDeclareVar(NUVIMeasurablePlane);

NUVDeclareIID(NUVIMeasurableAxisSystem, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e19");
class NUVIMeasurableAxisSystem : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableAxisSystem)
 public:
  virtual HRESULT GetAxis(NUVMathAxis& axis) = 0;
};
NUVDeclareVar(NUVIMeasurableAxisSystem);

// Kinds measured no further: any other curve, any other surface, a solid.
NUVDeclareIID(NUVIMeasurableCurve, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e1a");
class NUVIMeasurableCurve : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableCurve)
};
NUVDeclareIID(NUVIMeasurableSurface, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e1b");
class NUVIMeasurableSurface : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableSurface)
};
NUVDeclareIID(NUVIMeasurableVolume, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e1c");
class NUVIMeasurableVolume : public NUVIMeasurable {
  NUVDeclareInterface(NUVIMeasurableVolume)
};

NUVDeclareIID(NUVIMeasurableInContext, "a3c81f20-6b5e-4d97-8e21-4f0b9c7d2e1d");
class NUVIMeasurableInContext : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIMeasurableInContext)
 public:
  // The class name of the element's measurable interface ("NUVIMeasurableLine").
  virtual NUVString GetMeasurableType() = 0;
  // The context's axis (kept; the default axis until set).
  virtual void SetContextAxis(const NUVMathAxis& axis) = 0;
  virtual NUVMathAxis GetContextAxis() = 0;
  // The geometry placed by axis (the element's frame mapped onto it): a new measurable of the
  // element's kind. E_FAIL (out null) when axis is not a proper frame.
  virtual HRESULT GetGeometryInContext(const NUVMathAxis& axis, NUVIMeasurable_var& out) = 0;
  // Same, with the axis set last.
  HRESULT GetGeometryInContext(NUVIMeasurable_var& out) {
    return GetGeometryInContext(GetContextAxis(), out);
  }
  // The surface point and outward unit normal of the pick on a face the element was made from,
  // placed by axis; E_FAIL when it was made from no pick on a face.
  virtual HRESULT GetPickedSurfacePoint(const NUVMathAxis& axis, NUVMathPoint& point,
                                        NUVMathVector& normal) {
    (void)axis, (void)point, (void)normal;
    return E_FAIL;
  }
};
NUVDeclareVar(NUVIMeasurableInContext);

// A measured geometry, as the services fill it.
struct NUVMeasureGeometry {
  enum class Kind {
    kNone,
    kPoint,
    kLine,
    kCircle,
    kCylinder,
    kCone,
    kSphere,
    kPlane,
    kAxisSystem,
    kCurve,
    kSurface,
    kVolume
  };
  Kind kind = Kind::kNone;
  // Point; line start; circle and sphere centre; plane origin; a point of a cylinder's or cone's
  // axis; axis system origin.
  NUVMathPoint origin;
  // Line direction, circle normal, cylinder and cone axis: unit. Plane normal.
  NUVMathVector direction;
  // Plane and axis system directions (orthonormal); axis system's third in direction.
  NUVMathVector first, second;
  double length = 0.0;   // line
  double radius = -1.0;  // circle, cylinder, sphere; negative: not measured
  // A face measured at a pick: the surface's point nearest the pick and the face's outward unit
  // normal there.
  bool picked = false;
  NUVMathPoint pickPoint;
  NUVMathVector pickNormal;

  // The geometry mapped by t (a rigid placement: lengths kept).
  NUVMeasureGeometry Transformed(const NUVMathTransformation& t) const;
};

// The class name of kind's measurable interface ("" for kNone).
const char* NUVMeasurableTypeName(NUVMeasureGeometry::Kind kind);

// A measurable of world geometry g; null for kNone or a geometry with a null direction where
// its kind needs one.
NUVIMeasurable_var NUVMakeMeasurable(const NUVMeasureGeometry& g);

// A picked element: local geometry g carried by the products of fathers (from the root product
// down to the carrying product; null: none). Null as NUVMakeMeasurable.
NUVIMeasurableInContext_var NUVMakeMeasurableElement(const NUVMeasureGeometry& g,
                                                     const NUVPathElement* fathers);

// The transformation that maps the default axis onto axis; false when axis is not a frame
// (a null or non-finite direction, or directions in one plane).
bool NUVTransformationOfAxis(const NUVMathAxis& axis, NUVMathTransformation& out);
