// Coordinate read-out of a section plane: at every draw, the plane's snap point as
// "X=%d Y=%d Z=%f" at the anchor, while the plane snaps; nothing otherwise. x and y are truncated
// towards zero and held to an int's range.
#pragma once

#include <memory>
#include <string>

#include "NUVGraphicPrimitive.h"
#include "NUVIZEBSnap.h"
#include "NUVMathPointf.h"
#include "NUVOrvRegistration.h"
#include "NUVSiLaSectionPlane_ZEBSnap.h"

class NUVSiLaPlaneInfoGP : public NUVDynamicGP {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // Keeps the snap's read-out, not the snap: the plane owns this primitive's representation.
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
  std::shared_ptr<const NUVSiLaSectionPlane_ZEBSnap::Readout> readout_;
};
