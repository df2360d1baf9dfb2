/*
 * Builds the decoration of a section plane as separate reps in the caller's bag. The ruler is
 * worked out first from the half sizes and the length unit, as a step that is a power of ten of
 * that unit; its label and its ticks are then added independently, so a plane can have a label
 * without ticks. The corner marks and the read-out do not depend on the ruler. Each new primitive
 * or rep is released as soon as its parent has taken it, which leaves the bag as owner.
 */
#include "NUVSiLaPlaneLook.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "NUV2DPrimitives.h"
#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVSiLaPlaneInfoGP.h"
#include "NUVUnits.h"

namespace nuv_look {

namespace {

constexpr unsigned kMarkColor = 244;
constexpr unsigned kTextColor = 248;

NUVGraphicAttributeSet Block(unsigned display, unsigned colour, int thickness) {
  NUVAttributeFields f;
  f.display = display;
  f.colorRule = NUVColorRule::kPalette;
  f.paletteIndex = colour;
  f.thickness = thickness;
  return NUVMakeGraphicAttributeSet(f);
}

// Callers pass weights that add up to d, so the result lies on the segment: 9 and 1 over 10 give
// the point a tenth of the way from a to b.
NUVMathPointf Mix(const NUVMathPointf& a, float wa, const NUVMathPointf& b, float wb, float d) {
  return NUVMathPointf((wa * a.GetX() + wb * b.GetX()) / d, (wa * a.GetY() + wb * b.GetY()) / d,
                       (wa * a.GetZ() + wb * b.GetZ()) / d);
}

// Hands the creator's reference over to the bag; afterwards rep lives only as long as something
// else holds it.
template <class R>
void Adopt(NUV3DBagRep* bag, R* rep) {
  bag->AddChild(rep);
  rep->Release();
}

// Tick segments of the three lengths (5, 10, 15 units of s) along one axis: positions from -half
// by step while half > pos, kept within [lo, hi]; seg(pos, size) appends one tick's points.
template <class Seg>
void Ticks(float half, float step, float lo, float hi, std::vector<float> (&out)[3], Seg seg) {
  float pos = -half;
  int c = 0;
  int n = 0;
  // The count also ends the loop when the step is too small to change pos in float arithmetic.
  while (half > pos && n++ <= kMaxTicks) {
    // c counts the ticks since the last long one, so the fifth is 10 long, the tenth is 15 long
    // and the cycle restarts.
    int size = c == 4 ? 10 : 5;
    if (c == 9)
      size = 15, c = 0;
    else
      ++c;
    // The position advances before the tick is made, so none falls on -half itself. Positions
    // outside [lo, hi] still count, which keeps the rhythm tied to the edge and not to the first
    // visible tick.
    pos += step;
    if (lo <= pos && pos <= hi) seg(pos, size, out[size / 5 - 1]);
  }
}

void AddTickReps(NUV3DBagRep* bag, std::vector<float> (&ticks)[3]) {
  for (int i = 0; i < 3; ++i) {
    if (ticks[i].empty()) continue;
    auto* gp = new NUV3DLineGP(ticks[i].data(), int(ticks[i].size() / 3), 1, 0);
    auto* rep = new NUV3DCustomRep();
    // Thickness follows length: the short ticks get 1, the middle ones 2 and the long ones 3.
    rep->AddGP(gp, Block(1, kMarkColor, i + 1));
    gp->Release();
    Adopt(bag, rep);
  }
}

}  // namespace

Ruler MakeRuler(float h, float w, double f, const char* unit) {
  Ruler r;
  // With h = 200, w = 300 and f = 1, m is 40, so k and the step are both 10. With f = 1000 the
  // same plane gives m = 0.04, hence k = 0 and no ticks.
  const double m = std::min(h, w) / 5.0 / f;
  if (std::isfinite(m) && m > 0) {
    // The integer part of log10(m) counted exactly, without a rounded logarithm or power.
    int e = 0;
    // Stopping at 9 keeps k at 1000000000 or less; one more factor of ten would overflow a 32-bit
    // int.
    double v = m;
    while (v >= 10.0 && e < 9) v /= 10.0, ++e;
    while (v < 1.0 && e > -400) v *= 10.0, --e;
    r.k = 1;
    for (int i = 0; i < e; ++i) r.k *= 10;
    if (e < 0) r.k = 0;
    // The longer edge decides for both directions: half sizes of 200 and 60000 with a step of 10
    // would need 12000 ticks, so none are drawn at all.
    r.step = float(r.k * f);
    // Below one unit the step would be 0: the ruler then has no ticks.
    r.ticks = r.k >= 1 && std::isfinite(r.step) && r.step > 0 && std::isfinite(h) &&
              std::isfinite(w) && h > 0 && w > 0 && 2.0 * std::max(h, w) / r.step < kMaxTicks;
  }
  if (unit && *unit) {
    char buf[64];
    if (r.k > 1)
      std::snprintf(buf, sizeof buf, "%d*%.32s\n", r.k, unit);
    else
      std::snprintf(buf, sizeof buf, "%.32s\n", unit);
    r.label = buf;
  }
  return r;
}

Ruler MakeRuler(float h, float w) {
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  NUVICkeUnit_var unit = length ? length->GetCurrentUnit() : nullptr;
  if (!unit) return MakeRuler(h, w, 1.0, nullptr);
  const double f = unit->Convert(1.0) * 1000.0;
  // A conversion that is zero, negative or not a number falls back to 1, so the division by f
  // stays defined. The name is copied into the label before this statement ends, so a temporary
  // string is enough.
  return MakeRuler(h, w, f > 0 ? f : 1.0, unit->GetName().CastToCharPtr());
}

void AddAlternativeLook(NUV3DBagRep* bag, const std::array<NUVMathPointf, 4>& c, float h, float w,
                        NUVIZEBSnap_var snap) {
  // The cuts lie a fifteenth of the edge from the corner along c0-c2 and c1-c3, and a tenth along
  // c0-c1 and c2-c3. With c0 = (-150, -150), c1 = (150, -150) and c2 = (-150, 150), A is (-150,
  // -130) and B is (-120, -150).
  const NUVMathPointf A = Mix(c[0], 14, c[2], 1, 15), B = Mix(c[0], 9, c[1], 1, 10);
  const NUVMathPointf C = Mix(c[1], 9, c[0], 1, 10), D = Mix(c[1], 14, c[3], 1, 15);
  const NUVMathPointf E = Mix(c[3], 14, c[1], 1, 15), F = Mix(c[3], 9, c[2], 1, 10);
  const NUVMathPointf G = Mix(c[2], 9, c[3], 1, 10), H = Mix(c[2], 14, c[0], 1, 15);

  const std::array<std::array<NUVMathPointf, 2>, 4> chamfers = {{{A, B}, {C, D}, {G, H}, {E, F}}};
  for (const auto& l : chamfers) {
    auto* line = new NUV3DLineRep(l[0], l[1]);
    line->SetThickness(2);
    line->SetColor(kMarkColor);
    line->GetGraphicAttributeSet().SetType(1);
    Adopt(bag, line);
  }

  const std::array<std::array<NUVMathPointf, 3>, 4> corners = {
      {{c[0], A, B}, {c[1], C, D}, {c[2], G, H}, {c[3], E, F}}};
  const float normal[3] = {0, 0, 1};
  // The indices count floats in xyz, not vertices, so the second vertex starts at 3 and the third
  // at 6.
  const int tri[3] = {0, 3, 6};
  const NUVGraphicAttributeSet surface = Block(2, kMarkColor, 0);
  for (const auto& t : corners) {
    float xyz[9];
    for (int i = 0; i < 3; ++i)
      xyz[3 * i] = t[i].GetX(), xyz[3 * i + 1] = t[i].GetY(), xyz[3 * i + 2] = t[i].GetZ();
    auto* face = new NUV3DPlanarFaceGP(xyz, 9, normal, tri, 1, nullptr, 0, nullptr, nullptr, 0,
                                       nullptr, nullptr, 3, 21);
    auto* rep = new NUV3DCustomRep();
    rep->AddGP(face, surface);
    face->Release();
    Adopt(bag, rep);
  }

  auto* info = new NUVSiLaPlaneInfoGP(NUVMathPointf(0, 0, 0), snap);
  auto* infoRep = new NUV3DCustomRep();
  infoRep->AddGP(info, Block(1, kTextColor, 1));
  info->Release();
  auto* infoBag = new NUV3DBagRep();
  infoBag->AddChild(infoRep);
  infoRep->Release();
  // The text is anchored at its own origin, and this matrix moves it to c2 without turning it.
  infoBag->SetMatrix(NUV4x4Matrix(NUVMathVectorf(1, 0, 0), NUVMathVectorf(0, 1, 0),
                                  NUVMathVectorf(0, 0, 1), c[2]));
  Adopt(bag, infoBag);

  const Ruler ruler = MakeRuler(h, w);
  if (!ruler.label.empty()) {
    auto* text = new NUV2DGeometricTextGP(NUVMathPoint2Df(0, 0), ruler.label.c_str(), h / 20, 0, 4,
                                          0, nullptr, 0, 0.0f, -10000.0f, 1.0f, 0.0f, 0, 0);
    auto* rep2D = new NUV2DCustomRep(text, Block(1, kTextColor, 1));
    text->Release();
    auto* bag2D = new NUV2DBagRep();
    bag2D->AddChild(rep2D);
    rep2D->Release();
    // The text reads along the edge from c1 to c3, with its upward axis along the edge from c0 to
    // c1. Both are normalised because only their directions matter, not the edge lengths.
    NUVMathVectorf x(c[3].GetX() - c[1].GetX(), c[3].GetY() - c[1].GetY(),
                     c[3].GetZ() - c[1].GetZ());
    NUVMathVectorf y(c[1].GetX() - c[0].GetX(), c[1].GetY() - c[0].GetY(),
                     c[1].GetZ() - c[0].GetZ());
    x.Normalize();
    y.Normalize();
    auto* placed = new NUV2DTo3DRep(bag2D, c[1], x, y, 0);
    bag2D->Release();
    Adopt(bag, placed);
  }

  if (!ruler.ticks) return;
  const float s = std::min(h, w) / 250;
  std::vector<float> along[3];
  // The limits keep ticks off the cut corners: with h = 150 they stay between -120 and 120.
  Ticks(
      h, ruler.step, B.GetX(), C.GetX(), along, [&](float pos, int size, std::vector<float>& out) {
        // Each tick is two segments, one inwards from each of the opposite edges. With w = 250 and
        // s = 1, size 10 runs from -250 to -240 and from 250 to 240.
        out.insert(out.end(), {pos, -w, 0, pos, size * s - w, 0, pos, w, 0, pos, w - size * s, 0});
      });
  AddTickReps(bag, along);
  std::vector<float> across[3];
  Ticks(
      w, ruler.step, A.GetY(), H.GetY(), across, [&](float pos, int size, std::vector<float>& out) {
        out.insert(out.end(), {-h, pos, 0, size * s - h, pos, 0, h, pos, 0, h - size * s, pos, 0});
      });
  AddTickReps(bag, across);
}

}  // namespace nuv_look
