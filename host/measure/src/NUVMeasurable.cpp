/*
 * Turns a plain geometry record into reference-counted objects that answer the measurable
 * interface of its kind. Both factories refuse unusable records through Usable, then MakeOf picks
 * the class by kind, either as it is or wrapped in Element, which adds a context axis and a
 * product path. An Element stays in its own frame: a request for placed geometry converts the axis
 * with NUVTransformationOfAxis, maps the record with Transformed and hands it to
 * NUVMakeMeasurable, so the result is a separate object without context or path. Held stores the
 * record, which stays unchanged after construction.
 */
#include <cmath>
#include <memory>

#include "NUVIMeasurable.h"
#include "NUVIPathAccess.h"
#include "NUVPathElement.h"

NUVImplementInterface(NUVIMeasurable, NUVBaseUnknown) NUVImplementInterface(NUVIMeasurablePoint,
                                                                            NUVIMeasurable)
    NUVImplementInterface(NUVIMeasurableLine, NUVIMeasurable)
        NUVImplementInterface(NUVIMeasurableCircle, NUVIMeasurable)
            NUVImplementInterface(NUVIMeasurableCylinder, NUVIMeasurable)
                NUVImplementInterface(NUVIMeasurableCone, NUVIMeasurable)
                    NUVImplementInterface(NUVIMeasurableSphere, NUVIMeasurable)
                        NUVImplementInterface(NUVIMeasurablePlane, NUVIMeasurable)
                            NUVImplementInterface(NUVIMeasurableAxisSystem, NUVIMeasurable)
                                NUVImplementInterface(NUVIMeasurableCurve, NUVIMeasurable)
                                    NUVImplementInterface(NUVIMeasurableSurface, NUVIMeasurable)
                                        NUVImplementInterface(NUVIMeasurableVolume, NUVIMeasurable)
                                            NUVImplementInterface(NUVIMeasurableInContext,
                                                                  NUVBaseUnknown)

                                                namespace {
  using Kind = NUVMeasureGeometry::Kind;

  void Put(const NUVMathPoint& p, double out[3]) {
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
  }
  void Put(const NUVMathVector& v, double out[3]) {
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
  }

  bool Finite(const NUVMathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  }
  bool Finite(const NUVMathPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  }

  // Whether the geometry has what its kind's queries give.
  bool Usable(const NUVMeasureGeometry& g) {
    if (!Finite(g.origin)) return false;
    // The tolerance admits rounding: a norm of 1.0000005 passes, 1.00001 does not.
    auto unit = [](const NUVMathVector& v) {
      return Finite(v) && std::fabs(v.Norm() - 1.0) < 1e-6;
    };
    switch (g.kind) {
      case Kind::kNone:
        return false;
      case Kind::kLine:
        return unit(g.direction) && std::isfinite(g.length) && g.length > 0.0;
      case Kind::kCircle:
      case Kind::kCylinder:
      case Kind::kCone:
        return unit(g.direction);
      case Kind::kPlane:
      case Kind::kAxisSystem:
        return unit(g.first) && unit(g.second) && unit(g.direction);
      // Points, spheres, curves, surfaces and volumes need just a finite origin. A missing radius
      // is no reason to refuse a geometry; the radius query fails instead.
      default:
        return true;
    }
  }

  // The geometry every measurable of the services holds.
  class Held {
   public:
    explicit Held(const NUVMeasureGeometry& g) : g_(g) {}
    const NUVMeasureGeometry& Geometry() const { return g_; }

   protected:
    HRESULT Radius(double& r) const {
      // Negated so that NaN fails along with negative values; a zero radius passes.
      if (!(g_.radius >= 0.0) || !std::isfinite(g_.radius)) return E_FAIL;
      r = g_.radius;
      return S_OK;
    }
    HRESULT Axis(double point[3], double start[3], double end[3]) const {
      // Point and start are both the origin, and the unit direction puts end one millimetre
      // further: origin (0, 0, 5) with direction (0, 0, 1) gives (0, 0, 5) twice, then (0, 0, 6).
      if (!point || !start || !end) return E_FAIL;
      Put(g_.origin, point);
      Put(g_.origin, start);
      Put(g_.origin + g_.direction, end);
      return S_OK;
    }
    // In the element's own frame inside an Element, already placed in the object its
    // GetGeometryInContext returns.
    NUVMeasureGeometry g_;
  };

  class Point : public NUVIMeasurablePoint, public Held {
   public:
    using Held::Held;
    HRESULT GetPoint(double p[3]) override {
      if (!p) return E_FAIL;
      Put(g_.origin, p);
      return S_OK;
    }
  };

  class Line : public NUVIMeasurableLine, public Held {
   public:
    using Held::Held;
    HRESULT GetOrigin(double o[3]) override {
      if (!o) return E_FAIL;
      Put(g_.origin, o);
      return S_OK;
    }
    HRESULT GetDirection(double d[3]) override {
      if (!d) return E_FAIL;
      Put(g_.direction, d);
      return S_OK;
    }
    HRESULT GetPoints(double a[3], double b[3], double c[3]) override {
      // All three pointers are checked before the first write, so a failed call leaves no partial
      // result. Origin (0, 0, 0), direction (1, 0, 0) and length 10 give points at x = 0, 5 and
      // 10.
      if (!a || !b || !c) return E_FAIL;
      Put(g_.origin, a);
      Put(g_.origin + g_.direction * (0.5 * g_.length), b);
      Put(g_.origin + g_.direction * g_.length, c);
      return S_OK;
    }
  };

  class Circle : public NUVIMeasurableCircle, public Held {
   public:
    using Held::Held;
    HRESULT GetCenter(double c[3]) override {
      if (!c) return E_FAIL;
      Put(g_.origin, c);
      return S_OK;
    }
    HRESULT GetAxis(double d[3]) override {
      if (!d) return E_FAIL;
      Put(g_.direction, d);
      return S_OK;
    }
    HRESULT GetRadius(double& r) override { return Radius(r); }
  };

  class Cylinder : public NUVIMeasurableCylinder, public Held {
   public:
    using Held::Held;
    HRESULT GetAxis(double a[3], double b[3], double c[3]) override { return Axis(a, b, c); }
    HRESULT GetRadius(double& r) override { return Radius(r); }
  };

  class Cone : public NUVIMeasurableCone, public Held {
   public:
    using Held::Held;
    HRESULT GetAxis(double a[3], double b[3], double c[3]) override { return Axis(a, b, c); }
  };

  class Sphere : public NUVIMeasurableSphere, public Held {
   public:
    using Held::Held;
    HRESULT GetCenter(double c[3]) override {
      if (!c) return E_FAIL;
      Put(g_.origin, c);
      return S_OK;
    }
    HRESULT GetRadius(double& r) override { return Radius(r); }
  };

  class Plane : public NUVIMeasurablePlane, public Held {
   public:
    using Held::Held;
    HRESULT GetPlane(NUVMathPlane& p) override {
      // The normal is not passed on, so first x second has to reproduce direction; whoever fills
      // the record must keep that order.
      p = NUVMathPlane(g_.origin, g_.first, g_.second);
      return S_OK;
    }
  };

  class AxisSystem : public NUVIMeasurableAxisSystem, public Held {
   public:
    using Held::Held;
    HRESULT GetAxis(NUVMathAxis& a) override {
      // The third direction is passed as stored, not recomputed from the other two, so a
      // left-handed system is not turned round here.
      a = NUVMathAxis(g_.origin, g_.first, g_.second, g_.direction);
      return S_OK;
    }
  };

  class Curve : public NUVIMeasurableCurve, public Held {
   public:
    using Held::Held;
  };
  class Surface : public NUVIMeasurableSurface, public Held {
   public:
    using Held::Held;
  };
  class Volume : public NUVIMeasurableVolume, public Held {
   public:
    using Held::Held;
  };

  // A picked element of kind M: the measurable in its own frame, its context and its path.
  template <class M>
  class Element : public M, public NUVIMeasurableInContext, public NUVIPathAccess {
   public:
    // The path is assigned to a member, so no pointer to the caller's object is kept; null leaves
    // the default path.
    Element(const NUVMeasureGeometry& g, const NUVPathElement* fathers) : M(g) {
      if (fathers) fathers_ = *fathers;
    }
    // this-> is required: Geometry comes from the template parameter M, and a plain name would not
    // be looked up there.
    NUVString GetMeasurableType() override { return NUVMeasurableTypeName(this->Geometry().kind); }
    // Stored without a check; an axis that is not a frame shows up as E_FAIL once geometry is
    // asked for.
    void SetContextAxis(const NUVMathAxis& axis) override { axis_ = axis; }
    NUVMathAxis GetContextAxis() override { return axis_; }
    HRESULT GetGeometryInContext(const NUVMathAxis& axis, NUVIMeasurable_var& out) override {
      // Cleared first so that a failure cannot leave an earlier result in the caller's variable.
      out = nullptr;
      NUVMathTransformation t;
      if (!NUVTransformationOfAxis(axis, t)) return E_FAIL;
      // NUVMakeMeasurable checks the mapped record again, so an origin that overflows to infinity
      // ends in E_FAIL with out null.
      out = NUVMakeMeasurable(this->Geometry().Transformed(t));
      return out ? S_OK : E_FAIL;
    }
    using NUVIMeasurableInContext::GetGeometryInContext;
    HRESULT GetPickedSurfacePoint(const NUVMathAxis& axis, NUVMathPoint& point,
                                  NUVMathVector& normal) override {
      NUVMathTransformation t;
      if (!this->Geometry().picked || !NUVTransformationOfAxis(axis, t)) return E_FAIL;
      const NUVMeasureGeometry g = this->Geometry().Transformed(t);
      point = g.pickPoint, normal = g.pickNormal;
      return S_OK;
    }
    NUVPathElement* GetPathElement() override {
      // Works on a new copy each time: adding this element to fathers_ itself would lengthen the
      // stored path with every call. The cast settles which of the object's interfaces is added.
      auto* path = new NUVPathElement(fathers_);
      path->AddChildElement(static_cast<NUVIMeasurableInContext*>(this));
      return path;
    }

   private:
    NUVPathElement fathers_;
    NUVMathAxis axis_;
  };

}  // namespace

