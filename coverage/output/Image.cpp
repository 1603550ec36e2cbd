/*
 * Stores RGBA bytes row after row. Pixel (x, y) starts at byte (y * width + x) * 4, so in a
 * 10-wide image pixel (3, 2) starts at byte 92.
 */
#include "Image.h"

namespace coverage {

Image::Image(int width, int height)
    : width_(width), height_(height),
      pixels_(std::size_t(width) * std::size_t(height) * 4, 0) {}

Rgba Image::At(int x, int y) const {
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

} // namespace coverage
