#include "client/login/domain/domain_login.h"

#include "common/platform/platform_domain.h"
#include "common/system/logger/logger.h"

#include <mutex>

namespace {

struct DomainLoginState {
    std::mutex mutex;
    // Guarded by mutex.
    bool joined = false;
    bool asked = false;
    std::string host;
};

DomainLoginState& domainLoginState()
{
    static DomainLoginState state;
    return state;
}

}  // namespace

void initDomainLogin(const std::string& host)
{
    DomainLoginState& state = domainLoginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.host = host;
    if (state.asked) {
        return;
    }
    std::string detail;
    const vexor::platform::DomainMembership answer = vexor::platform::probeDomainMembership(&detail);
    if (answer == vexor::platform::DomainMembership::Joined) {
        state.joined = true;
    } else if (answer == vexor::platform::DomainMembership::Unknown) {
        vms_common::logger::Logger::instance().warningf("%s: the domain membership is unknown (%s)", "initDomainLogin",
                                                        detail.c_str());
    }
    state.asked = true;
}

void resetDomainLogin()
{
    DomainLoginState& state = domainLoginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.asked = false;
}

bool domainJoined()
{
    DomainLoginState& state = domainLoginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.joined;
}

std::string domainLoginHost()
{
    DomainLoginState& state = domainLoginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.host;
}

void forgetDomainLogin()
{
    DomainLoginState& state = domainLoginState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.joined = false;
    state.asked = false;
    state.host.clear();
}
