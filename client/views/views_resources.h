// The library's own images (":/images/Arrow_down.png", the drop-down hint of camera columns; the generic
// views' button icons) are compiled into the library. A static library's resources are registered only
// when something refers to them, so the models and views call this before they load an image; it
// registers them once.
#pragma once

namespace views {

void ensureResources();

}  // namespace views
