/*
 * Translates a plain record of display fields into an attribute set, where the colour rule decides
 * which colour marker is set and whether the RGBA values are used at all.
 */
#include "NUVGraphicAttributeSet.h"

NUVGraphicAttributeSet NUVMakeGraphicAttributeSet(const NUVAttributeFields& f) {
  NUVGraphicAttributeSet a;
  a.SetType(f.display);
  const bool white = f.red == 255 && f.green == 255 && f.blue == 255;
  switch (f.colorRule) {
    case NUVColorRule::kNone:
      a.SetColor(NUVGraphicAttributeSet::kNoColor);
      break;
    // White counts as "no colour" here whatever its alpha; 255, 255, 254 already falls through and
    // is stored as an own colour.
    case NUVColorRule::kUnlessWhite:
      if (white) {
        a.SetColor(NUVGraphicAttributeSet::kNoColor);
        break;
      }
      [[fallthrough]];
    case NUVColorRule::kAlways:
      a.SetColor(NUVGraphicAttributeSet::kOwnColor);
      a.SetColorRGBA(unsigned(f.red), unsigned(f.green), unsigned(f.blue), unsigned(f.alpha));
      break;
    // Marks the colour as own but leaves the set's initial RGBA values in place.
    case NUVColorRule::kMarkerOnly:
      a.SetColor(NUVGraphicAttributeSet::kOwnColor);
      break;
    case NUVColorRule::kPalette:
      a.SetColor(f.paletteIndex);
      break;
  }
  a.SetThickness(NUVLimitThickness(f.thickness));
  a.SetLineType(NUVLimitLineType(f.lineType));
  if (f.transparent) a.SetTransparentMode(1);
  a.SetBits(f.extraBits);
  return a;
}
