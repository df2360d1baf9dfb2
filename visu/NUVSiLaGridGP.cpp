/*
 * Draws the grid afresh on each call of ImmediateDraw: the frame, the title, then the lines or
 * crosses of constant s and of constant t with their labels. SetMatrix and SetBounds prepare the
 * state it reads. SetMatrix classifies the plane in kind_ from the placement and the coordinate
 * mode, so the mode has to be set first; SetCoordMode alone leaves kind_ as it was. kind_ then
 * decides on the absolute title and labels and on the offset that snaps the origin to whole steps.
 */
#include "NUVSiLaGridGP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "NUV3DPrimitives.h"
#include "NUVUnits.h"
#include "NUVViewpoint.h"

NUVOrvImplementClass(NUVSiLaGridGP, Implementation, NUVDynamicGP, "");

namespace {
constexpr double kEps = 1e-4;

// Gives 0 for a step that is zero, infinite or NaN, which in turn makes the line count 0.
float UsableStep(float step) {
  const float a = std::abs(step);
  return std::isfinite(a) && a > 0 ? a : 0.0f;
}
}  // namespace

float NUVSiLaLengthUnitFactor() {
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  if (!length) return 1.0f;
  NUVICkeUnit_var model = length->GetModelUnit(), current = length->GetCurrentUnit();
  if (!model || !current) return 1.0f;
  const double cMod = model->Convert(1.0), cCur = current->Convert(1.0);
  // With millimetres as model unit and inches as current unit this is 0.0254 / 0.001 = 25.4, and a
  // length of 254 is labelled 10.
  const double u = cCur / cMod;
  return std::isfinite(u) && u > 0 ? float(u) : 1.0f;
}

// A step of exactly 0 becomes a tenth of its extent: 1000 gives 100. The unit factor is read once,
// here, so a later change of the user's unit does not reach this object.
NUVSiLaGridGP::NUVSiLaGridGP(float firstStep, float secondStep, float firstExtent,
                             float secondExtent, int style, int coordMode, int displayMode)
    : style_(style),
      displayMode_(displayMode),
      coordMode_(coordMode),
      step1_(firstStep == 0 ? firstExtent / 10 : firstStep),
      step2_(secondStep == 0 ? secondExtent / 10 : secondStep),
      extent1_(firstExtent),
      extent2_(secondExtent),
      unit_(NUVSiLaLengthUnitFactor()) {}

// With h = 100, 250 gives 300, while -260 gives -200, since its remainder of -0.6 never reaches
// 0.5. A zero or NaN step returns x unchanged.
double NUVSiLaGridGP::Snap(double x, double h) {
  if (!(h != 0) || !std::isfinite(x / h)) return x;
  const double i = std::trunc(x / h);
  return (x / h - i >= 0.5 ? i + 1 : i) * h;
}

void NUVSiLaGridGP::SetMatrix(const NUV4x4Matrix* placement) {
  // Kept as a pointer and read again at each draw, so the matrix must stay alive until another one
  // is set.
  placement_ = placement;
  kind_ = 0;
  origin_[0] = origin_[1] = origin_[2] = 0;
  first_[0] = 0, first_[1] = 1, first_[2] = 0;
  second_[0] = 0, second_[1] = 0, second_[2] = 1;
  if (coordMode_ != 0) return;
  if (!placement) {
    kind_ = 1;
    return;
  }
  NUVMathVector dn, ds, dt;
  NUVMathPoint o;
  placement->GetComponents(dn, ds, dt, o);
  origin_[0] = float(o.x), origin_[1] = float(o.y), origin_[2] = float(o.z);
  // Signs are dropped, so these vectors pick a world coordinate in DrawLabels without turning its
  // sign when an axis points the negative way.
  first_[0] = float(std::abs(ds.x)), first_[1] = float(std::abs(ds.y)),
  first_[2] = float(std::abs(ds.z));
  second_[0] = float(std::abs(dt.x)), second_[1] = float(std::abs(dt.y)),
  second_[2] = float(std::abs(dt.z));
  const double nx = std::abs(dn.x), ny = std::abs(dn.y), nz = std::abs(dn.z);
  // A kind needs the normal along one world axis and the first axis along another. Normal (-1, 0,
  // 0) with first axis (0, 1, 0) gives 1; turned by 30 degrees in the plane, the first axis has
  // both y and z parts and kind_ stays 0.
  if (ny + nz < kEps && (first_[2] < kEps || first_[1] < kEps))
    kind_ = 1;
  else if (nx + nz < kEps && (first_[2] < kEps || first_[0] < kEps))
    kind_ = 2;
  else if (nx + ny < kEps && (first_[0] < kEps || first_[1] < kEps))
    kind_ = 3;
}

