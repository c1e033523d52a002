#include "client/widgets/base/widgets_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void widgetsInitResourceFile()
{
    Q_INIT_RESOURCE(widgets);
}

namespace widgets {

void ensureResources()
{
    static const bool registered = (widgetsInitResourceFile(), true);
    (void)registered;
}

}  // namespace widgets
