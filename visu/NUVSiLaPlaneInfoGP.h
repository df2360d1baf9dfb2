// Coordinate read-out of a section plane: at every draw, the plane's snap point as
// "X=%d Y=%d Z=%f" at the anchor, while the plane snaps; nothing otherwise. x and y are truncated
// towards zero and held to an int's range.
#pragma once

#include <string>

#include "NUVGraphicPrimitive.h"
#include "NUVIZEBSnap.h"
#include "NUVMathPointf.h"
#include "NUVOrvRegistration.h"

class NUVSiLaPlaneInfoGP : public NUVDynamicGP {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaPlaneInfoGP(const NUVMathPointf& anchor = {}, NUVIZEBSnap_var snap = nullptr);
  const NUVMathPointf& GetAnchor() const { return anchor_; }
  // The text the next draw shows; empty while the plane does not snap.
  std::string CurrentText() const;
  void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                     const NUVViewport* viewport) override;

 protected:
  ~NUVSiLaPlaneInfoGP() override = default;

 private:
  NUVMathPointf anchor_;
  NUVIZEBSnap_var snap_;
};
