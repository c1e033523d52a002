// The administration pages' own images (the busy animation, the user-management search button, the status
// strip's icons) are compiled into the library. A static library's resources are registered only when
// something refers to them, so the pages call this before their forms load an image; it registers them
// once.
#pragma once

void umEnsureResources();
