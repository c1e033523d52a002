// The map icons (":/mapIcons/images/map icons/<type>.svg") are compiled into the maps library. A static
// library's resources are registered only when something refers to them, so whoever reads an icon calls
// this first; it registers them once.
#pragma once

namespace maps {

void ensureResources();

}  // namespace maps
