// Whether this run is a demonstration: the client was started with "-demo" against the demonstration site
// that scripts/run-client.sh --demo starts (synthetic cameras, a throw-away operator). Every top-level window
// an operator logs in through or watches video in then says so in its title, so that nobody takes the site
// for a real installation.
//
//   setDemonstrationSite(arguments.demo);                                    // start-up, before any window
//   setWindowTitle(tr("Monitor 1") + demonstrationSiteTitleSuffix());       // the login and monitor windows
//
// Any thread.
#pragma once

#include <QString>

void setDemonstrationSite(bool demonstration);
bool isDemonstrationSite();

// " — demonstration site" in a demonstration run, else empty: appended to the titles of the login window and
// of every monitor window.
QString demonstrationSiteTitleSuffix();
