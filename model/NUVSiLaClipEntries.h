// The clipping entries that a section plane's 3D cut hands to a 3D viewer: at most six (point,
// normal) pairs in model coordinates, normals into what stays, with one flag per entry.
#pragma once

#include <array>

#include "NUV4x4Matrix.h"
#include "NUVMathAxis.h"

class NUV3DViewer;

namespace nuv_orv {

// Margin beyond each face of a plane, slice or box (mm), and the shift of the origins of the
// container's single planes and slices along x, y and z.
inline constexpr float kClipMargin = 0.001f;
inline constexpr double kClipOriginShift = 0.0005;

struct ClipVec {
  float x = 0, y = 0, z = 0;
};

class ClipEntries {
 public:
  static constexpr int kMax = 6;
  int Count() const { return count_; }
  bool Full() const { return count_ >= kMax; }
  // Appends one entry; false (nothing written) once six are held.
  bool Add(const ClipVec& point, const ClipVec& normal);
  // Flag of the entry index that comes next; ignored once six are held (there is no such index).
  void FlagNext(int value);
  int Flag(int index) const { return index >= 0 && index < kMax ? flags_[index] : 0; }
  // Drops the entries (flags stay as they are).
  void ClearEntries() { count_ = 0; }
  // True when one of the first Count() entries carries flag 0.
  bool AnyUnflagged() const;
  const float* Points() const { return points_.data(); }
  const float* Normals() const { return normals_.data(); }
  void ReverseNormals();

  // AddClippingPlane(Count(), points, normals, volume) on viewer (nothing for a null viewer).
  void ApplyClip(NUV3DViewer* viewer, int volume) const;
  // The entries as the viewer's mask.
  void ApplyMask(NUV3DViewer* viewer) const;

 private:
  std::array<float, 3 * kMax> points_{};
  std::array<float, 3 * kMax> normals_{};
  std::array<int, kMax> flags_{};
  int count_ = 0;
};

// Directions and origin of an axis as floats.
struct ClipFrame {
  ClipVec u, v, w, o;
};
ClipFrame FrameOf(const NUVMathAxis& axis);
ClipFrame FrameOf(const NUV4x4Matrix& matrix);

ClipVec Along(const ClipVec& p, float t, const ClipVec& d);  // p + t·d
ClipVec Neg(const ClipVec& d);

// One plane: the entry 0.001 behind its origin along -W, normal W.
void AddPlaneEntry(ClipEntries& e, const ClipFrame& f);
// A slice of thickness t: the plane entry and the far face at t + 0.001, normal -W.
void AddSliceEntries(ClipEntries& e, const ClipFrame& f, float t);
// A box: faces at W = -0.001 and W = t, the four sides at ±hh along the height axis and ±hw
// along the width axis (hh, hw and t with their margins); normals inwards. swap: width along U
// and height along V.
void AddBoxEntries(ClipEntries& e, const ClipFrame& f, float hh, float hw, float t, bool swap);

// The axis with its origin moved by the container shift along x, y and z.
NUVMathAxis ShiftedForContainer(const NUVMathAxis& axis);

// "ZEB_SECTION_SWAP_HEIGHT_WIDTH" equal to "1".
bool SwapHeightWidthOn();

}  // namespace nuv_orv
