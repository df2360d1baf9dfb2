// A text drawn as a 2D geometric text whose height follows the zoom: at each draw the height is
// the height factor times the render's model units per millimetre at the reference point, so the
// text keeps its size on screen. A text primitive is made, drawn and destroyed at every draw.
//
// Parameters (1-based, as handed to the text primitive): 1 height factor (4.0), 2-4 integers
// after the height (0), 5 the integer after the font (0), 6-9 four floats (0, -10000.0, 1.0, 0).
// A list of fewer than 9 elements is replaced by these defaults; elements after the ninth are not
// read.
#pragma once

#include "NUVGraphicPrimitive.h"
#include "NUVList.h"
#include "NUVMathPoint2Df.h"
#include "NUVMathPointf.h"
#include "NUVOrvRegistration.h"
#include "NUVString.h"

class NUV2DGeometricTextGP;

class NUVSiLaGeoAnnotation2DGP : public NUVDynamicGP {
  NUVOrvDeclareClass
 public:
  // fontName: a host font file name; an unknown font draws in the host's default font.
  NUVSiLaGeoAnnotation2DGP(const NUVMathPoint2Df& position, const NUVUnicodeString& text,
                           const NUVRawColldouble& parameters, const NUVUnicodeString& fontName);

  void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                     const NUVViewport* viewport) override;

  const NUVMathPoint2Df& GetPosition() const { return position_; }
  const NUVUnicodeString& GetText() const { return text_; }
  const NUVUnicodeString& GetFontName() const { return fontName_; }
  const NUVRawColldouble& GetParameters() const { return parameters_; }

 protected:
  ~NUVSiLaGeoAnnotation2DGP() override;

 private:
  NUVSiLaGeoAnnotation2DGP();

  NUV2DGeometricTextGP* textPrimitive_ = nullptr;  // only while drawing
  NUVMathPoint2Df position_;
  NUVMathPointf reference_;
  NUVUnicodeString text_;
  NUVUnicodeString fontName_;
  NUVRawColldouble parameters_;
  float drawPosition_[2] = {0.0f, 0.0f};
};
