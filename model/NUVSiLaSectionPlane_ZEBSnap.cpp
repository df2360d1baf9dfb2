#include "NUVSiLaSectionPlane_ZEBSnap.h"

#include <cmath>
#include <numbers>

#include "NUVMathLine.h"
#include "NUVMathTransformation.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiMuModelEvents.h"
#include "NUVUnits.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_ZEBSnap, DataExtension, NUVIZEBSnap, "SECTIONPLANE");
NUVOrvBOARow(NUVIZEBSnap, NUVSiLaSectionPlane_ZEBSnap);

namespace {

using V = NUVMathVector;

// Rounds of one alignment: a rotation lands on its target at once, a second round only mends
// rounding; the bound keeps a direction that cannot settle from spinning for ever.
constexpr int kMaxAlignRounds = 8;
// Powers of ten tried to bring a small unit up to a 10 mm grid.
constexpr int kMaxGridPowers = 40;
constexpr double kDefaultGrid = 10.0;
// Rounding slack of the angle test, so that a normal exactly at the tolerance snaps.
constexpr double kAngleSlackDegrees = 1e-9;

double Degrees(double radians) {
  return radians * 180.0 / std::numbers::pi;
}

struct Target {
  V t, r;  // the target direction and the reference that orients its angles
};

// The angle between d and the line of target (0 to 90 degrees); sign -1 when d points along -t.
double Folded(const V& d, const Target& target, int& sign) {
  double a = Degrees(target.t.GetAngleTo(d, target.r));
  sign = 1;
  if (a > 180.0) a = 360.0 - a;
  if (a > 90.0) a = 180.0 - a, sign = -1;
  return a;
}

V DirectionOf(const NUVMathAxis& axis, int which) {
  return which == 2 ? axis.GetSecondDirection() : axis.GetThirdDirection();
}

// Turns the whole axis about the line through its origin until its direction `which` (2 second,
// 3 third) lies along t. A direction already exactly along t is left as it is.
void Align(NUVMathAxis& axis, int which, const V& t, const V& r) {
  for (int round = 0; round < kMaxAlignRounds; ++round) {
    const V d = DirectionOf(axis, which);
    const V c = d.Cross(t);
    const double n = c.Norm();
    if (n == 0.0) return;
    // The unsigned angle about d x t turns d onto t: the reference only orients measurements.
    axis =
        NUVMathTransformation(d.GetAngleTo(t), NUVMathLine(axis.GetOrigin(), c * (1.0 / n))) * axis;
    const double a = Degrees(t.GetAngleTo(DirectionOf(axis, which), r));
    if (!(a > 1.0 && a < 359.0)) return;
  }
}

bool Finite(const NUVMathAxis& axis) {
  double v[12];
  axis.GetValues(v);
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

double NUVSiLaSectionPlane_ZEBSnap::GridStep(double unitMm) {
  if (!(unitMm > 0.0) || !std::isfinite(unitMm)) return kDefaultGrid;
  double g = unitMm;
  for (int k = 0; g < kDefaultGrid && k < kMaxGridPowers; ++k) g *= 10.0;
  return g >= kDefaultGrid ? g : kDefaultGrid;
}

double NUVSiLaSectionPlane_ZEBSnap::CurrentGridStep() {
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  NUVICkeUnit_var unit = length ? length->GetCurrentUnit() : nullptr;
  if (!unit) return kDefaultGrid;
  return GridStep(unit->Convert(1.0) * 1000.0);
}

bool NUVSiLaSectionPlane_ZEBSnap::StateColour(NUVBaseUnknown* plane, unsigned& red, unsigned& green,
                                              unsigned& blue) {
  NUVIZEBSnap_var snap(plane);
  auto* own = dynamic_cast<NUVSiLaSectionPlane_ZEBSnap*>(snap.get());
  if (!own || !own->coloured_) return false;
  if (own->readout_->state == 1)
    red = 0, green = 0, blue = 255;
  else
    red = 255, green = 0, blue = 0;
  return true;
}

std::shared_ptr<const NUVSiLaSectionPlane_ZEBSnap::Readout> NUVSiLaSectionPlane_ZEBSnap::ReadoutOf(
    NUVBaseUnknown* plane) {
  NUVIZEBSnap_var snap(plane);
  auto* own = dynamic_cast<NUVSiLaSectionPlane_ZEBSnap*>(snap.get());
  return own ? own->readout_ : nullptr;
}

void NUVSiLaSectionPlane_ZEBSnap::SetSnapState(int state) {
  if (state != readout_->state) {
    readout_->state = state;
    if (nuv_orv::AlternativeLookOn()) coloured_ = true;
  }
  // The model-modify event rebuilds the representation, which takes the colour.
  if (NUVBaseUnknown* plane = GetImpl()) NUVSiMuModifyModelEvent(plane, nullptr);
}

void NUVSiLaSectionPlane_ZEBSnap::SetReferenceAxis(const NUVMathAxis& axis) {
  reference_ = std::make_unique<NUVMathAxis>(axis);
}

int NUVSiLaSectionPlane_ZEBSnap::GetSnappedPoint(double& x, double& y, double& z) {
  if (readout_->state != 1) return 0;
  x = readout_->point[0], y = readout_->point[1], z = readout_->point[2];
  return 1;
}

NUVMathAxis NUVSiLaSectionPlane_ZEBSnap::Snap(const NUVMathAxis& position, int& snapped) {
  snapped = 0;
  // The reference frame G and its inverse; a reference that is no frame is left out.
  NUVMathTransformation frame, toFrame;
  bool withReference = false;
  if (reference_ && Finite(*reference_)) {
    double values[12];
    reference_->GetValues(values);
    const NUVMathTransformation g(values);
    if (g.GetInverse(toFrame) == 0) frame = g, withReference = true;
  }
  if (!Finite(position)) {
    SetSnapState(0);
    return position;
  }
  const NUVMathPoint start = toFrame * position.GetOrigin();
  readout_->point[0] = start.x, readout_->point[1] = start.y, readout_->point[2] = start.z;

  const Target x{V(1, 0, 0), V(0, 1, 0)}, y{V(0, 1, 0), V(0, 0, 1)}, z{V(0, 0, 1), V(1, 0, 0)};
  Target u, v, w;
  if (withReference) {
    u = {reference_->GetFirstDirection(), reference_->GetSecondDirection()};
    v = {reference_->GetSecondDirection(), reference_->GetThirdDirection()};
    w = {reference_->GetThirdDirection(), reference_->GetFirstDirection()};
  }

  // Normal target: the nearest line; ties go to the later global axis, and to the reference's
  // normal over any global one.
  enum Axis { kX, kY, kZ, kW };
  const V normal = position.GetThirdDirection();
  int sign = 1, s = 1;
  Axis chosen = kX;
  double best = Folded(normal, x, sign);
  if (double a = Folded(normal, y, s); a <= best) best = a, sign = s, chosen = kY;
  if (double a = Folded(normal, z, s); a <= best) best = a, sign = s, chosen = kZ;
  if (withReference)
    if (double a = Folded(normal, w, s); a <= best) best = a, sign = s, chosen = kW;
  if (!(best <= toleranceDegrees_ + kAngleSlackDegrees)) {
    SetSnapState(0);
    return position;
  }
  const Target& nt = chosen == kX ? x : chosen == kY ? y : chosen == kZ ? z : w;
  NUVMathAxis axis = position;
  Align(axis, 3, nt.t * double(sign), nt.r);

  // In-plane target for the second direction among the axes across the normal.
  const V second = axis.GetSecondDirection();
  int sx = 1, sy = 1, sz = 1, su = 1, sv = 1;
  const double bx = Folded(second, x, sx), by = Folded(second, y, sy), bz = Folded(second, z, sz);
  const Target* st = nullptr;
  int inSign = 1;
  switch (chosen) {
    case kX:
      st = bz <= by ? &z : &y, inSign = bz <= by ? sz : sy;
      break;
    case kY:
      st = bx < bz ? &x : &z, inSign = bx < bz ? sx : sz;
      break;
    case kZ:
      st = by <= bx ? &y : &x, inSign = by <= bx ? sy : sx;
      break;
    case kW: {
      const double bu = Folded(second, u, su), bv = Folded(second, v, sv);
      st = bu < bv ? &u : &v, inSign = bu < bv ? su : sv;
      break;
    }
  }
  Align(axis, 2, st->t * double(inSign), st->r);

  // The origin goes down onto the grid of the reference frame; its third coordinate stays.
  const double g = CurrentGridStep();
  const NUVMathPoint p = toFrame * axis.GetOrigin();
  const NUVMathPoint on(g * std::floor(p.x / g), g * std::floor(p.y / g), p.z);
  readout_->point[0] = on.x, readout_->point[1] = on.y, readout_->point[2] = on.z;
  axis.SetOrigin(frame * on);
  snapped = 1;
  SetSnapState(1);
  return axis;
}
