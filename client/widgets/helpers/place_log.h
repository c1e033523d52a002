// Tells the debug log where a widget is on the screen, in global coordinates, each time it is painted at
// a place or size other than the one told last (what a person or a driving tool would click), and when it
// is hidden after that.
//
//   logPlaceWhenPainted(ui->laVideoWall, "Monitor bar video wall entry");
//   // debug log: "Widget 'Monitor bar video wall entry' at 612,8 40x25", later "... hidden"
#pragma once

#include <string>

class QWidget;

// The watcher belongs to the widget and ends with it.
void logPlaceWhenPainted(QWidget* widget, const std::string& name);
