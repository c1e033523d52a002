// The toolkit's own images (":/images/exclamation.png", ":/images/clear_search.png") are compiled into the
// library. A static library's resources are registered only when something refers to them, so the users of
// an image call this first; it registers them once.
#pragma once

namespace widgets {

void ensureResources();

}  // namespace widgets
