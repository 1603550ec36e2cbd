#pragma once

// Text for the legends: a 5x7 pixel font of the characters they need
// (digits, '-', '.', ' ', "dBm"), scaled by whole pixels.

#include "coverage/Image.h"

#include <string>

namespace coverage {

// Width and height in pixels of the text at the scale.
int TextWidth(const std::string &text, int scale);
int TextHeight(int scale);

// Draws the text with its top left at (x, y); characters without a glyph
// are left blank.
void DrawText(Image &image, int x, int y, const std::string &text, Rgba colour,
              int scale);

} // namespace coverage
