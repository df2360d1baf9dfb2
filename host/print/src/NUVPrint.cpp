/*
 * Draws the model rectangle of a viewer into a raster and puts it on paper as a PDF page or a PNG.
 * Both print functions follow the same path: Check validates the arguments, PixelSize turns model
 * size, scale and resolution into pixels, and the image's Render fills the raster. The viewer
 * image borrows the live viewer for this, changing its camera and size and restoring them
 * afterwards, so it must not run while something else is using that viewer.
 */
#include "NUVPrint.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "NUVViewer.h"
#include "NUVViewpoint.h"

NUVImplementHostClass(NUVPrintImage, NUVBaseUnknown);
NUVImplementHostClass(NUVPrintViewerImage, NUVPrintImage);
NUVImplementInterface(NUVIPrintable, NUVBaseUnknown);

// Absolute differences let the corners come in either order: x of 30 and 10 gives a width of 20.
// The 2D viewpoint is only read here for its centre and zoom and is not kept; the two flags are
// ignored.
NUVPrintViewerImage::NUVPrintViewerImage(NUVViewer* viewer, NUV2DViewpoint* viewpoint,
                                         const NUVMathPoint2D& corner1,
                                         const NUVMathPoint2D& corner2, int, int)
    : viewer_(viewer),
      width_(std::abs(corner2.GetX() - corner1.GetX())),
      height_(std::abs(corner2.GetY() - corner1.GetY())),
      centre_(viewpoint ? viewpoint->GetCentre() : NUVMathPoint2D()),
      zoom_(viewpoint ? viewpoint->GetZoom() : 0.0) {
  if (viewer_) viewer_->AddRef();
}

NUVPrintViewerImage::~NUVPrintViewerImage() {
  if (viewer_) viewer_->Release();
}

HRESULT NUVPrintViewerImage::Render(int width, int height, nuv::raster::Image& out,
                                    std::string* reason) const {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return E_FAIL;
  };
  if (!viewer_) return fail("no viewer to print");
  if (width < 1 || height < 1) return fail("empty print area");
  // Written as a negated comparison so that NaN is refused too.
  if (!(width_ > 0) || !(height_ > 0) || !std::isfinite(width_) || !std::isfinite(height_))
    return fail("empty model rectangle");
  NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
  // The live view comes back whatever happens: the camera, its size and no event on the way.
  const NUV3DViewpoint saved(*vp);
  // Read before any change, because the size is not part of the copied viewpoint.
  int w0 = 0, h0 = 0;
  viewer_->GetGraphicSize(w0, h0);
  vp->BeginModification();
  const NUVMathPoint target = vp->GetTarget();
  vp->SetProjectionType(NUV3DViewpoint::kParallel);
  // Picks the focus distance at which the field angle spans height_. With 90 degrees and a height
  // of 100, tan(45) is 1 and the focus is 50. width_ plays no part, so the caller must pass pixel
  // sizes in the rectangle's proportions, as PixelSize does.
  const double focus = height_ / (2.0 * std::tan(vp->GetFieldAngle() * std::numbers::pi / 360.0));
  vp->SetFocusDistance(focus);
  // Moves the eye back along the line of sight so that the target lies exactly at the focus
  // distance.
  vp->SetOrigin(target - vp->GetSightDirection() * focus);
  viewer_->SetGraphicSize(width, height);
  // The result is kept rather than returned at once, so a failed drawing also reaches the
  // restoring steps below.
  const HRESULT hr = viewer_->RenderImage(out, reason, 1);
  *vp = saved;
  viewer_->SetGraphicSize(w0, h0);
  vp->EndModification(0);
  return hr;
}

namespace {
struct Raster {
  int width = 0, height = 0;
};

// Converts paper millimetres to pixels: 210 x 297 mm at 300 dpi gives 2480 x 3508. Above kMaxSide
// both sides shrink by the same factor, so 1000 x 500 mm at 300 dpi becomes 6000 x 3000. A very
// thin side still gets one pixel.
bool PixelSize(const NUVPrintImage& image, double scale, double dpi, Raster& r, std::string& why) {
  const double mmW = image.GetModelWidth() * scale, mmH = image.GetModelHeight() * scale;
  if (!(mmW > 0) || !(mmH > 0) || !std::isfinite(mmW) || !std::isfinite(mmH)) {
    why = "the printed rectangle is empty";
    return false;
  }
  double pxW = mmW / 25.4 * dpi, pxH = mmH / 25.4 * dpi;
  const double big = std::max(pxW, pxH);
  if (big > NUVPrinter::kMaxSide)
    pxW *= NUVPrinter::kMaxSide / big, pxH *= NUVPrinter::kMaxSide / big;
  r.width = std::max(1, int(std::lround(pxW)));
  r.height = std::max(1, int(std::lround(pxH)));
  return true;
}

// Must run before PixelSize, which dereferences the image.
HRESULT Check(const NUVPrintImage* image, double scale, double dpi, std::string* reason) {
  auto bad = [&](const char* why) {
    if (reason) *reason = why;
    return E_INVALIDARG;
  };
  if (!image) return bad("nothing to print");
  if (!(scale > 0) || !std::isfinite(scale)) return bad("the print scale must be positive");
  if (!(dpi > 0) || !std::isfinite(dpi)) return bad("the print resolution must be positive");
  return S_OK;
}

// Staying in the target's directory keeps the final rename on one file system, where it replaces
// the file in a single step. The process id separates concurrent processes.
std::string TempBeside(const std::string& path) {
  return path + ".tmp" + std::to_string(::getpid());
}
}  // namespace

