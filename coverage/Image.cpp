/*
 * Keeps an RGBA image as one byte vector, four bytes per pixel, row by row, starting all zero
 * (transparent black). At and Set do no bounds checks, so callers must keep x and y in range. Fill
 * and Paste clip to the image instead, and Paste blends each pixel over the one below it.
 */
#include "Image.h"

#include <algorithm>

namespace coverage {

Image::Image(int width, int height)
    : width_(width), height_(height),
      pixels_(std::size_t(width) * std::size_t(height) * 4, 0) {}

Rgba Image::At(int x, int y) const {
  // Pixel (x, y) starts at byte (y · width + x) · 4, e.g. (2, 1) in a 10-wide image is byte 48.
  const std::uint8_t *p =
      &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba colour) {
  std::uint8_t *p =
      &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
  p[3] = colour.a;
}

void Image::Fill(int x, int y, int width, int height, Rgba colour) {
  for (int row = std::max(y, 0); row < std::min(y + height, height_); ++row)
    for (int col = std::max(x, 0); col < std::min(x + width, width_); ++col)
      Set(col, row, colour);
}

namespace {

// Porter-Duff "over" on 8-bit channels, not premultiplied.
Rgba Over(Rgba top, Rgba below) {
  // Integer math: top alpha 128 over an opaque pixel gives 128 + 255 · 127 / 255 = 255.
  const int a = top.a + below.a * (255 - top.a) / 255;
  // Two fully clear pixels give all zeros, and this avoids dividing by zero.
  if (a == 0)
    return {};
  const auto mix = [&](int t, int b) {
    return std::uint8_t((t * top.a + b * below.a * (255 - top.a) / 255) / a);
  };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b),
          std::uint8_t(a)};
}

} // namespace

void Image::Paste(const Image &over, int x, int y) {
  for (int row = 0; row < over.height_; ++row)
    for (int col = 0; col < over.width_; ++col) {
      const int tx = x + col, ty = y + row;
      if (tx >= 0 && ty >= 0 && tx < width_ && ty < height_)
        Set(tx, ty, Over(over.At(col, row), At(tx, ty)));
    }
}

} // namespace coverage
