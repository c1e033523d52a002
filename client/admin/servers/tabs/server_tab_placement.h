// A server tab's view fills the tab's frame on the servers page: the frame gets a vertical layout without
// margins when it has none, and the view goes into it. Nothing for a null frame or view.
#pragma once

class QWidget;

void placeServerTabView(QWidget* page, QWidget* view);