NUVMeasureGeometry NUVMeasureGeometry::Transformed(const NUVMathTransformation& t) const {
  NUVMeasureGeometry g = *this;
  g.origin = t * origin;
  // Mapping can change a direction's length, and Usable demands unit ones. A null vector is
  // returned as mapped, which avoids a division by zero for directions the kind does not use.
  auto mapUnit = [&t](const NUVMathVector& v) {
    NUVMathVector w = t * v;
    const double n = w.Norm();
    return n > 0.0 ? w / n : w;
  };
  // The determinant is a volume factor, its cube root a length factor; the absolute value keeps a
  // mirrored frame from giving negative lengths. Perpendicular axis directions of length 2 give
  // determinant 8 and scale 2, so a length of 10 becomes 20.
  const double scale = std::cbrt(std::fabs(t.GetDeterminant()));
  g.direction = mapUnit(direction);
  g.first = mapUnit(first);
  g.second = mapUnit(second);
  g.pickPoint = t * pickPoint;
  g.pickNormal = mapUnit(pickNormal);
  g.length = length * scale;
  // A negative radius is a mark, not a size, so it is carried over unscaled.
  if (radius >= 0.0) g.radius = radius * scale;
  return g;
}

const char* NUVMeasurableTypeName(NUVMeasureGeometry::Kind kind) {
  // There is no default, so a compiler that checks switches over enums can report a kind added
  // without a name. GetMeasurableType hands these strings to callers, so they must match the
  // interface names exactly.
  switch (kind) {
    case Kind::kPoint:
      return "NUVIMeasurablePoint";
    case Kind::kLine:
      return "NUVIMeasurableLine";
    case Kind::kCircle:
      return "NUVIMeasurableCircle";
    case Kind::kCylinder:
      return "NUVIMeasurableCylinder";
    case Kind::kCone:
      return "NUVIMeasurableCone";
    case Kind::kSphere:
      return "NUVIMeasurableSphere";
    case Kind::kPlane:
      return "NUVIMeasurablePlane";
    case Kind::kAxisSystem:
      return "NUVIMeasurableAxisSystem";
    case Kind::kCurve:
      return "NUVIMeasurableCurve";
    case Kind::kSurface:
      return "NUVIMeasurableSurface";
    case Kind::kVolume:
      return "NUVIMeasurableVolume";
    case Kind::kNone:
      break;
  }
  return "";
}

