// The file name of a map image ("File" of its record) as the layouts text and the image list give it: a bare
// name that the owner joins to its image folder. A name that could leave that folder is refused.
#pragma once

#include <QString>

// False for the empty name and for a name holding "/", "\", a NUL character or "..".
bool isPlainMapImageFile(const QString& file);
