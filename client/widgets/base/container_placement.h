// Puts an editor's page into the frame the host gives it: into the frame's layout when it has one (so the
// page takes the frame's size), else as a plain child. Nothing for a null frame or widget.
#pragma once

class QWidget;

void placeInContainer(QWidget* widget, QWidget* container);