namespace {
// Choice for MakeOf that creates the class itself, for geometry without context.
template <class M>
struct Plain {
  using Type = M;
};
// Choice for MakeOf that wraps the class in Element, whose constructor also takes the fathers.
template <class M>
struct InContext {
  using Type = Element<M>;
};

// One switch serves both factories: How turns the class of the kind into the type to create, and
// args follow g into its constructor, none for Plain and the fathers for InContext. The caller
// takes over the new object's first reference and must release it.
template <template <class> class How, class... Args>
NUVBaseUnknown* MakeOf(const NUVMeasureGeometry& g, Args... args) {
  switch (g.kind) {
    case Kind::kPoint:
      return new typename How<Point>::Type(g, args...);
    case Kind::kLine:
      return new typename How<Line>::Type(g, args...);
    case Kind::kCircle:
      return new typename How<Circle>::Type(g, args...);
    case Kind::kCylinder:
      return new typename How<Cylinder>::Type(g, args...);
    case Kind::kCone:
      return new typename How<Cone>::Type(g, args...);
    case Kind::kSphere:
      return new typename How<Sphere>::Type(g, args...);
    case Kind::kPlane:
      return new typename How<Plane>::Type(g, args...);
    case Kind::kAxisSystem:
      return new typename How<AxisSystem>::Type(g, args...);
    case Kind::kCurve:
      return new typename How<Curve>::Type(g, args...);
    case Kind::kSurface:
      return new typename How<Surface>::Type(g, args...);
    case Kind::kVolume:
      return new typename How<Volume>::Type(g, args...);
    case Kind::kNone:
      break;
  }
  return nullptr;
}
}  // namespace

