// The search library's images (the running spinner, the splitter grip) are compiled into the library. A
// static library's resources are registered only when something refers to them, so the forms call this
// before they load an image; it registers them once.
#pragma once

namespace search_resources {

void ensure();

}  // namespace search_resources
