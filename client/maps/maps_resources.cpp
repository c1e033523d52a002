#include "client/maps/maps_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void mapsInitResourceFile()
{
    Q_INIT_RESOURCE(maps);
}

namespace maps {

void ensureResources()
{
    static const bool registered = (mapsInitResourceFile(), true);
    (void)registered;
}

}  // namespace maps
