// The section grid's drawing, recomputed at every draw: the frame of the plane's rectangle, a
// title naming the coordinate mode, lines (or crosses at their crossings) every step from the
// centre, and a value label at both ends of each line, in the user's current length unit.
//
// The primitive draws in the grid frame (n, s, t): n = 0, s along the first axis, t along the
// second. Its placement (not owned: the grid rep's) gives the world directions of the three
// axes and the world position of the origin. Steps are used by their size; a step that is not
// finite and positive after the fallbacks draws no lines. At most kMaxLines positions are
// visited per family and draw, from the centre outwards.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVGraphicPrimitive.h"
#include "NUVMathPointf.h"
#include "NUVMathVectorf.h"
#include "NUVOrvRegistration.h"

class NUVSiLaGridGP : public NUVDynamicGP {
  NUVOrvDeclareClass
 public:
  static constexpr int kMaxLines = 4001;

  NUVSiLaGridGP(float firstStep = 100, float secondStep = 100, float firstExtent = 1000,
                float secondExtent = 1000, int style = 0, int coordMode = 0, int displayMode = 1);
  void SetMatrix(const NUV4x4Matrix* placement);
  void SetBounds(const NUVMathPointf& cornerB, const NUVMathPointf& cornerA);
  void SetCoordMode(int mode);
  NUVMathVectorf ComputeAbsoluteOffset() const;
  void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                     const NUVViewport* viewport) override;
  // The frame's four sides, so that viewers frame and pick the grid's rectangle.
  void GetGeometry(NUVPrimitiveGeometry& out) const override;

  int GetAxisAlignedKind() const { return kind_; }
  float GetUnitFactor() const { return unit_; }
  void GetSteps(float& first, float& second) const { first = step1_, second = step2_; }
  // The snap of absolute mode: x / h rounded half away from zero for x >= 0, toward zero below.
  static double Snap(double x, double h);

 protected:
  ~NUVSiLaGridGP() override = default;

 private:
  void DrawLabels(int axis, int index, const NUVMathPointf& p, NUVRender& render);
  void DrawCrosses(int axis, int count, float position, float filterLength, NUVRender& render);
  void Text(NUVRender& render, const NUVMathPointf& p, const char* text, int anchor);

  int style_, displayMode_, coordMode_;
  float step1_, step2_, extent1_, extent2_;
  int kind_ = 0;
  const NUV4x4Matrix* placement_ = nullptr;
  float origin_[3] = {0, 0, 0};
  float first_[3] = {0, 1, 0};
  float second_[3] = {0, 0, 1};
  float bounds_[4] = {0, 0, 0, 0};  // s max, s min, t max, t min
  int flipS_ = 0, flipT_ = 0;
  float unit_ = 1.0f;
};

// u: the length of one of the user's current length units in model units (1 without the host's
// "LENGTH" magnitude).
float NUVSiLaLengthUnitFactor();
