// Representations: the graph of drawable objects that viewers show.
//
// Ownership. Representations are reference-counted host objects forming a directed acyclic
// graph. A new representation carries one reference, owned by its creator. A representation that
// holds others (a bag's children, a 2D-to-3D rep's 2D rep, a level of detail) takes a reference
// of its own on each, so a representation may have several parents and lives while any of them,
// or any other holder, keeps it. Destroy gives up the caller's reference (like Release); when the
// last one goes, the representation releases what it holds. The usual sequence is therefore:
//   auto* rep = new NUV3DCustomRep(gp, attributes);  gp->Release();
//   bag->AddChild(rep);  rep->Release();              // the bag now holds it
//
// Attributes. Every representation carries its own graphic attribute set (its "own attribute",
// NUVGraphicAttributeSet): its no-show bit hides it and everything below it; a colour (marker 255
// or a palette index) or a thickness (non-zero) in it is inherited by the primitives below that
// have none of their own.
//
// State flags (GetFlags): kColorSetFlag when a colour was given to the representation itself
// (SetColor, SetColorRGBA), kAttributeSetFlag when its attribute set was replaced
// (SetGraphicAttributeSet), kNoPickFlag while it is excluded from picking (pick mode 1).
//
// Bounding sphere (GetBoundingElement), in the coordinates the representation's parent sees it in
// (a bag's sphere includes the bag's own matrix): the sphere set by SetBoundingElement, grown to
// contain the geometry of the representation and of everything below it, so that it always
// contains every vertex.
//
// Threads: the graph is built and changed on one thread. Once it no longer changes, primitives
// may be read from several threads (GetPrimitive, GetGeometry, NUV3DFaceGP::Get), but not
// GetBoundingElement, which computes and caches on first use.
#pragma once

#include <cstdint>
#include <vector>

#include "NUV3DBoundingSphere.h"
#include "NUV4x4Matrix.h"
#include "NUVBaseUnknown.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVGraphicPrimitive.h"

class NUVRep : public virtual NUVBaseUnknown {
  NUVDeclareClass
 public:
  static constexpr uint32_t kNoPickFlag = 0x001;
  static constexpr uint32_t kColorSetFlag = 0x004;
  static constexpr uint32_t kAttributeSetFlag = 0x400;

  // Gives up the caller's reference.
  void Destroy() { Release(); }
  // Removes the representation's content (children, primitives); attributes stay.
  virtual void Empty() {}

  // 1 for 3D representations (NUV3DRep and its kinds), 0 for 2D ones.
  virtual int IsA3DRep() const { return 0; }

  // ---- own attribute ----
  const NUVGraphicAttributeSet& GetGraphicAttributeSet() const { return attribute_; }
  NUVGraphicAttributeSet& GetGraphicAttributeSet() { return attribute_; }
  // Replaces the own attribute (the no-show bit is kept: use SetShowMode for it).
  void SetGraphicAttributeSet(const NUVGraphicAttributeSet& attribute);
  // Colour marker of the own attribute (255 own colour, 253 none, other palette index).
  void SetColor(unsigned marker);
  // Own colour: marker 255 and the colour.
  void SetColorRGBA(unsigned red, unsigned green, unsigned blue, unsigned alpha);
  // Raw field writes on the own attribute.
  void SetThickness(unsigned thickness) { attribute_.SetThickness(thickness); }
  void SetLineType(unsigned lineType) { attribute_.SetLineType(lineType); }
  void SetType(unsigned displayField) { attribute_.SetType(displayField); }

  // ---- show and pick ----
  // mode 1 hides the representation (no-show), 0 shows it; the second argument is not used.
  void SetShowMode(int mode, int = 0);
  int GetShowMode() const { return attribute_.IsHidden(); }
  int IsHidden() const { return attribute_.IsHidden(); }
  // mode 1 excludes the representation and everything below it from picking, 0 includes it.
  void SetPickMode(int mode, int = 0);
  int GetPickMode() const { return (flags_ & kNoPickFlag) ? 1 : 0; }
  uint32_t GetFlags() const { return flags_; }

  // Object the representation stands for when picked (not held: the visualisation extension that
  // sets it clears it before the object goes). Null when none.
  NUVBaseUnknown* GetControllerId() const { return controller_; }
  void SetControllerId(NUVBaseUnknown* controller) { controller_ = controller; }

  // ---- bounding sphere ----
  const NUV3DBoundingSphere& GetBoundingElement() const;
  void SetBoundingElement(const NUV3DBoundingSphere& sphere);
  // The sphere set by SetBoundingElement alone (empty when none).
  const NUV3DBoundingSphere& GetDeclaredBoundingElement() const { return declared_; }
  // To call after changing the geometry of a primitive already held by the representation.
  void InvalidateBounds();

  // ---- graph access used by traversals ----
  // Representations held below this one, in drawing order (children of bags, the 2D rep of a
  // 2D-to-3D rep, the first level of a level of detail).
  virtual int GetSubRepCount() const { return 0; }
  virtual NUVRep* GetSubRep(int index) const { return nullptr; }
  // Placement of the sub-representations in this one (null: identity).
  virtual const NUV4x4Matrix* GetSubRepPlacement() const { return nullptr; }
  // Primitives drawn by this representation itself, with their attributes (0-based).
  virtual int GetPrimitiveCount() const { return 0; }
  virtual NUVGraphicPrimitive* GetPrimitive(int index) const { return nullptr; }
  virtual const NUVGraphicAttributeSet* GetPrimitiveAttribute(int index) const { return nullptr; }

  // Representations that hold this one (not counted), in the order they took it.
  const std::vector<NUVRep*>& GetParents() const { return parents_; }

 protected:
  NUVRep() = default;
  ~NUVRep() override;

  // Takes a reference on child and records this as one of its parents. Refused (false) for a
  // null child, this representation itself, or one that holds this representation already
  // (a cycle).
  bool AttachSubRep(NUVRep* child);
  // Drops the link made by AttachSubRep and the reference it took.
  void DetachSubRep(NUVRep* child);
  // True when rep is this representation or holds it, directly or further up.
  bool HasAncestorOrSelf(const NUVRep* rep) const;

 protected:
  // Sphere of the own primitives and of everything below.
  virtual NUV3DBoundingSphere ComputeContentBounds() const;

 private:
  NUVGraphicAttributeSet attribute_;
  uint32_t flags_ = 0;
  NUVBaseUnknown* controller_ = nullptr;
  NUV3DBoundingSphere declared_;
  mutable NUV3DBoundingSphere bounds_;
  mutable bool boundsValid_ = false;
  std::vector<NUVRep*> parents_;
};

class NUV3DRep : public NUVRep {
  NUVDeclareClass
 public:
  int IsA3DRep() const override { return 1; }
  // View mode values kept for the drawing (2, 1 for penetration surfaces drawn over the scene).
  void SetViewMode(int mode, int flag) { viewMode_ = mode, viewFlag_ = flag; }
  void GetViewMode(int& mode, int& flag) const { mode = viewMode_, flag = viewFlag_; }
  // Draws the representation's own primitives through render (when it accepts the rep). Kinds
  // that draw something else override it.
  virtual void DrawShading(NUVRender& render, int mode);

 protected:
  NUV3DRep() = default;
  ~NUV3DRep() override = default;

 private:
  int viewMode_ = 0, viewFlag_ = 0;
};