HRESULT NUVPrinter::PrintPDF(const NUVPrintImage* image, const std::string& path, double scale,
                             double dpi, std::string* reason) {
  if (HRESULT hr = Check(image, scale, dpi, reason); FAILED(hr)) return hr;
  std::string why;
  Raster r;
  if (!PixelSize(*image, scale, dpi, r, why)) {
    if (reason) *reason = why;
    return E_INVALIDARG;
  }
  nuv::raster::Image img;
  if (FAILED(image->Render(r.width, r.height, img, reason))) return E_FAIL;
  // The page size comes from the model and not from the raster, so a capped raster does not shrink
  // the paper: 254 mm gives 720 points.
  const double ptW = image->GetModelWidth() * scale * 72.0 / 25.4;
  const double ptH = image->GetModelHeight() * scale * 72.0 / 25.4;
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(src);
    if (reason) *reason = "cannot make the page's picture";
    return E_FAIL;
  }
  // Cairo requires a flush before its pixels are accessed directly and mark_dirty after they are
  // changed.
  cairo_surface_flush(src);
  unsigned char* data = cairo_image_surface_get_data(src);
  const int stride = cairo_image_surface_get_stride(src);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const nuv::raster::Rgba p = img.At(x, y);
      // Premultiplied native-endian ARGB.
      const uint32_t a = p.a;
      // Cairo expects colours already multiplied by alpha: red 200 with alpha 128 is stored as
      // 100. Rows are addressed by stride, which may be larger than width * 4.
      const uint32_t v =
          (a << 24) | ((p.r * a / 255) << 16) | ((p.g * a / 255) << 8) | (p.b * a / 255);
      std::memcpy(data + size_t(y) * size_t(stride) + size_t(x) * 4, &v, 4);
    }
  cairo_surface_mark_dirty(src);
  const std::string tmp = TempBeside(path);
  // Cairo's create calls return an error object instead of null, so the drawing calls can run
  // unchecked until the status is read below.
  cairo_surface_t* pdf = cairo_pdf_surface_create(tmp.c_str(), ptW, ptH);
  cairo_t* cr = cairo_create(pdf);
  // From here one user unit is one raster pixel, so painting at the origin fills the page exactly.
  cairo_scale(cr, ptW / img.width, ptH / img.height);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_show_page(cr);
  const cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing writes out the rest of the file, so write errors may appear only now. That is why
  // the surface status is read as well as the context's.
  cairo_surface_finish(pdf);
  const cairo_status_t st2 = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  cairo_surface_destroy(src);
  std::error_code ec;
  if (st != CAIRO_STATUS_SUCCESS || st2 != CAIRO_STATUS_SUCCESS) {
    std::filesystem::remove(tmp, ec);
    if (reason)
      *reason = std::string("cannot write the PDF: ") +
                cairo_status_to_string(st != CAIRO_STATUS_SUCCESS ? st : st2);
    return E_FAIL;
  }
  // path is touched only once the temporary file is complete, so a failure before this leaves an
  // existing file as it was.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    if (reason) *reason = "cannot write " + path;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT NUVPrinter::PrintPNG(const NUVPrintImage* image, const std::string& path, double scale,
                             double dpi, std::string* reason) {
  if (HRESULT hr = Check(image, scale, dpi, reason); FAILED(hr)) return hr;
  std::string why;
  Raster r;
  if (!PixelSize(*image, scale, dpi, r, why)) {
    if (reason) *reason = why;
    return E_INVALIDARG;
  }
  nuv::raster::Image img;
  // Render has already filled in the reason; its own error code is replaced by E_FAIL.
  if (FAILED(image->Render(r.width, r.height, img, reason))) return E_FAIL;
  const nuv::raster::Status s = nuv::raster::WritePNG(img, path);
  if (!s.ok()) {
    if (reason) *reason = s.reason();
    return E_FAIL;
  }
  return S_OK;
}
