// The colours of the client's dark theme as a palette, for what its style sheet does not reach: a window that
// is no dialog or main window (a page or tool window of its own), the parts a style draws from the palette
// (a tab bar's base, a table's corner, a splitter handle left transparent), and frames that are only a
// translucent shade over what lies behind them. Applied with the style sheet, the program's and the screen
// tests' alike.
#pragma once

#include <QPalette>

namespace vexor::ui {

// The palette with the theme's colours in every group (the disabled texts dimmed), the rest of it kept.
QPalette darkPalette(const QPalette& base);

// Makes darkPalette(the application's palette) the application's palette. Needs the QApplication.
void applyDarkPalette();

}  // namespace vexor::ui
