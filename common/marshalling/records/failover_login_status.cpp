/*
 * Fills a list with typed member entries for either message. The order of the push_back calls is
 * the field order, so sender and receiver must keep to it; clearing first stops a reused list from
 * holding entries twice.
 */
#include "common/marshalling/records/failover_login_status.h"

namespace vms_common::failover {

using network::nv::TypeMember;

void ClientLoginStatusRequest::describeMembers(network::nv::MemberList& members)
{
    members.clear();
    members.push_back(std::make_unique<TypeMember<int>>("id", id));
}

void ClientLoginStatusResponse::describeMembers(network::nv::MemberList& members)
{
    members.clear();
    members.push_back(std::make_unique<TypeMember<int>>("id", id));
    members.push_back(std::make_unique<TypeMember<std::string>>("username", username));
    members.push_back(std::make_unique<TypeMember<std::string>>("host", host));
    members.push_back(std::make_unique<TypeMember<bool>>("ssoEnabled", ssoEnabled));
}

}  // namespace vms_common::failover
