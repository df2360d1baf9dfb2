// The section plane's snap: the point of the plane the pointer snaps to while snapping is on.
#pragma once

#include "NUVIZEBSnap.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_ZEBSnap : public NUVIZEBSnap {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_ZEBSnap() = default;
  // 1 with the current snap point while the snap state is 1; else 0, nothing written.
  int GetSnapPoint(double& x, double& y, double& z) override;
  void SetSnapState(int state) { state_ = state; }
  int GetSnapState() const { return state_; }
  void SetSnapPoint(double x, double y, double z) { x_ = x, y_ = y, z_ = z; }

 protected:
  ~NUVSiLaSectionPlane_ZEBSnap() override = default;

 private:
  int state_ = 0;
  double x_ = 0, y_ = 0, z_ = 0;
};