void NUVSiLaGridGP::SetBounds(const NUVMathPointf& cornerB, const NUVMathPointf& cornerA) {
  // The y of a corner is s and its z is t. cornerA has to hold the larger values, since nothing
  // here sorts them.
  bounds_[0] = cornerA.y, bounds_[1] = cornerB.y, bounds_[2] = cornerA.z, bounds_[3] = cornerB.z;
}

void NUVSiLaGridGP::SetCoordMode(int mode) {
  if (mode == 0 || mode == 1) coordMode_ = mode;
}

NUVMathVectorf NUVSiLaGridGP::ComputeAbsoluteOffset() const {
  const float* o = origin_;
  // Despite their names, these flags are true when the first axis has no z part, or no x part. In
  // kind 1 it then runs along y, and step1_ belongs to y.
  const bool firstAlongZ = first_[2] < kEps, firstAlongX = first_[0] < kEps;
  switch (kind_) {
    case 1: {
      // Origin (5, 260, -130) with 100 along y and 50 along z snaps to y = 300 and z = -100, so
      // the offset is (0, 40, 30).
      const double hy = firstAlongZ ? step1_ : step2_, hz = firstAlongZ ? step2_ : step1_;
      return NUVMathVectorf(0, float(Snap(o[1], hy) - o[1]), float(Snap(o[2], hz) - o[2]));
    }
    case 2: {
      const double hx = firstAlongZ ? step1_ : step2_, hz = firstAlongZ ? step2_ : step1_;
      return NUVMathVectorf(float(Snap(o[0], hx) - o[0]), 0, float(Snap(o[2], hz) - o[2]));
    }
    case 3: {
      const double hy = firstAlongX ? step1_ : step2_, hx = firstAlongX ? step2_ : step1_;
      return NUVMathVectorf(float(Snap(o[0], hx) - o[0]), float(Snap(o[1], hy) - o[1]), 0);
    }
    default:
      return NUVMathVectorf(0, 0, 0);
  }
}

void NUVSiLaGridGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  const double smax = bounds_[0], smin = bounds_[1], tmax = bounds_[2], tmin = bounds_[3];
  const NUVMathPoint a(0, smin, tmin), b(0, smax, tmin), c(0, smax, tmax), d(0, smin, tmax);
  out.segments.push_back({a, b});
  out.segments.push_back({b, c});
  out.segments.push_back({c, d});
  out.segments.push_back({d, a});
}

void NUVSiLaGridGP::Text(NUVRender& render, const NUVMathPointf& p, const char* text, int anchor) {
  NUVVar<NUV3DAnnotationTextGP> gp =
      NUVVar<NUV3DAnnotationTextGP>::Adopt(new NUV3DAnnotationTextGP(p, text, anchor));
  render.DrawPrimitive(*gp);
}

