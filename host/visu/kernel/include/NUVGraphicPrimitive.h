// Graphic primitives: the drawable items that custom and surfacic representations hold.
//
// Primitives are reference-counted host objects. A new primitive carries one reference, owned by
// its creator; a representation that receives it (AddGP, AddGeomFace, a constructor) takes a
// reference of its own, so the creator still releases its reference (Release or Destroy) when it
// no longer needs the pointer. Every primitive copies the arrays it is built from.
#pragma once

#include <array>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVMath3DCoordinates.h"

class NUVRender;
class NUVViewpoint;
class NUVViewport;
class NUVRep;

// Model-space geometry of a primitive in its representation's coordinates: what a renderer,
// a picker or a bounding computation needs. Primitives that keep a size on screen (fixed arrows,
// texts) give their anchor point only.
struct NUVPrimitiveGeometry {
  std::vector<NUVMathPoint> points;                    // isolated points (markers, anchors)
  std::vector<std::array<NUVMathPoint, 2>> segments;   // line pieces
  std::vector<std::array<NUVMathPoint, 3>> triangles;  // filled area, counter-clockwise as given

  void Clear() {
    points.clear();
    segments.clear();
    triangles.clear();
  }
};

class NUVGraphicPrimitive : public virtual NUVBaseUnknown {
  NUVDeclareClass
 public:
  // Gives up the caller's reference (the primitive lives on while a representation holds it).
  void Destroy() { Release(); }

  // Appends the primitive's geometry to out.
  virtual void GetGeometry(NUVPrimitiveGeometry& out) const;
  // Appends points whose box and farthest point from any centre are those of the geometry (each
  // point of it, once or more): what bounds the primitive.
  virtual void GetBoundsPoints(std::vector<NUVMathPoint>& out) const;
  // Draws the primitive at once through render (the render's current placement and attributes).
  virtual void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                             const NUVViewport* viewport);

 protected:
  NUVGraphicPrimitive() = default;
  ~NUVGraphicPrimitive() override = default;
};

// A primitive that computes what it draws at drawing time (texts that follow the zoom, read-outs).
// Derived classes override ImmediateDraw; the base draws nothing and has no geometry.
class NUVDynamicGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 public:
  void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                     const NUVViewport* viewport) override;

 protected:
  NUVDynamicGP() = default;
  ~NUVDynamicGP() override = default;
};

// What primitives and representations need of a renderer while they draw themselves. The
// renderer (the viewers' offscreen drawing) implements it.
class NUVRender {
 public:
  virtual ~NUVRender() = default;
  // Model units per millimetre of output at a model point (the render's placement applies): a
  // text of h millimetres on screen is h * ratio model units high there.
  virtual float GetMMFromModelRatio(const NUVMathPointf& point) = 0;
  // Draws a primitive now, with the render's current placement and attributes.
  virtual void DrawPrimitive(const NUVGraphicPrimitive& primitive) = 0;
  // Non-zero when the render draws rep in its current pass.
  virtual int AcceptRep(const NUVRep& rep) = 0;
  // A world direction (a viewpoint's up or sight) in the coordinates of the primitive being
  // drawn, so that screen-fixed offsets can be made in them. Default: unchanged.
  virtual NUVMathVector ToLocalDirection(const NUVMathVector& world) { return world; }
};
