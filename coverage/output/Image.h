#pragma once

// A picture in memory: 8-bit red, green, blue and alpha per pixel, rows
// top down, what GDAL's PNG and KML drivers take as four bands. Drawing on
// it goes through Canvas (cairo).

#include <cstdint>
#include <vector>

namespace coverage {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Image {
public:
  Image(int width, int height); // transparent
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba colour);
  // Bytes R, G, B, A per pixel, row after row.
  const std::uint8_t *Data() const { return pixels_.data(); }

private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

} // namespace coverage
