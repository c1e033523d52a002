// Whether a login may be a single sign-on with the desktop account: the computer must be joined to the
// site's directory domain (vexor::platform::probeDomainMembership) and the option EnableSSO on. The
// membership is asked once and kept until the next resetDomainLogin; once the computer was found joined
// it stays joined for the process, and a failing question counts as "not joined" unless an earlier one
// found it joined.
//
//   initDomainLogin(host);                       // before judging a login to host
//   if (domainJoined() && sso) ... single sign-on to host
//
// A single sign-on goes to the host of the login being made: the state keeps the host last given only for
// its readers' information (domainLoginHost), never as a target.
//
// Any thread: the UI thread and the client command API's threads use it; one lock guards the state and is
// held for a whole initDomainLogin, so the membership is asked at most once at a time.
#pragma once

#include <string>

// Remembers the host; asks the membership when it has not been asked since start or since the last reset.
void initDomainLogin(const std::string& host);
// The next initDomainLogin asks the membership again.
void resetDomainLogin();
bool domainJoined();
// The host given to the last initDomainLogin ("" before the first).
std::string domainLoginHost();
// Back to the state of a fresh process (not joined, nothing asked, no host): for tests, which run many
// logins in one process.
void forgetDomainLogin();