void NUVSiLaGridGP::ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                                  const NUVViewport*) {
  const double r = render.GetMMFromModelRatio(NUVMathPointf(0, 0, 0));
  // d is the smallest gap between drawn lines while displayMode_ is not 0. An unusable ratio gives
  // 0, which lets each visited line through.
  const double d = std::isfinite(r) && r > 0 ? 10.0 * r : 0.0;
  const float h1 = UsableStep(step1_), h2 = UsableStep(step2_);
  const float smax = bounds_[0], smin = bounds_[1], tmax = bounds_[2], tmin = bounds_[3];
  flipS_ = flipT_ = 0;
  if (auto* vp = dynamic_cast<const NUV3DViewpoint*>(viewpoint); vp && placement_) {
    const NUVMathVector s = vp->GetSightDirection(), u = vp->GetUpDirection();
    // Sight cross up points to the right of the screen, so the two tests below flag a grid axis
    // that runs leftwards or downwards.
    const NUVMathVector right = s.Cross(u);
    NUVMathVector dn, ds, dt;
    NUVMathPoint o;
    placement_->GetComponents(dn, ds, dt, o);
    flipT_ = dt.Dot(u) < 0;
    flipS_ = ds.Dot(right) < 0;
  }
  // Frame.
  const float frame[4][6] = {{0, smin, tmax, 0, smax, tmax},
                             {0, smin, tmin, 0, smax, tmin},
                             {0, smin, tmin, 0, smin, tmax},
                             {0, smax, tmin, 0, smax, tmax}};
  for (const auto& f : frame) {
    NUVVar<NUV3DPolylineGP> line = NUVVar<NUV3DPolylineGP>::Adopt(new NUV3DPolylineGP(f, 2));
    render.DrawPrimitive(*line);
  }
  // Title.
  char title[64];
  const float u = unit_ > 0 ? unit_ : 1.0f;
  if (coordMode_ != 0)
    std::snprintf(title, sizeof title, "Relative.");
  else if (kind_ == 1)
    std::snprintf(title, sizeof title, "Absolute, X=%4.1f", double(origin_[0] / u));
  else if (kind_ == 2)
    std::snprintf(title, sizeof title, "Absolute, Y=%4.1f", double(origin_[1] / u));
  else if (kind_ == 3)
    std::snprintf(title, sizeof title, "Absolute, Z=%4.1f", double(origin_[2] / u));
  else
    std::snprintf(title, sizeof title, "Absolute.");
  Text(render, NUVMathPointf(0, 0, float(tmax + 2 * d)), title, 4);

  auto count = [](float extent, float h) {
    if (!(h > 0)) return 0;
    // Counts positions from the centre outwards, with two to spare: extent 1000 and step 100 give
    // 12. The clamp comes before the conversion, so a tiny step cannot overflow the int.
    const double n = std::trunc(double(extent) / double(h)) + 2;
    return int(std::clamp(n, 0.0, double(kMaxLines)));
  };
  const int ns = count(extent1_, h1), nt = count(extent2_, h2);
  auto line = [&](float a0, float b0, float a1, float b1) {
    const float xyz[6] = {0, a0, b0, 0, a1, b1};
    NUVVar<NUV3DPolylineGP> gp = NUVVar<NUV3DPolylineGP>::Adopt(new NUV3DPolylineGP(xyz, 2));
    render.DrawPrimitive(*gp);
  };
  // Lines of constant s.
  double acc = d + 1;
  float s = 0;
  for (int i = 0; i < ns; ++i, s += h1, acc += h1) {
    // acc is the distance since the last position that passed and starts above d, so the centre
    // line passes. With d = 20 and a step of 5, every fourth position does.
    if (!(displayMode_ == 0 || acc >= d)) continue;
    acc = 0;
    if (s < smax) {
      if (style_ == 0)
        line(s, tmax, s, tmin);
      else
        DrawCrosses(0, nt, s, float(d), render);
      DrawLabels(0, i, NUVMathPointf(0, s, tmax), render);
    }
    // The test on i keeps the centre line from being drawn twice; the mirrored line shares the
    // thinning decision of its positive twin.
    if (i > 0 && -s > smin) {
      if (style_ == 0)
        line(-s, tmax, -s, tmin);
      else
        DrawCrosses(0, nt, -s, float(d), render);
      DrawLabels(0, i, NUVMathPointf(0, -s, tmax), render);
    }
  }
  // Lines of constant t.
  acc = d + 1;
  float t = 0;
  for (int j = 0; j < nt; ++j, t += h2, acc += h2) {
    if (!(displayMode_ == 0 || acc >= d)) continue;
    acc = 0;
    if (t < tmax) {
      if (style_ == 0)
        line(smax, t, smin, t);
      else
        DrawCrosses(1, ns, t, float(d), render);
      DrawLabels(1, j, NUVMathPointf(0, smax, t), render);
    }
    if (j > 0 && -t > tmin) {
      if (style_ == 0)
        line(smax, -t, smin, -t);
      else
        DrawCrosses(1, ns, -t, float(d), render);
      DrawLabels(1, j, NUVMathPointf(0, smax, -t), render);
    }
  }
}

