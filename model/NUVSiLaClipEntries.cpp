/*
 * Turns the position and sizes of a section plane into clipping entries and hands them to a 3D
 * viewer. An axis or a matrix is first reduced to a ClipFrame of floats; the Add...Entries
 * functions then append point and normal pairs, and ApplyClip or ApplyMask passes the packed
 * arrays on.
 */
#include "NUVSiLaClipEntries.h"

#include <cstring>

#include "NUVSystem.h"
#include "NUVViewer.h"

namespace nuv_orv {

bool ClipEntries::Add(const ClipVec& point, const ClipVec& normal) {
  if (Full()) return false;
  float* p = points_.data() + 3 * count_;
  float* n = normals_.data() + 3 * count_;
  p[0] = point.x, p[1] = point.y, p[2] = point.z;
  n[0] = normal.x, n[1] = normal.y, n[2] = normal.z;
  ++count_;
  return true;
}

// Writes at count_, so it must be called before the Add of the entry it describes; called after,
// it marks the following one.
void ClipEntries::FlagNext(int value) {
  if (!Full()) flags_[count_] = value;
}

// An empty set gives false. Flags start at 0, so an entry never given a flag counts as unflagged.
bool ClipEntries::AnyUnflagged() const {
  for (int i = 0; i < count_; ++i)
    if (flags_[i] == 0) return true;
  return false;
}

void ClipEntries::ReverseNormals() {
  for (int i = 0; i < 3 * count_; ++i) normals_[i] = -normals_[i];
}

void ClipEntries::ApplyClip(NUV3DViewer* viewer, int volume) const {
  if (viewer && count_ > 0)
    viewer->AddClippingPlane(count_, points_.data(), normals_.data(), volume);
}

void ClipEntries::ApplyMask(NUV3DViewer* viewer) const {
  if (viewer && count_ > 0) viewer->SetMask(count_, points_.data(), normals_.data());
}

namespace {
ClipVec ToF(const NUVMathVector& v) {
  return {float(v.x), float(v.y), float(v.z)};
}
}  // namespace

ClipFrame FrameOf(const NUVMathAxis& axis) {
  const NUVMathPoint& o = axis.GetOrigin();
  return {ToF(axis.GetFirstDirection()),
          ToF(axis.GetSecondDirection()),
          ToF(axis.GetThirdDirection()),
          {float(o.x), float(o.y), float(o.z)}};
}

// Columns 0 to 2 are the directions and column 3 the origin. The directions are not normalised, so
// a scale in the matrix also scales every distance laid along them.
ClipFrame FrameOf(const NUV4x4Matrix& m) {
  auto column = [&m](int c) {
    return ClipVec{float(m.Get(0, c)), float(m.Get(1, c)), float(m.Get(2, c))};
  };
  return {column(0), column(1), column(2), column(3)};
}

ClipVec Along(const ClipVec& p, float t, const ClipVec& d) {
  return {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
}

ClipVec Neg(const ClipVec& d) {
  return {-d.x, -d.y, -d.z};
}

void AddPlaneEntry(ClipEntries& e, const ClipFrame& f) {
  e.Add(Along(f.o, -kClipMargin, f.w), f.w);
}

// With t = 10 the faces lie at -0.001 and 10.001 along W, so the kept slice is 10.002 thick for a
// unit W.
void AddSliceEntries(ClipEntries& e, const ClipFrame& f, float t) {
  AddPlaneEntry(e, f);
  e.Add(Along(f.o, t + kClipMargin, f.w), Neg(f.w));
}

// A box takes all six slots, so the set must be empty on entry. With hh = 50 and hw = 30 the sides
// lie at ±50 along U and ±30 along V, or the reverse with swap. No margin is added to hh, hw or t
// here.
void AddBoxEntries(ClipEntries& e, const ClipFrame& f, float hh, float hw, float t, bool swap) {
  const float alongU = swap ? hw : hh, alongV = swap ? hh : hw;
  e.Add(Along(f.o, -kClipMargin, f.w), f.w);
  e.Add(Along(f.o, t, f.w), Neg(f.w));
  e.Add(Along(f.o, alongU, f.u), Neg(f.u));
  e.Add(Along(f.o, -alongU, f.u), f.u);
  e.Add(Along(f.o, alongV, f.v), Neg(f.v));
  e.Add(Along(f.o, -alongV, f.v), f.v);
}

// Works on a copy and leaves the directions alone: an origin of (10, 0, 0) becomes (10.0005,
// 0.0005, 0.0005).
NUVMathAxis ShiftedForContainer(const NUVMathAxis& axis) {
  NUVMathAxis shifted = axis;
  const NUVMathPoint& o = axis.GetOrigin();
  shifted.SetOrigin(
      NUVMathPoint(o.x + kClipOriginShift, o.y + kClipOriginShift, o.z + kClipOriginShift));
  return shifted;
}

// The environment is read at each call; an unset variable, or a value such as "true", gives false.
bool SwapHeightWidthOn() {
  const char* v = NUVGetEnv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace nuv_orv
