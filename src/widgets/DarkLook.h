#pragma once

#include <QPalette>

// One dark look for every window of the program, the ones Qt draws itself included (menus, message boxes,
// the file and folder choosers, the print dialog, the settings): Qt's Fusion style with the skin's greys,
// its light text and its blue for a chosen item.
QPalette DarkPalette();

// Applies the style and the palette to the whole application. Call once, after the application exists and
// before the first window is made.
void UseDarkLook();
