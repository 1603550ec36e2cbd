#pragma once

// Registers the icon and the window's bitmaps (":/MAINICON.ico",
// ":/Image1.bmp" ... ":/Image5.bmp"). Safe to call more than once.
void InitResources();
