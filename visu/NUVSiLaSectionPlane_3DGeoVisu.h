// 3D representation of a section plane: triad, outline, translucent face or diagonals, and the
// far rectangle, edges and walls of a slice or a box, in the plane's own frame.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVIContainer.h"
#include "NUVISiSectionPlane.h"
#include "NUVIVisu.h"
#include "NUVOrvRegistration.h"

class NUV3DViewer;
class NUVDocument;

NUVDeclareIID(NUVSiLaSectionPlane_3DGeoVisu, "c41e8a2d-7f3b-4e69-a0d5-2b9c6e1f8a37");

class NUVSiLaSectionPlane_3DGeoVisu : public NUVExtIVisu {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_3DGeoVisu();
  // A new bag (the caller's reference), null when the object is not a section plane.
  NUVRep* BuildRep() override;
  // Every face of the surfacic children of rep takes the colour of values, translucent (alpha
  // 128); the property type is not consulted. Null rep: the base behaviour.
  void SetMeshGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                               NUVVisPropertiesValues& values) override;
  void SetShowGraphicAttribute(NUVRep* rep, NUVVisPropertiesValues& values) override;

  // The class identifier under which other code asks a plane for this extension (Of).
  static const IID& ClassId() { return IID_NUVSiLaSectionPlane_3DGeoVisu; }
  // The 3D visualisation extension of a plane (any pointer of the feature), or null. No reference
  // is added: it lives as long as the feature.
  static NUVSiLaSectionPlane_3DGeoVisu* Of(NUVBaseUnknown* plane);

  // Rebuilds the clipping of the plane's viewers from the planes of its container (or its own
  // box): the viewer of its section window when it has one, and the 3D viewer of the first window
  // of the current layout that shows the plane's document. The argument is not used.
  void Apply3DCut(int = 0);
  // 1 when plane takes part in the 3D cut, else 0 (null: 0).
  static int IsPlaneShownForCut(NUVISiSectionPlane_var plane);
  // The document's compound changed: the cut is applied again when the plane's review compound
  // is the document's; otherwise every viewer of the current layout loses its clipping. A
  // display event never changes the document (the plane's position stays as stored).
  void OnCompoundNotification();
  // The document's applicative container: its review compound, else its compound container.
  static NUVIContainer_var GetCompoundOfDocument(NUVDocument* document);

  // Size of the last build made while the result was not frozen.
  double GetCachedThickness() const { return thickness_; }
  double GetCachedHeight() const { return height_; }
  double GetCachedWidth() const { return width_; }
  int GetLookFlag() const { return look_; }
  const NUV4x4Matrix& GetPlaneRepMatrix() const { return planeRepMatrix_; }

 protected:
  ~NUVSiLaSectionPlane_3DGeoVisu() override;

 private:
  // Follows the review compound's notification of the plane's document (once).
  void SubscribeToCompound();
  // The clipping entries of this plane's cut into viewer (cleared before).
  void CutInto(NUV3DViewer* viewer, NUVISiSectionPlane* plane);

  int compoundCallback_ = 0;
  int look_ = 0;
  double thickness_ = 0.0;
  NUV4x4Matrix planeRepMatrix_;
  double height_ = 0.0;
  double width_ = 0.0;
};
