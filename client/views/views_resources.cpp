#include "client/views/views_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void viewsInitResourceFile()
{
    Q_INIT_RESOURCE(views);
}

namespace views {

void ensureResources()
{
    static const bool registered = (viewsInitResourceFile(), true);
    (void)registered;
}

}  // namespace views
