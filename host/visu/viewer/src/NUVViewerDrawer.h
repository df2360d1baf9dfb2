// Offscreen drawing of a viewer's scene on the raster canvas (private to the viewer library).
#pragma once

#include <string>
#include <vector>

#include "NUVGraphicPrimitive.h"
#include "NUVSceneTraversal.h"
#include "NUVViewer.h"
#include "nuv/raster/canvas.h"

// Colour of an attribute block: its own colour (marker 255), a host palette entry (other
// markers), or fallback when it has none (marker 253).
nuv::raster::Rgba NUVAttributeColor(const NUVGraphicAttributeSet& a, nuv::raster::Rgba fallback);
nuv::raster::Mat4 NUVToMat4(const NUV4x4Matrix& m);
nuv::raster::Vec3 NUVToVec3(const NUVMathPoint& p);

// The passes that clipping sets and a mask need: each pass is drawn with its planes (at most
// six), opaque or ghosted.
struct NUVClipPass {
  std::vector<nuv::raster::ClipPlane> planes;
  bool ghost = false;
};
// False with a reason when more than six planes would be needed at once.
bool NUVExpandClipPasses(const std::vector<NUVViewerClipSet>& sets,
                         const std::vector<nuv::raster::ClipPlane>& mask,
                         std::vector<NUVClipPass>& passes, std::string& reason);

class NUVViewerDrawer : public NUVRender {
 public:
  NUVViewerDrawer(const NUVViewer& viewer, nuv::raster::Canvas& canvas, double mmPerPixel);

  // Draws the whole scene, pass after pass. False with a reason on failure.
  bool DrawScene(std::string& reason);

  // NUVRender.
  float GetMMFromModelRatio(const NUVMathPointf& point) override;
  void DrawPrimitive(const NUVGraphicPrimitive& primitive) override;
  int AcceptRep(const NUVRep& rep) override { return 1; }
  NUVMathVector ToLocalDirection(const NUVMathVector& world) override;

 private:
  void DrawItem(const NUVSceneItem& item);
  void DrawGP(const NUVGraphicPrimitive& gp, bool immediate);
  void DrawGeometry(const NUVPrimitiveGeometry& g);
  void DrawScreenArrow(const NUVMathPoint& tip, const NUVMathVector& direction, int length,
                       int head, const std::string& text);
  nuv::raster::LineStyle LineStyleNow() const;
  nuv::raster::FaceStyle FaceStyleNow() const;
  void AddToCaps(const nuv::raster::MeshView& mesh, const nuv::raster::FaceStyle& style);
  void FlushCaps();
  NUVMathPoint ToWorld(const NUVMathPoint& local) const;

  const NUVViewer& viewer_;
  nuv::raster::Canvas& canvas_;
  double mmPerPixel_;
  nuv::raster::Rgba defaultLine_;
  bool ghost_ = false;
  int depth_ = 0;
  // Current placement and attributes (of the primitive being drawn).
  NUV4x4Matrix world_;
  NUVGraphicAttributeSet attributes_;
  const NUVRep* itemRep_ = nullptr;  // the representation that holds the primitive being drawn
  const NUVRep* capBody_ = nullptr;  // the body whose caps are being counted
  nuv::raster::Rgba capColor_;
};
