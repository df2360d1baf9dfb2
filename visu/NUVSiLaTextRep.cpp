/*
 * Draws lines of text under a marked 3D point, keeping them upright and evenly spaced on screen.
 * The representation stores the anchor and the lines and owns two primitives, one for the text and
 * one for the marker. Moving it discards both and builds them again from the stored data, so a
 * line must be in that data to survive a move. The coordinate variant fills the lines with the
 * values of a point.
 */
#include "NUVSiLaTextRep.h"

#include <cmath>
#include <cstdio>

#include "NUVViewpoint.h"

NUVOrvImplementClass(NUVSiLaTextGP, Implementation, NUVDynamicGP, "");
NUVOrvImplementClass(NUVSiLaTextRep, Implementation, NUV3DRep, "");
NUVOrvImplementClass(NUVSiLaCoordRep, Implementation, NUVSiLaTextRep, "");

namespace {
std::string Bounded(const char* text) {
  std::string s = text ? text : "";
  // Cuts by bytes, so a long line is shortened rather than refused; a null text becomes an empty
  // line.
  if (s.size() > NUVSiLaTextLineMax) s.resize(NUVSiLaTextLineMax);
  return s;
}
}  // namespace

NUVSiLaTextGP::NUVSiLaTextGP(const NUVMathPointf& anchor) : anchor_(anchor) {}

void NUVSiLaTextGP::AddLine(const char* text) {
  lines_.push_back(Bounded(text));
}

void NUVSiLaTextGP::ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                                  const NUVViewport*) {
  auto* vp = dynamic_cast<const NUV3DViewpoint*>(viewpoint);
  if (!vp) return;
  const NUVMathVector s = vp->GetSightDirection(), u = vp->GetUpDirection();
  const double su = s.Dot(u);
  // When the view looks straight along its up direction, no usable frame exists and nothing is
  // drawn.
  if (su == 1.0 || su == -1.0) return;
  const double m = render.GetMMFromModelRatio(anchor_);
  // Written as a negation so that NaN is rejected along with zero and negative ratios.
  if (!(m > 0) || !std::isfinite(m)) return;
  // The anchor is in local coordinates, so the up direction must be brought there too before the
  // two are combined.
  NUVMathVector up = render.ToLocalDirection(u);
  if (up.Normalize() != 0) return;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Line i sits (i + 1) * 4 mm below the anchor, converted to model units. With a ratio of 0.5
    // the first three lines lie 2, 4 and 6 units down.
    const double k = double(i + 1) * 4.0 * m;
    const NUVMathPointf at(float(anchor_.x - k * up.x), float(anchor_.y - k * up.y),
                           float(anchor_.z - k * up.z));
    NUVVar<NUV3DAnnotationTextGP> text =
        NUVVar<NUV3DAnnotationTextGP>::Adopt(new NUV3DAnnotationTextGP(at, lines_[i].c_str(), 3));
    render.DrawPrimitive(*text);
  }
}

NUVSiLaTextRep::NUVSiLaTextRep() : NUVSiLaTextRep(NUVMathPointf(0, 0, 0)) {}

NUVSiLaTextRep::NUVSiLaTextRep(const NUVMathPointf& anchor) : anchor_(anchor) {
  RebuildGeometry();
}

NUVSiLaTextRep::~NUVSiLaTextRep() {
  if (text_) text_->Destroy();
  if (marker_) marker_->Destroy();
}

void NUVSiLaTextRep::SetPosition(const NUVMathPointf& p) {
  anchor_ = p;
  RebuildGeometry();
}

// Adds the line to the live primitive for display and to the stored lines for the next rebuild.
void NUVSiLaTextRep::AddText(const char* text) {
  if (text_) text_->AddLine(text);
  lines_.push_back(Bounded(text));
}

// The stored lines are replayed into the new text primitive, and the bounds are invalidated
// because the anchor may have moved.
void NUVSiLaTextRep::RebuildGeometry() {
  if (text_) text_->Destroy();
  if (marker_) marker_->Destroy();
  marker_ = new NUV3DMarkerGP(anchor_, 1, 8, 1);
  text_ = new NUVSiLaTextGP(anchor_);
  for (const std::string& l : lines_) text_->AddLine(l.c_str());
  InvalidateBounds();
}

void NUVSiLaTextRep::DrawShading(NUVRender& render, int) {
  if (!render.AcceptRep(*this)) return;
  if (text_) render.DrawPrimitive(*text_);
  if (marker_) render.DrawPrimitive(*marker_);
}

int NUVSiLaTextRep::GetPrimitiveCount() const {
  // Must agree with GetPrimitive and GetPrimitiveAttribute, which answer for indices 0 and 1 and
  // return null beyond.
  return 2;
}

NUVGraphicPrimitive* NUVSiLaTextRep::GetPrimitive(int index) const {
  return index == 0   ? static_cast<NUVGraphicPrimitive*>(text_)
         : index == 1 ? static_cast<NUVGraphicPrimitive*>(marker_)
                      : nullptr;
}

const NUVGraphicAttributeSet* NUVSiLaTextRep::GetPrimitiveAttribute(int index) const {
  return index == 0 || index == 1 ? &GetGraphicAttributeSet() : nullptr;
}

NUVSiLaCoordRep::NUVSiLaCoordRep() : NUVSiLaTextRep(NUVMathPointf(0, 0, 0)) {}

NUVSiLaCoordRep::NUVSiLaCoordRep(const NUVMathPointf& p) : NUVSiLaTextRep(p), point_(p) {
  Lines() = Format(p);
}

std::vector<std::string> NUVSiLaCoordRep::Format(const NUVMathPointf& p) {
  // One extra character for the terminator; snprintf cuts a longer text. An x of 1.5 reads X=1.50.
  char buf[3][NUVSiLaTextLineMax + 1];
  std::snprintf(buf[0], sizeof buf[0], "X=%3.2f", double(p.x));
  std::snprintf(buf[1], sizeof buf[1], "Y=%3.2f", double(p.y));
  std::snprintf(buf[2], sizeof buf[2], "Z=%3.2f", double(p.z));
  return {buf[0], buf[1], buf[2]};
}

void NUVSiLaCoordRep::SetPosition(const NUVMathPointf& p) {
  // Exactly three lines, whatever the rep held before.
  Lines() = Format(p);
  NUVSiLaTextRep::SetPosition(p);
}

// Changes only the live primitive. The stored lines stay, so the next rebuild brings back the text
// they hold.
void NUVSiLaCoordRep::SetDisplayedCoordinates(const NUVMathPointf& w) {
  NUVSiLaTextGP* gp = GetTextGP();
  if (!gp) return;
  gp->ClearLines();
  for (const std::string& l : Format(w)) gp->AddLine(l.c_str());
}
