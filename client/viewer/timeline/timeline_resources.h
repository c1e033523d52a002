// The timeline views' images (the camera list's toggles, information icon and loader, the ribbon's export
// handle) are compiled into the viewer library. A static library's resources are registered only when
// something refers to them, so each view calls this before it loads an image; it registers them once.
#pragma once

void timelineViewResources();
