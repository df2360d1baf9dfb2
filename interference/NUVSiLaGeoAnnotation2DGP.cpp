/*
 * Draws an annotation text by building a short-lived text primitive from stored position, text,
 * font and parameters. The constructors guarantee at least nine parameters, which ImmediateDraw
 * relies on when it reads positions 1 to 9 without checking.
 */
#include "NUVSiLaGeoAnnotation2DGP.h"

#include "NUV2DPrimitives.h"
#include "NUVFont.h"

NUVOrvImplementClass(NUVSiLaGeoAnnotation2DGP, Implementation, NUVDynamicGP, "NUVNull")

    namespace {
  constexpr double kDefaults[9] = {4.0, 0.0, 0.0, 0.0, 0.0, 0.0, -10000.0, 1.0, 0.0};

  void SetDefaults(NUVRawColldouble & parameters) {
    parameters.RemoveAll();
    for (double d : kDefaults) parameters.Append(d);
  }

}  // namespace

NUVSiLaGeoAnnotation2DGP::NUVSiLaGeoAnnotation2DGP() : fontName_("Coure.pfb") {
  SetDefaults(parameters_);
}

NUVSiLaGeoAnnotation2DGP::NUVSiLaGeoAnnotation2DGP(const NUVMathPoint2Df& position,
                                                   const NUVUnicodeString& text,
                                                   const NUVRawColldouble& parameters,
                                                   const NUVUnicodeString& fontName)
    : position_(position),
      reference_(NUVMathOf),
      text_(text),
      fontName_(fontName),
      parameters_(parameters) {
  // The list is replaced as a whole: with eight values given, none of them survives.
  if (parameters_.Size() < 9) SetDefaults(parameters_);
}

NUVSiLaGeoAnnotation2DGP::~NUVSiLaGeoAnnotation2DGP() {
  textPrimitive_ = nullptr;
}

void NUVSiLaGeoAnnotation2DGP::ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                                             const NUVViewport* viewport) {
  // Taken afresh at each draw because it changes with the view. With a ratio of 0.5 and a factor
  // of 4.0 the height is 2.0.
  const float ratio = render.GetMMFromModelRatio(reference_);
  drawPosition_[0] = position_.x;
  drawPosition_[1] = position_.y;
  // An unknown font is no reason to hide the text: null asks for the default font.
  NUVFont* font = NUVFont::sGetFont(fontName_, 0);
  const NUVRawColldouble& p = parameters_;
  // The casts to int drop fractions, so 2.7 is passed as 2.
  textPrimitive_ = new NUV2DGeometricTextGP(
      NUVMathPoint2Df(drawPosition_[0], drawPosition_[1]), text_.ConvertToChar(),
      float(ratio * p.Get(1)), int(p.Get(2)), int(p.Get(3)), int(p.Get(4)), font, int(p.Get(5)),
      float(p.Get(6)), float(p.Get(7)), float(p.Get(8)), float(p.Get(9)), 0, 0);
  textPrimitive_->ImmediateDraw(render, viewpoint, viewport);
  // The primitive has this draw's height fixed in it, so it is not reused.
  textPrimitive_->Destroy();
  textPrimitive_ = nullptr;
}
