#pragma once

// Registers the icon, the window's bitmaps (":/MAINICON.ico",
// ":/Image1.bmp" ... ":/Image5.bmp") and the Song face "LinkBudget Serif
// SC". A program's main calls it once, after the application object and
// before it makes a window: the resources live in a static library, which
// Qt cannot register by itself.
void InitResources();