void NUVSiLaGridGP::DrawCrosses(int axis, int count, float c, float d, NUVRender& render) {
  // Crosses on a line of constant s follow each other along t, so they use the second step, and
  // the reverse for constant t.
  const float h = UsableStep(axis == 0 ? step2_ : step1_);
  const float maxB = axis == 0 ? bounds_[2] : bounds_[0],
              minB = axis == 0 ? bounds_[3] : bounds_[1];
  std::vector<float> pts;
  auto add = [&](float q) {
    if (axis == 0)
      pts.insert(pts.end(), {0, c, q});
    else
      pts.insert(pts.end(), {0, q, c});
  };
  // The centre cross is added without a test, so pts is not empty even when the step is unusable.
  add(0);
  float q = 0, acc = 0;
  for (int k = 1; k <= count && h > 0; ++k) {
    q += h, acc += h;
    if (!(displayMode_ == 0 || acc >= d)) continue;
    acc = 0;
    if (q < maxB) add(q);
    if (-q > minB) add(-q);
  }
  NUVVar<NUV3DMarkerGP> gp =
      NUVVar<NUV3DMarkerGP>::Adopt(new NUV3DMarkerGP(pts.data(), int(pts.size() / 3), 2));
  render.DrawPrimitive(*gp);
}

void NUVSiLaGridGP::DrawLabels(int axis, int index, const NUVMathPointf& p, NUVRender& render) {
  char text[64];
  const double u = unit_ > 0 ? unit_ : 1.0;
  if (coordMode_ != 0) {
    std::snprintf(text, sizeof text, "%4.0f", double(axis == 0 ? p.y : p.z) / u);
  } else {
    // A plane of no kind has no single world coordinate to name, so its lines stay without labels.
    if (kind_ == 0) return;
    NUVMathPoint w(p.x, p.y, p.z);
    if (placement_) w = placement_->Apply(w);
    const double X = w.x, Y = w.y, Z = w.z;
    const float* a = axis == 0 ? first_ : second_;
    double value = 0;
    const char* prefix = "";
    if (kind_ == 1) {
      // The weights in a single out one world coordinate: a = (0, 1, 0) and w = (5, -300, 40) give
      // -300, written "Y=-300" at index 0 and without prefix elsewhere when the unit factor is 1.
      value = axis == 0 ? Z * a[2] + Y * a[1] : Y * a[1] + Z * a[2];
      prefix = axis == 0 ? (a[1] > kEps ? "Y=" : "Z=") : (a[2] > kEps ? "Z=" : "Y=");
    } else if (kind_ == 2) {
      value = axis == 0 ? Z * a[2] + X * a[0] : X * a[0] + Z * a[2];
      prefix = axis == 0 ? (a[0] > kEps ? "X=" : "Z=") : (a[2] > kEps ? "Z=" : "X=");
    } else {
      value = axis == 0 ? X * a[0] + Y * a[1] : Y * a[1] + X * a[0];
      prefix = axis == 0 ? (a[1] > kEps ? "Y=" : "X=") : (a[0] > kEps ? "X=" : "Y=");
    }
    std::snprintf(text, sizeof text, "%s%4.0f", index == 0 ? prefix : "", value / u);
  }
  if (axis == 0) {
    // When t points down the screen the two ends swap anchors, so the end that is upper on the
    // screen has the same anchor either way.
    Text(render, NUVMathPointf(0, p.y, bounds_[2]), text, flipT_ ? 7 : 4);
    Text(render, NUVMathPointf(0, p.y, bounds_[3]), text, flipT_ ? 4 : 7);
  } else {
    Text(render, NUVMathPointf(0, bounds_[0], p.z), text, flipS_ ? 5 : 3);
    Text(render, NUVMathPointf(0, bounds_[1], p.z), text, flipS_ ? 3 : 5);
  }
}
