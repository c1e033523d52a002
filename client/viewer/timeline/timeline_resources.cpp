#include "client/viewer/timeline/timeline_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void timelineInitResourceFile()
{
    Q_INIT_RESOURCE(viewer);
}

void timelineViewResources()
{
    static const bool registered = (timelineInitResourceFile(), true);
    (void)registered;
}
