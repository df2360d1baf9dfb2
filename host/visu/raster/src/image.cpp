/*
 * Writes an image to a PNG file and reads one back through cairo. Image keeps straight alpha while
 * cairo's ARGB32 surface holds premultiplied words, so both directions convert pixel by pixel, and
 * low alpha loses colour precision. Writing goes to a temporary file that replaces the target only
 * once the data is complete. Reading fills a local image and hands it over at the end, so a failed
 * read leaves the caller's image alone.
 */
#include "nuv/raster/image.h"

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace nuv::raster {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A short write becomes a cairo error, which reaches WritePNG as the returned status.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t ReadFromFile(void* closure, unsigned char* data, unsigned int length) {
  return std::fread(data, 1, length, static_cast<std::FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_READ_ERROR;
}

// Call it directly after the failure, since later library calls may overwrite errno.
std::string Errno() {
  return std::strerror(errno);
}

}  // namespace

Status WritePNG(const Image& image, const std::string& path) {
  if (image.width < 1 || image.height < 1 || image.width > 32767 || image.height > 32767)
    return Status::Error("cannot write " + path + ": image size out of range");
  if (image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
    return Status::Error("cannot write " + path + ": pixel count does not match the size");
  if (path.empty()) return Status::Error("cannot write an image: empty file name");

  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return Status::Error("cannot write " + path + ": out of memory");
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    // The stride is in bytes and may exceed 4 * width, so rows are located by it.
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < image.width; ++x) {
      const Rgba c = image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
      // Rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto pm = [&](std::uint8_t v) { return (std::uint32_t(v) * c.a + 127) / 255; };
      row[x] = (std::uint32_t(c.a) << 24) | (pm(c.r) << 16) | (pm(c.g) << 8) | pm(c.b);
    }
  }
  cairo_surface_mark_dirty(surface.get());

  // Same directory as the target, so the later rename stays within one file system and swaps the
  // file in one step.
  std::string tmp = path + ".tmpXXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return Status::Error("cannot write " + path + ": " + Errno());
  // mkstemp creates the file with access for its owner only.
  fchmod(fd, 0644);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    // Saved first, as close and unlink can change errno. No stream owns fd here, so it is closed
    // by hand.
    const std::string why = Errno();
    close(fd);
    unlink(tmp.c_str());
    return Status::Error("cannot write " + path + ": " + why);
  }
  const cairo_status_t st = cairo_surface_write_to_png_stream(surface.get(), WriteToFile, file);
  bool ok = st == CAIRO_STATUS_SUCCESS;
  std::string why = ok ? "" : cairo_status_to_string(st);
  // fflush hands the buffered bytes to the system and fsync sends them to the disk; both come
  // before the rename, so that the target name does not point at unwritten data.
  if (ok && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) ok = false, why = Errno();
  // fclose runs even after an error, to release the file; testing ok afterwards keeps the first
  // reason.
  if (std::fclose(file) != 0 && ok) ok = false, why = Errno();
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false, why = Errno();
  if (!ok) {
    unlink(tmp.c_str());
    return Status::Error("cannot write " + path + ": " + why);
  }
  return Status::Ok();
}

Status ReadPNG(const std::string& path, Image* out) {
  if (!out) return Status::Error("cannot read " + path + ": no output image");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Status::Error("cannot read " + path + ": " + Errno());
  SurfacePtr loaded(cairo_image_surface_create_from_png_stream(ReadFromFile, file));
  // The surface is fully decoded by now and no longer needs the stream.
  std::fclose(file);
  if (const cairo_status_t st = cairo_surface_status(loaded.get()); st != CAIRO_STATUS_SUCCESS)
    return Status::Error("cannot read " + path + ": " + cairo_status_to_string(st));
  const int w = cairo_image_surface_get_width(loaded.get());
  const int h = cairo_image_surface_get_height(loaded.get());
  // Whatever format the file decoded to, paint it onto ARGB32 to read one layout.
  SurfacePtr argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(argb.get()) != CAIRO_STATUS_SUCCESS)
    return Status::Error("cannot read " + path + ": out of memory");
  cairo_t* cr = cairo_create(argb.get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, loaded.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(argb.get());
  const unsigned char* data = cairo_image_surface_get_data(argb.get());
  const int stride = cairo_image_surface_get_stride(argb.get());
  Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      // Undoes the premultiplying only roughly: 200 at alpha 128 was stored as 100 and returns as
      // (25500 + 64) / 128 = 199. Alpha 0 keeps no colour and gives zeros.
      auto un = [a](std::uint32_t c) {
        return std::uint8_t(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      img.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          Rgba{un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), std::uint8_t(a)};
    }
  }
  *out = std::move(img);
  return Status::Ok();
}

}  // namespace nuv::raster
