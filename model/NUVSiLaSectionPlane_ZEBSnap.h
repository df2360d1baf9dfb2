// The section plane's snap: a moved plane position (first two directions span the plane, the
// third is its normal) is turned so that its normal lies along the nearest global axis (or the
// reference axis's third direction) when within 10 degrees of it, then about its normal so that
// its second direction lies along the nearest remaining axis, and its origin goes down onto a
// grid of one user length unit (scaled by powers of ten to at least 10 mm), in the reference
// frame when one is set.
//
// Every snap that snaps ends on the grid, also for a position whose directions already lie
// exactly along their targets (a plane only translated). The snapped point is always in the
// reference frame (the world without one): the grid coordinates the plane's read-out shows.
//
// In snapping mode the snap state shows as the plane's colour (blue snapped, red not): a colour
// of the representation only, never written over the plane's own stored colour.
#pragma once

#include <memory>

#include "NUVIZEBSnap.h"
#include "NUVMathAxis.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_ZEBSnap : public NUVIZEBSnap {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_ZEBSnap() = default;
  // A changed state in snapping mode takes its colour; the plane's model-modify event follows
  // in every case.
  void SetSnapState(int state) override;
  int GetSnapState() override { return readout_->state; }
  // A reference whose directions make no frame (singular or not finite) is kept but ignored by
  // Snap.
  void SetReferenceAxis(const NUVMathAxis& axis) override;
  NUVMathAxis* GetReferenceAxis() override { return reference_.get(); }
  NUVMathAxis Snap(const NUVMathAxis& position, int& snapped) override;
  int GetSnappedPoint(double& x, double& y, double& z) override;
  void SetSnapOption(int option) override { option_ = option; }
  int GetSnapOption(int& option) override { return option = option_; }

  // Grid step in mm for a user length unit of unitMm millimetres: the unit times the smallest
  // power of ten that makes it at least 10; 10 for a unit that is not a positive finite length
  // or too small to reach 10 within a bounded number of steps.
  static double GridStep(double unitMm);
  // Grid step of the user's current "LENGTH" unit (10 without one).
  static double CurrentGridStep();
  // The colour that the plane's representation takes in snapping mode: true with it once a
  // snap state was set in snapping mode, false otherwise.
  static bool StateColour(NUVBaseUnknown* plane, unsigned& red, unsigned& green, unsigned& blue);
  // The snap state and the last snapped point, shared with the read-out of the plane's
  // representation: the representation belongs to the plane and must not hold it.
  struct Readout {
    int state = 0;
    double point[3] = {0, 0, 0};
  };
  static std::shared_ptr<const Readout> ReadoutOf(NUVBaseUnknown* plane);

 protected:
  ~NUVSiLaSectionPlane_ZEBSnap() override = default;

 private:
  std::shared_ptr<Readout> readout_ = std::make_shared<Readout>();
  bool coloured_ = false;
  std::unique_ptr<NUVMathAxis> reference_;
  const double toleranceDegrees_ = 10.0;
  int option_ = 0;
};
