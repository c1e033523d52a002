/*
 * Keeps one process-wide atomic flag, false until the setter runs; the suffix is derived from it
 * at each call, not stored.
 */
#include "client/widgets/session/demonstration_site.h"

#include <atomic>

namespace {

std::atomic<bool> demonstrationSiteRun{false};

}  // namespace

void setDemonstrationSite(bool demonstration)
{
    demonstrationSiteRun.store(demonstration);
}

bool isDemonstrationSite()
{
    return demonstrationSiteRun.load();
}

QString demonstrationSiteTitleSuffix()
{
    return isDemonstrationSite() ? QString::fromUtf8(" \xE2\x80\x94 demonstration site") : QString();
}
