// A plain RGBA image and its PNG file form.
#pragma once

#include <string>
#include <vector>

#include "nuv/raster/types.h"

namespace nuv::raster {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row by row from the top, width * height entries

  // Pixel (x, y), or transparent black outside the image.
  Rgba At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgba{0, 0, 0, 0};
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

// Writes the image as an 8-bit RGBA PNG, atomically: a temporary file in the same folder is
// written, flushed and renamed over path, so readers never see a partial file. An error (missing
// folder, no permission, disk full, bad image) leaves no file behind.
Status WritePNG(const Image& image, const std::string& path);

// Reads a PNG file (any format cairo reads). Fails with a reason for a missing or damaged file.
Status ReadPNG(const std::string& path, Image* out);

}  // namespace nuv::raster
