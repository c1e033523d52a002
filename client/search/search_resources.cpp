#include "client/search/search_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void searchInitResourceFile()
{
    Q_INIT_RESOURCE(search);
}

namespace search_resources {

void ensure()
{
    static const bool registered = (searchInitResourceFile(), true);
    (void)registered;
}

}  // namespace search_resources
