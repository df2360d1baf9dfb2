// The section window's grid: a bag placed on the section plane holding the grid drawing
// (NUVSiLaGridGP in a custom rep) and the coordinate labels, with the grid's parameters.
//
// Grid frame (n, s, t): n along the plane's normal, s along the first axis (first extent and
// step), t along the second; the grid lies in n = 0, centred on the local origin. Placement of
// the drawing: planeMatrix * childMatrix (column vectors). In absolute mode the child bag is
// shifted so that the lines fall on multiples of the steps in world coordinates on planes
// aligned with the world axes.
#pragma once

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUVMathPointf.h"
#include "NUVOrvRegistration.h"
#include "NUVSiLaGridGP.h"
#include "NUVSiLaTextRep.h"

class NUVSiLaGridRep : public NUV3DBagRep {
  NUVOrvDeclareClass
 public:
  NUVSiLaGridRep(float firstStep = 100, float secondStep = 100, float firstExtent = 1000,
                 float secondExtent = 1000, int orientation = 0);

  void SetMatrix(const NUV4x4Matrix& planeMatrix);
  // Ignored unless the product is positive (and finite) and the values differ.
  void SetSizeGrid(float firstExtent, float secondExtent);
  void GetSizeGrid(float& firstExtent, float& secondExtent) const;
  void SetStepsGrid(float firstStep, float secondStep);
  void GetStepsGrid(float& firstStep, float& secondStep) const;
  // 0 or 1; other values are ignored.
  void SetStyle(int style);
  void SetDisplayMode(int mode);
  void SetCoordMode(int mode);
  int GetStyle() const { return style_; }
  int GetDisplayMode() const { return displayMode_; }
  int GetCoordMode() const { return coordMode_; }

  void SetCoordinates(const NUVMathPointf& picked);
  void SetFurtivesCoordinates(const NUVMathPointf& pointed);
  void EndFurtivesCoordinates();
  void CleanCoordinates();
  void UpdateCoordinates();

  // The snapped point in the grid frame (0, s, t) of a world point.
  NUVMathPointf GetIntersection(const NUVMathPointf& p) const;
  // The value a label shows for a snapped point: plane-frame coordinates in relative mode,
  // world coordinates in absolute mode.
  NUVMathPointf ShownValue(const NUVMathPointf& snapped) const;

  const NUV4x4Matrix& GetChildMatrix() const { return child_; }
  const NUV4x4Matrix& GetPlacement() const { return placement_; }
  NUVSiLaGridGP* GetGridGP() const { return gp_; }
  NUV3DBagRep* GetFixedLabels() const { return fixedLabels_; }
  NUVSiLaCoordRep* GetPointerLabel() const { return pointerLabel_; }

 protected:
  ~NUVSiLaGridRep() override;

 private:
  void CreateGeometry();
  void ComputeCorners();

  int style_ = 0, coordMode_ = 0, displayMode_ = 1, orientation_;
  NUV3DBagRep* childBag_ = nullptr;  // counted reference
  NUV4x4Matrix frame_, child_, placement_, inversePlacement_;
  float step1_, step2_, extent1_, extent2_;
  NUVMathPointf cornerA_, cornerB_;
  NUV3DBagRep* fixedLabels_ = nullptr;       // held by the child bag
  NUVSiLaCoordRep* pointerLabel_ = nullptr;  // held by the child bag
  NUV3DCustomRep* customRep_ = nullptr;      // held by the child bag
  NUVSiLaGridGP* gp_ = nullptr;              // held by the custom rep
};
