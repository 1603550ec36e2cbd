/*
 * Draws short legend text into an Image with a small fixed bitmap font. Each glyph is a 5x7 grid,
 * looked up by character. TextWidth and TextHeight give the size a string will take, so callers
 * can place it before DrawText paints each set bit as a scale-by-scale square.
 */
#include "BitmapFont.h"

#include <array>
#include <cstdint>

namespace coverage {

namespace {

// Glyphs are 5 pixels wide, and each character advances 6, which leaves one blank column between
// neighbours.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kAdvance = 6;

struct Glyph {
  char character;
  // One row a number, top first; the leftmost pixel is bit 4.
  std::array<std::uint8_t, kGlyphHeight> rows;
};

// Find scans this table in order, and the first entry whose character matches wins.
constexpr Glyph kGlyphs[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {'d', {0b00001, 0b00001, 0b01101, 0b10011, 0b10001, 0b10001, 0b01111}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'m', {0b00000, 0b00000, 0b11010, 0b10101, 0b10101, 0b10001, 0b10001}},
};

// Returns nullptr for any character not in the table, a space among them.
const Glyph *Find(char character) {
  for (const Glyph &glyph : kGlyphs)
    if (glyph.character == character)
      return &glyph;
  return nullptr;
}

} // namespace

int TextWidth(const std::string &text, int scale) {
  if (text.empty())
    return 0;
  // The last character needs no trailing gap, so the width is n advances less one column. For "10"
  // at scale 2 this gives (2*6 - 1) * 2 = 22 pixels.
  return (int(text.size()) * kAdvance - (kAdvance - kGlyphWidth)) * scale;
}

int TextHeight(int scale) { return kGlyphHeight * scale; }

void DrawText(Image &image, int x, int y, const std::string &text, Rgba colour,
              int scale) {
  // Each character keeps its slot even without a glyph, so an unknown character leaves a gap as
  // wide as a digit.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph *glyph = Find(text[i]);
    if (!glyph)
      continue;
    const int left = x + int(i) * kAdvance * scale;
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (glyph->rows[std::size_t(row)] & (1u << (kGlyphWidth - 1 - col)))
          image.Fill(left + col * scale, y + row * scale, scale, scale, colour);
  }
}

} // namespace coverage
