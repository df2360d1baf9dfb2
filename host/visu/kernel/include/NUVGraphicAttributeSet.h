// Graphic attributes of primitives and representations: a block of two 32-bit words.
//
// Word 0 (bit 0 is the lowest):
//   bit  0, 2   drawing hints kept for the renderer (set by callers as raw bits)
//   bit  1      transparent mode
//   bit  3      no-show: the representation carrying the set (and everything below it) is hidden
//   bits 4-5    display field: 0 default, 1 line display, 2 surface display (3 unused)
//   bits 6-11   drawing priority (16 in the base block; higher draws over lower)
//   bits 12-17  line thickness (0: inherited from the representations above, else pixels)
//   bits 18-23  line type (1 solid)
//   bits 24-31  colour marker: 255 the set carries its own colour (word 1), 253 no colour of its
//               own (inherited), any other value an index into the host palette
// Word 1: the own colour, red in the top byte, then green, blue and alpha in the low byte.
//
// The base block is (0xFD040400, 255): no own colour, priority 16, thickness 0, line type 1,
// black opaque in word 1. Read as one 64-bit value, word 1 is the upper half.
#pragma once

#include <cstdint>

class NUVGraphicAttributeSet {
 public:
  static constexpr uint32_t kBaseWord0 = 0xFD040400u;
  static constexpr uint32_t kBaseWord1 = 255u;
  // Colour marker values.
  static constexpr unsigned kOwnColor = 255;
  static constexpr unsigned kNoColor = 253;

  // The base block.
  NUVGraphicAttributeSet() = default;
  NUVGraphicAttributeSet(uint32_t word0, uint32_t word1) : w0_(word0), w1_(word1) {}

  // Word 0 or 1; other indices read 0 and write nothing.
  uint32_t GetWord(int index) const { return index == 0 ? w0_ : index == 1 ? w1_ : 0u; }
  void SetWord(int index, uint32_t value) {
    if (index == 0) w0_ = value;
    if (index == 1) w1_ = value;
  }
  // Word 1 in the upper 32 bits, word 0 in the lower.
  uint64_t GetValue() const { return (uint64_t(w1_) << 32) | w0_; }

  // Colour marker (bits 24-31). SetColor writes the marker only.
  unsigned GetColor() const { return w0_ >> 24; }
  void SetColor(unsigned marker) { SetField(24, 8, marker); }
  bool HasOwnColor() const { return GetColor() == kOwnColor; }
  // Word 1 only; the marker is left as it is (set it to 255 for the colour to count).
  void SetColorRGBA(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    w1_ = ((red & 255u) << 24) | ((green & 255u) << 16) | ((blue & 255u) << 8) | (alpha & 255u);
  }
  void GetColorRGBA(unsigned& red, unsigned& green, unsigned& blue, unsigned& alpha) const {
    red = w1_ >> 24, green = (w1_ >> 16) & 255u, blue = (w1_ >> 8) & 255u, alpha = w1_ & 255u;
  }
  void GetColorRGBA(int& red, int& green, int& blue, int& alpha) const {
    red = int(w1_ >> 24), green = int((w1_ >> 16) & 255u), blue = int((w1_ >> 8) & 255u),
    alpha = int(w1_ & 255u);
  }

  // Raw field writes: the low 6 bits of the value are stored (see NUVLimitThickness and
  // NUVLimitLineType for the rule that maps out-of-range values to 1).
  unsigned GetThickness() const { return Field(12, 6); }
  void SetThickness(unsigned thickness) { SetField(12, 6, thickness); }
  unsigned GetLineType() const { return Field(18, 6); }
  void SetLineType(unsigned lineType) { SetField(18, 6, lineType); }

  // Display field (bits 4-5), 0 to 3.
  unsigned GetType() const { return Field(4, 2); }
  void SetType(unsigned type) { SetField(4, 2, type); }

  unsigned GetPriority() const { return Field(6, 6); }
  void SetPriority(unsigned priority) { SetField(6, 6, priority); }
  // Lowers the priority by n, stopping at 0.
  void DecreasePriority(unsigned n) { SetPriority(GetPriority() > n ? GetPriority() - n : 0u); }
  void IncreasePriority(unsigned n) {
    SetPriority(GetPriority() + n > 63u ? 63u : GetPriority() + n);
  }

  int GetTransparentMode() const { return (w0_ >> 1) & 1u; }
  void SetTransparentMode(int on) { SetField(1, 1, on ? 1u : 0u); }

  // No-show bit (bit 3).
  int IsHidden() const { return (w0_ >> 3) & 1u; }
  void SetHidden(int hidden) { SetField(3, 1, hidden ? 1u : 0u); }

  void SetBits(uint32_t mask) { w0_ |= mask; }
  void ClearBits(uint32_t mask) { w0_ &= ~mask; }

  friend bool operator==(const NUVGraphicAttributeSet&, const NUVGraphicAttributeSet&) = default;

 private:
  unsigned Field(int shift, int width) const { return (w0_ >> shift) & ((1u << width) - 1u); }
  void SetField(int shift, int width, unsigned value) {
    const uint32_t mask = ((1u << width) - 1u) << shift;
    w0_ = (w0_ & ~mask) | ((uint32_t(value) << shift) & mask);
  }
  uint32_t w0_ = kBaseWord0;
  uint32_t w1_ = kBaseWord1;
};

// Thickness t when t < 56, else 1; line type l when l < 64, else 1. Compared unsigned, so a
// negative value counts as too large.
constexpr unsigned NUVLimitThickness(int thickness) {
  return unsigned(thickness) < 56u ? unsigned(thickness) : 1u;
}
constexpr unsigned NUVLimitLineType(int lineType) {
  return unsigned(lineType) < 64u ? unsigned(lineType) : 1u;
}

// How a block gets its colour.
enum class NUVColorRule {
  kNone,         // marker 253, word 1 left at the base
  kUnlessWhite,  // the colour with marker 255, except pure white (255, 255, 255): marker 253
  kAlways,       // the colour with marker 255, white included
  kMarkerOnly,   // marker 255 and no colour call (word 1 stays black opaque)
  kPalette,      // marker := paletteIndex, word 1 left at the base
};

struct NUVAttributeFields {
  unsigned display = 0;  // display field, 0 to 3
  NUVColorRule colorRule = NUVColorRule::kNone;
  int red = 255, green = 255, blue = 255, alpha = 255;
  unsigned paletteIndex = NUVGraphicAttributeSet::kNoColor;
  int thickness = 0;  // limited by NUVLimitThickness
  int lineType = 1;   // limited by NUVLimitLineType
  bool transparent = false;
  uint32_t extraBits = 0;  // raw bits of word 0 set last (e.g. the hints in bits 0 and 2)
};

// The one builder of attribute blocks: the base block with the fields above applied.
NUVGraphicAttributeSet NUVMakeGraphicAttributeSet(const NUVAttributeFields& fields);