NUVIMeasurable_var NUVMakeMeasurable(const NUVMeasureGeometry& g) {
  if (!Usable(g)) return nullptr;
  NUVBaseUnknown* made = MakeOf<Plain>(g);
  // out must take its own reference before the one from new is released; in the other order the
  // object would be gone before it could be returned.
  NUVIMeasurable_var out(made);
  if (made) made->Release();
  return out;
}

NUVIMeasurableInContext_var NUVMakeMeasurableElement(const NUVMeasureGeometry& g,
                                                     const NUVPathElement* fathers) {
  if (!Usable(g)) return nullptr;
  NUVBaseUnknown* made = MakeOf<InContext>(g, fathers);
  // Same hand-over of the reference as in NUVMakeMeasurable, but through the context interface,
  // which the plain classes do not have.
  NUVIMeasurableInContext_var out(made);
  if (made) made->Release();
  return out;
}

bool NUVTransformationOfAxis(const NUVMathAxis& axis, NUVMathTransformation& out) {
  const NUVMathPoint& o = axis.GetOrigin();
  const NUVMathVector &u = axis.GetFirstDirection(), &v = axis.GetSecondDirection(),
                      &w = axis.GetThirdDirection();
  if (!Finite(o) || !Finite(u) || !Finite(v) || !Finite(w)) return false;
  // Volume of the box spanned by the three directions: zero when they lie in one plane, negative
  // for a left-handed frame, which is accepted too.
  const double volume = u.Cross(v).Dot(w);
  // Compared with the product of the lengths, so short directions are not mistaken for flat ones:
  // perpendicular ones of length 0.001 give 1e-9 against a limit of 1e-21. The negation also
  // refuses a NaN volume.
  if (!(std::fabs(volume) > 1e-12 * u.Norm() * v.Norm() * w.Norm()) || volume == 0.0) return false;
  out = NUVMathTransformation(u, v, w, NUVMathVector(o.x, o.y, o.z));
  return true;
}
