// Text labels, composited with cairo over the finished raster.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "canvas_impl.h"

namespace nuv::raster {
namespace {

// Decodes each sequence and checks the resulting code point. The bytes C3 A9 give 3, then (3 << 6)
// | 0x29 = 0xE9, which is accepted.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra;
    std::uint32_t cp;
    if (c < 0x80) {
      extra = 0, cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1, cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2, cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3, cp = c & 0x07;
    } else {
      // Reached by a continuation byte without a lead byte and by lead bytes of F8 and above.
      return false;
    }
    // The last continuation byte must lie inside the string, so a cut-off sequence fails before it
    // is read.
    if (i + std::size_t(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past the Unicode range. C0 AF decodes to 0x2F,
    // which is below the minimum of 0x80 for two bytes.
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    if (cp == 0) return false;  // cairo stops at NUL
    i += std::size_t(extra) + 1;
  }
  return true;
}

Status CheckText(std::string_view utf8, const TextStyle& style) {
  if (!std::isfinite(style.size) || !(style.size > 0) || style.size > 2000)
    return Status::Error("text size must be in (0, 2000] pixels");
  if (!std::isfinite(style.offset_x) || !std::isfinite(style.offset_y))
    return Status::Error("text offset must be finite");
  if (!IsValidUtf8(utf8)) return Status::Error("text is not valid UTF-8");
  return Status::Ok();
}

}  // namespace

// Projects the anchor and hands over to DrawTextAt. A label whose anchor is hidden is not an
// error: the call succeeds and queues nothing. Checking the text first means bad input is reported
// wherever the anchor lies.
Status Canvas::DrawText(const Vec3& anchor, std::string_view utf8, const TextStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  Impl& m = *impl_;
  if (Status s = CheckText(utf8, style); !s) return s;
  if (!IsFinite(anchor)) return Status::Error("text anchor must be finite");
  if (utf8.empty()) return Status::Ok();
  const Vec4 c = m.mvp * Vec4{anchor.x, anchor.y, anchor.z, 1};
  // The projection below divides by w, so anchors with w not above zero are dropped along with
  // those before the near plane. There is no test against the far plane or the depth buffer.
  if (!(c.w > 0) || c.z < 0) return Status::Ok();
  if (!m.planes.empty()) {
    float d[kMaxClipPlanes];
    m.PlaneDistances(m.model.TransformPoint(anchor), d);
    if (std::any_of(d, d + m.planes.size(), [](float v) { return v < 0; })) return Status::Ok();
  }
  // Uses the size in pixels, not samples, because text is drawn at the size of the final image.
  const double x = (c.x / c.w + 1) * 0.5 * m.width, y = (1 - c.y / c.w) * 0.5 * m.height;
  return DrawTextAt(x, y, utf8, style);
}

// Queues a label at a pixel position; the drawing happens in CompositeText, in queue order, so
// later labels cover earlier ones.
Status Canvas::DrawTextAt(double x, double y, std::string_view utf8, const TextStyle& style) {
  if (!impl_) return Status::Error("canvas was moved from");
  if (Status s = CheckText(utf8, style); !s) return s;
  if (!std::isfinite(x) || !std::isfinite(y)) return Status::Error("text position must be finite");
  if (utf8.empty()) return Status::Ok();
  // Far-away anchors cannot reach the image; cairo's fixed-point coordinates would overflow.
  if (std::abs(x) > 1e6 || std::abs(y) > 1e6) return Status::Ok();
  // Stores its own copy of the characters, so the caller's view need not outlive the call.
  impl_->texts.push_back({x, y, std::string(utf8), style});
  impl_->Touch();
  return Status::Ok();
}

// Draws the queued labels into argb, which must hold width * height pixels in cairo's
// premultiplied ARGB32 layout.
void Canvas::Impl::CompositeText(std::vector<std::uint32_t>& argb) const {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride != width * 4) return;  // cannot happen for ARGB32, whose rows are never padded
  // The surface borrows the memory of argb, so the vector must not be resized before the surface
  // is destroyed.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(argb.data()), CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(surface);
  for (const detail::TextItem& item : texts) {
    const TextStyle& st = item.style;
    cairo_select_font_face(cr, st.family.empty() ? "sans-serif" : st.family.c_str(),
                           CAIRO_FONT_SLANT_NORMAL,
                           st.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, st.size);
    cairo_text_extents_t ext;
    // Measures with the font face and size just set on the context, so those calls have to come
    // first.
    cairo_text_extents(cr, item.text.c_str(), &ext);
    cairo_font_extents_t fext;
    cairo_font_extents(cr, &fext);
    double x = item.x + st.offset_x, y = item.y + st.offset_y;
    switch (st.h_align) {
      case HAlign::kLeft:
        break;
      case HAlign::kCenter:
        // The advance width is used, not the ink box, so surrounding spaces count towards the
        // alignment.
        x -= ext.x_advance / 2;
        break;
      case HAlign::kRight:
        x -= ext.x_advance;
        break;
    }
    switch (st.v_align) {
      case VAlign::kBaseline:
        break;
      case VAlign::kTop:
        // Cairo places text by its baseline and y grows downwards, so aligning the top moves the
        // baseline down by the ascent. Font-wide metrics keep labels level whatever letters they
        // contain.
        y += fext.ascent;
        break;
      case VAlign::kMiddle:
        // With ascent 12 and descent 4 the baseline moves down by 4, and the line then spans 8
        // pixels above and below the anchor.
        y += (fext.ascent - fext.descent) / 2;
        break;
      case VAlign::kBottom:
        y -= fext.descent;
        break;
    }
    cairo_set_source_rgba(cr, st.color.r / 255.0, st.color.g / 255.0, st.color.b / 255.0,
                          st.color.a / 255.0);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, item.text.c_str());
  }
  cairo_destroy(cr);
  // Flushing completes pending drawing into argb before the surface is given up.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

// Cairo's font caches can hold fontconfig objects, so cairo is reset before fontconfig shuts down.
// No cairo object may be alive at this point.
void ReleaseTextCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace nuv::raster
