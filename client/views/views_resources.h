// The models' own image (":/images/Arrow_down.png", the drop-down hint of camera columns) is compiled into
// the library. A static library's resources are registered only when something refers to them, so the
// models call this before they load the image; it registers them once.
#pragma once

namespace views {

void ensureResources();

}  // namespace views
