/*
 * Wraps a cairo ARGB32 image surface and its context, which the Canvas owns and frees in its
 * destructor. Text drawing sets the face through Font and the colour through Source on the one
 * context, so each call leaves its font and colour set for the next. Put and ToImage move pixels
 * between Image's straight RGBA and cairo's premultiplied words directly in the surface memory,
 * with flush and mark_dirty around that access.
 */
#include "Canvas.h"

#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace coverage {

namespace {

// The face fonts-dejavu-core installs; fontconfig finds it by this name.
constexpr char kFace[] = "DejaVu Sans";

double Unit(std::uint8_t channel) { return channel / 255.0; }

// cairo's ARGB32: one native-endian word a pixel, premultiplied by alpha.
std::uint32_t Premultiplied(Rgba c) {
  // Rounds to nearest: 255 at alpha 128 gives (255*128+127)/255 = 128.
  const auto times = [&](std::uint8_t v) {
    return std::uint32_t((v * c.a + 127) / 255);
  };
  return std::uint32_t(c.a) << 24 | times(c.r) << 16 | times(c.g) << 8 |
         times(c.b);
}

Rgba Straight(std::uint32_t word) {
  const auto a = std::uint8_t(word >> 24);
  // A fully transparent pixel has lost its colour, so it comes back as all zero.
  if (a == 0)
    return {};
  const auto undo = [&](std::uint32_t v) {
    // The inverse of Premultiplied with rounding: 128 at alpha 128 gives (128*255+64)/128 = 255.
    return std::uint8_t(((v & 0xff) * 255 + a / 2) / a);
  };
  return {undo(word >> 16), undo(word >> 8), undo(word), a};
}

} // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      context_(cairo_create(surface_)) {
  // cairo_create on a failed surface gives a context in an error state, so one check covers both;
  // the destructor does not run when a constructor throws, so both are freed here.
  if (const cairo_status_t status = cairo_status(context_);
      status != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
    throw std::runtime_error("cannot draw " + std::to_string(width) + " x " +
                             std::to_string(height) +
                             " pixels: " + cairo_status_to_string(status));
  }
  // Grey antialiasing without hinting or hinted metrics, so glyphs and their advances follow the
  // outlines unsnapped to pixels.
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  // A canvas starts opaque white, and white stays the source until the next call sets one.
  Source({255, 255, 255, 255});
  cairo_paint(context_);
}

Canvas::~Canvas() {
  cairo_destroy(context_);
  cairo_surface_destroy(surface_);
}

void Canvas::Put(const Image &image, int x, int y) {
  // Flushed before the direct writes and marked dirty after, so cairo's drawing and these writes
  // see each other.
  cairo_surface_flush(surface_);
  unsigned char *data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int row = 0; row < image.Height(); ++row)
    for (int col = 0; col < image.Width(); ++col) {
      const int tx = x + col, ty = y + row;
      // Pixels falling outside the canvas are skipped, so an image may be placed partly off an
      // edge, even at negative x or y.
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_)
        continue;
      // The image's pixel replaces the canvas's, alpha included, with no blending.
      const std::uint32_t word = Premultiplied(image.At(col, row));
      std::memcpy(data + std::ptrdiff_t(ty) * stride + std::ptrdiff_t(tx) * 4,
                  &word, sizeof word);
    }
  cairo_surface_mark_dirty(surface_);
}

Image Canvas::ToImage() {
  cairo_surface_flush(surface_);
  const unsigned char *data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  Image image(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      std::uint32_t word = 0;
      std::memcpy(&word,
                  data + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * 4,
                  sizeof word);
      image.Set(x, y, Straight(word));
    }
  return image;
}

void Canvas::Source(Rgba colour) {
  cairo_set_source_rgba(context_, Unit(colour.r), Unit(colour.g),
                        Unit(colour.b), Unit(colour.a));
}

void Canvas::Font(double size, bool bold) {
  cairo_select_font_face(context_, kFace, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD
                              : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(context_, size);
}

void Canvas::Text(double x, double y, const std::string &text, double size,
                  Rgba colour, bool bold) {
  Font(size, bold);
  Source(colour);
  cairo_move_to(context_, x, y);
  cairo_show_text(context_, text.c_str());
  // show_text leaves a current point; the path is cleared so the next drawing starts afresh.
  cairo_new_path(context_);
}

void Canvas::HaloText(double x, double y, const std::string &text, double size,
                      Rgba colour, bool bold) {
  Font(size, bold);
  cairo_move_to(context_, x, y);
  // The glyph outlines are stroked in near-opaque white a quarter of the size wide, then Text
  // fills the glyphs over them, leaving a halo.
  cairo_text_path(context_, text.c_str());
  Source({255, 255, 255, 230});
  cairo_set_line_width(context_, size / 4);
  cairo_set_line_join(context_, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(context_);
  Text(x, y, text, size, colour, bold);
}

// Selects the font on the shared context as a side effect; the advance, not the inked width, is
// what places following text.
double Canvas::TextWidth(const std::string &text, double size, bool bold) {
  Font(size, bold);
  cairo_text_extents_t extents;
  cairo_text_extents(context_, text.c_str(), &extents);
  return extents.x_advance;
}

} // namespace coverage
