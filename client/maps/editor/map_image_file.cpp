/*
 * Accepts a file name only when its text passes five checks, without looking at the disk.
 */
#include "client/maps/editor/map_image_file.h"

bool isPlainMapImageFile(const QString& file)
{
    return !file.isEmpty() && !file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\')) &&
           !file.contains(QChar(0)) && !file.contains(QLatin1String(".."));
}
