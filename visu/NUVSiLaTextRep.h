// Text labels in the 3D scene: a representation with an anchor point, a marker at the anchor and
// lines of text drawn below it at a fixed screen spacing (4 mm per line), and the coordinate
// label that shows a point's three coordinates ("X=%3.2f", "Y=%3.2f", "Z=%3.2f").
//
// A line holds at most 79 characters; longer texts are cut there.
#pragma once

#include <string>
#include <vector>

#include "NUV3DPrimitives.h"
#include "NUVGraphicPrimitive.h"
#include "NUVMathPointf.h"
#include "NUVOrvRegistration.h"
#include "NUVRep.h"

inline constexpr size_t NUVSiLaTextLineMax = 79;

class NUVSiLaTextGP : public NUVDynamicGP {
  NUVOrvDeclareClass
 public:
  explicit NUVSiLaTextGP(const NUVMathPointf& anchor = {});
  void AddLine(const char* text);
  void ClearLines() { lines_.clear(); }
  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  const std::string& GetLine(int index) const { return lines_.at(size_t(index)); }
  const NUVMathPointf& GetAnchor() const { return anchor_; }
  // Line i (from 0) at anchor - (i + 1) * 4 mm on screen along the viewpoint's up direction,
  // anchor code 3; nothing without viewpoint or when the sight runs along the up direction.
  void ImmediateDraw(NUVRender& render, const NUVViewpoint* viewpoint,
                     const NUVViewport* viewport) override;

 protected:
  ~NUVSiLaTextGP() override = default;

 private:
  NUVMathPointf anchor_;
  std::vector<std::string> lines_;
};

class NUVSiLaTextRep : public NUV3DRep {
  NUVOrvDeclareClass
 public:
  NUVSiLaTextRep();
  explicit NUVSiLaTextRep(const NUVMathPointf& anchor);
  virtual void SetPosition(const NUVMathPointf& p);
  virtual void AddText(const char* text);
  virtual void RebuildGeometry();
  void DrawShading(NUVRender& render, int mode) override;

  const NUVMathPointf& GetPosition() const { return anchor_; }
  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  const std::string& GetLine(int index) const { return lines_.at(size_t(index)); }
  NUVSiLaTextGP* GetTextGP() const { return text_; }

  int GetPrimitiveCount() const override;
  NUVGraphicPrimitive* GetPrimitive(int index) const override;
  const NUVGraphicAttributeSet* GetPrimitiveAttribute(int index) const override;

 protected:
  ~NUVSiLaTextRep() override;
  // The rep's own lines (a coordinate label writes its three).
  std::vector<std::string>& Lines() { return lines_; }

 private:
  NUVMathPointf anchor_;
  NUVSiLaTextGP* text_ = nullptr;    // owned reference
  NUV3DMarkerGP* marker_ = nullptr;  // owned reference
  std::vector<std::string> lines_;
};

class NUVSiLaCoordRep : public NUVSiLaTextRep {
  NUVOrvDeclareClass
 public:
  NUVSiLaCoordRep();
  explicit NUVSiLaCoordRep(const NUVMathPointf& p);
  // The three lines of p become the rep's lines (whatever lines it had), then the base's
  // SetPosition.
  void SetPosition(const NUVMathPointf& p) override;
  // The text primitive shows the three lines of w (the rep's own lines stay).
  void SetDisplayedCoordinates(const NUVMathPointf& w);
  const NUVMathPointf& GetAnchor() const { return point_; }

  // The three lines of a point.
  static std::vector<std::string> Format(const NUVMathPointf& p);

 protected:
  ~NUVSiLaCoordRep() override = default;

 private:
  NUVMathPointf point_;
};
