// 3D representation of a section plane: triad, outline, translucent face or diagonals, and the
// far rectangle, edges and walls of a slice or a box, in the plane's own frame.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVIVisu.h"
#include "NUVOrvRegistration.h"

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

  // Size of the last build made while the result was not frozen.
  double GetCachedThickness() const { return thickness_; }
  double GetCachedHeight() const { return height_; }
  double GetCachedWidth() const { return width_; }
  int GetLookFlag() const { return look_; }
  const NUV4x4Matrix& GetPlaneRepMatrix() const { return planeRepMatrix_; }

 protected:
  ~NUVSiLaSectionPlane_3DGeoVisu() override;

 private:
  int compoundCallback_ = 0;
  int look_ = 0;
  double thickness_ = 0.0;
  NUV4x4Matrix planeRepMatrix_;
  double height_ = 0.0;
  double width_ = 0.0;
};
