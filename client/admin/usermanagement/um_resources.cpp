#include "client/admin/usermanagement/um_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void adminInitResourceFile()
{
    Q_INIT_RESOURCE(admin);
}

void umEnsureResources()
{
    static const bool registered = (adminInitResourceFile(), true);
    (void)registered;
}
