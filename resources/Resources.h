#pragma once

// Registers the icon and the window's bitmaps (":/MAINICON.ico",
// ":/Image1.bmp" ... ":/Image5.bmp"). A program's main calls it once,
// before it makes a window; the bitmaps live in a static library, which
// Qt cannot register by itself.
void InitResources();
