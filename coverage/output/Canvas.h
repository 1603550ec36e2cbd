#pragma once

// Drawing with cairo onto a picture in memory: lines, shapes and text set
// in DejaVu Sans (fonts-dejavu-core) through cairo's font renderer, with
// the font options fixed (grey antialiasing, no hinting) so that the same
// picture gives the same pixels on every machine with that font.

#include "coverage/output/Image.h"

#include <cairo.h>
#include <string>

namespace coverage {

class Canvas {
public:
  // Opaque white, width x height pixels. Throws std::runtime_error when
  // cairo cannot make it (too large a side, no memory).
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // The image's pixels at (x, y), replacing what is there.
  void Put(const Image &image, int x, int y);
  // The canvas as straight (not premultiplied) RGBA.
  Image ToImage();

  // For paths and strokes; colour set with Source.
  cairo_t *Context() { return context_; }
  void Source(Rgba colour);

  // Text of `size` pixels (the em), its baseline's left end at (x, y).
  void Text(double x, double y, const std::string &text, double size,
            Rgba colour, bool bold = false);
  // The text drawn with a white halo, readable over any colour.
  void HaloText(double x, double y, const std::string &text, double size,
                Rgba colour, bool bold = false);
  // How far Text advances, in pixels.
  double TextWidth(const std::string &text, double size, bool bold = false);

private:
  void Font(double size, bool bold);
  int width_, height_;
  cairo_surface_t *surface_;
  cairo_t *context_;
};

} // namespace coverage
