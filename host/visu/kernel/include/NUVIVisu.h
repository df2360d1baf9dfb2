// Visualisation interfaces of model objects and the host base class of visual extensions.
//
// NUVI3DGeoVisu (the 3D scene) and NUVIZEBGeoVisu (the review viewers, among them the 2D section
// window) offer the same operations (NUVIVisu). An object answers them through extensions
// derived from NUVExtIVisu, one per interface, registered for its late type.
//
// Representations: BuildRep makes a new representation and hands its reference to the caller.
// The extension keeps a current representation: GetRep builds it on first need, GiveRep returns
// it without building (null when none), RebuildRep replaces it with a new build. Both return a
// pointer that the extension holds (the caller takes a reference of its own to keep it). The
// current representation's controller is the extended object while the extension holds it.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVRep.h"
#include "NUVVisProperties.h"

class NUVPathElement;
class NUVRepPath;
class NUVPickPath;

class NUVIVisu : public virtual NUVBaseUnknown {
 public:
  virtual NUVRep* BuildRep() = 0;
  virtual NUVRep* GiveRep() = 0;
  virtual NUVRep* GetRep() = 0;
  virtual NUVRep* RebuildRep() = 0;
  // Drops the current representation.
  virtual void UnreferenceRep() = 0;
  // Reaction to a notification of the object (NUVModifyShowAttribut, NUVModifyVisProperties,
  // ...): 1 when handled.
  virtual int ModifyRep(NUVBaseUnknown* notification) = 0;
  // 1 when attribute changes of the object carry over to the objects below it.
  virtual int PropagateAttribut() = 0;

  // Picking and highlight, for the visualisation manager's path classes.
  virtual HRESULT BuildRepPath(const NUVPathElement& element, NUVRepPath& path) = 0;
  virtual HRESULT BuildHighlightLook(const NUVPathElement& element, NUVRepPath& path) = 0;
  virtual HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) = 0;

  // Carry a property change over to the primitives of rep (a representation of the object).
  virtual void SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                       NUVVisPropertiesValues& values) = 0;
  virtual void SetMeshGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                       NUVVisPropertiesValues& values) = 0;
  virtual void SetShowGraphicAttribute(NUVRep* rep, NUVVisPropertiesValues& values) = 0;
};

NUVDeclareIID(NUVI3DGeoVisu, "8d3c2f6e-41a7-4b5e-9c0d-2e7f1a6b3c11");
class NUVI3DGeoVisu : public virtual NUVIVisu {
  NUVDeclareInterface(NUVI3DGeoVisu)
};
NUVDeclareVar(NUVI3DGeoVisu);

NUVDeclareIID(NUVIZEBGeoVisu, "8d3c2f6e-41a7-4b5e-9c0d-2e7f1a6b3c12");
class NUVIZEBGeoVisu : public virtual NUVIVisu {
  NUVDeclareInterface(NUVIZEBGeoVisu)
};
NUVDeclareVar(NUVIZEBGeoVisu);

class NUVExtIVisu : public NUVI3DGeoVisu, public NUVIZEBGeoVisu {
  NUVDeclareClass public : NUVExtIVisu() = default;

  // Base: no representation (null).
  NUVRep* BuildRep() override;
  NUVRep* GiveRep() override { return rep_.get(); }
  NUVRep* GetRep() override;
  NUVRep* RebuildRep() override;
  void UnreferenceRep() override;
  // Base: a show change (NUVModifyShowAttribut, or NUVModifyVisProperties of the show type) goes
  // to SetShowGraphicAttribute; other property changes go to SetLineGraphicAttribute (curves,
  // kind 3), SetMeshGraphicAttribute (surfaces, kind 1) or both (kind 0); each on the current
  // representation and returning 1. Anything else: 0.
  int ModifyRep(NUVBaseUnknown* notification) override;
  int PropagateAttribut() override { return 1; }

  // Base: the path classes live with the visualisation manager; E_NOTIMPL here.
  HRESULT BuildRepPath(const NUVPathElement& element, NUVRepPath& path) override;
  HRESULT BuildHighlightLook(const NUVPathElement& element, NUVRepPath& path) override;
  HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) override;

  // Base, nothing for a null rep:
  // - lines: every primitive below rep that is not a face or a filled polygon, and every line,
  //   point and arc representation, gets colour (marker 255 and RGBA, alpha 255) for type 0,
  //   thickness (NUVLimitThickness) for type 4, line type (NUVLimitLineType) for type 3;
  // - mesh: every face of the surfacic representations below rep gets colour for type 0
  //   (keeping its alpha) and alpha = opacity with transparent mode when below 255 for type 1;
  // - show: rep->SetShowMode(1) for no-show, 0 for show.
  void SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                               NUVVisPropertiesValues& values) override;
  void SetMeshGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                               NUVVisPropertiesValues& values) override;
  void SetShowGraphicAttribute(NUVRep* rep, NUVVisPropertiesValues& values) override;

 protected:
  ~NUVExtIVisu() override;

 private:
  void Keep(NUVRep* rep);
  NUVVar<NUVRep> rep_;
  NUVBaseUnknown* controller_ = nullptr;
};
