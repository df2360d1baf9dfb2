// Printing: images of what a viewer shows, put on paper at an exact scale.
//
// A printable image (NUVPrintImage) covers a rectangle of the model, GetModelWidth x
// GetModelHeight model units (millimetres), and draws it into a raster image of any size. The
// printer puts it on a page of (model width x scale) x (model height x scale) millimetres, so a
// length measured on the paper is the model length times the scale: a PDF page of exactly that
// size, or a PNG whose pixel size is 25.4 / dpi millimetres of paper. Pages larger than the
// printer's limits are drawn at a lower resolution (the PDF page keeps its size).
#pragma once

#include <string>

#include "NUVBaseUnknown.h"
#include "NUVMath2DCoordinates.h"
#include "nuv/raster/image.h"

class NUVViewer;
class NUV2DViewpoint;

class NUVPrintImage : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  virtual double GetModelWidth() const = 0;
  virtual double GetModelHeight() const = 0;
  // Draws the rectangle into a width x height image (each at least 1). E_FAIL with a reason.
  virtual HRESULT Render(int width, int height, nuv::raster::Image& out,
                         std::string* reason) const = 0;

 protected:
  ~NUVPrintImage() override = default;
};

// What a viewer shows through its main 3D viewpoint, as the 2D viewpoint of the print frames it:
// the rectangle between the model corners (two corners of the 2D viewpoint's model plane),
// centred on the viewer's line of sight through its target, with the viewer's sight and up.
// Drawing it leaves the viewer's own view and size as they were. The viewer is held.
class NUVPrintViewerImage : public NUVPrintImage {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVPrintViewerImage(NUVViewer* viewer, NUV2DViewpoint* viewpoint, const NUVMathPoint2D& corner1,
                      const NUVMathPoint2D& corner2, int flag1 = 1, int flag2 = 0);
  double GetModelWidth() const override { return width_; }
  double GetModelHeight() const override { return height_; }
  HRESULT Render(int width, int height, nuv::raster::Image& out,
                 std::string* reason) const override;
  // Centre and zoom of the 2D viewpoint the image was made with.
  const NUVMathPoint2D& GetCentre() const { return centre_; }
  double GetZoom() const { return zoom_; }

 protected:
  ~NUVPrintViewerImage() override;

 private:
  NUVViewer* viewer_;  // counted reference
  double width_, height_;
  NUVMathPoint2D centre_;
  double zoom_;
};

NUVDeclareIID(NUVIPrintable, "5e1c7a93-2b48-4f60-8d17-9a3e6c2f0b84");
class NUVIPrintable : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIPrintable)
  // clang-format on
 public:
  // A new printable image of what the object shows (the caller releases it), or null.
  virtual NUVPrintImage* CreatePrintableImage() = 0;
};
NUVDeclareVar(NUVIPrintable);

class NUVPrinter {
 public:
  // The image on one PDF page at scale (paper length / model length), written atomically.
  // dpi: resolution of the drawing inside the page. E_INVALIDARG for no image, a scale or dpi
  // that is not positive and finite, or an empty rectangle; E_FAIL with a reason when the page
  // cannot be drawn or written.
  static HRESULT PrintPDF(const NUVPrintImage* image, const std::string& path, double scale,
                          double dpi = 300, std::string* reason = nullptr);
  // The same as a PNG of (model width x scale / 25.4 x dpi) pixels across.
  static HRESULT PrintPNG(const NUVPrintImage* image, const std::string& path, double scale,
                          double dpi = 150, std::string* reason = nullptr);
  // Largest side of a printed raster, in pixels.
  static constexpr int kMaxSide = 6000;
};
