#include "common/http/user_management/role_updater.h"

#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "common/http/login/http_current_login.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/log_entry.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <thread>
#include <utility>

namespace vms_common::user_management_client {

namespace {

using http::client::CurlClient;
using http::client::Request;
using http::client::Response;

constexpr const char* kRolesPath = "/usermanagement/v1/roles";

// What one worker owns: copied on the calling thread, shared with nobody afterwards.
struct RoleJob {
    std::string userName;
    std::string password;
    std::string rolesUrl;
    std::string serverId;
    std::string serverName;
    bool add = false;
    std::function<void()> finished;
};

// An identifier from a peer as one path segment: it cannot add segments, a query or a dot segment that a
// client would fold away.
std::string roleUpdaterSegment(const std::string& id)
{
    std::string segment = http::client::urlEncode(id);
    if (segment == "." || segment == "..") {
        segment = segment == "." ? "%2E" : "%2E%2E";
    }
    return segment;
}

int roleUpdaterExecute(CurlClient& client, const RoleJob& job, Request::Method method, const std::string& url,
                       Response& response, const std::string& body = std::string())
{
    Request request(url);
    request.method = method;
    request.userName = job.userName;
    request.password = job.password;
    if (method == Request::Post) {
        request.setContentType("application/json");
        request.setBody(body);
    }
    client.execute(request, response);
    return response.status;
}

// A DELETE or POST that failed goes on as the service's own rename does, but not unnoticed: an entry taken
// out and not added again leaves the role without the server.
void roleUpdaterReportFailure(const char* what, const std::string& url, int status)
{
    if (status < 200 || status > 299) {
        Error entry(0);
        entry.cmd("RoleUpdate").add("uri", url).add(what, "failed").add("status", status);
    }
}

void roleUpdaterRun(RoleJob& job)
{
    CurlClient client(false);
    Response response;
    {
        Info entry(0);
        entry.cmd("RoleUpdate").add("uri", job.rolesUrl);
    }
    if (roleUpdaterExecute(client, job, Request::Get, job.rolesUrl, response) != 200) {
        return;
    }
    {
        Info entry(0);
        entry.cmd("RoleUpdate").add("get roles", "ok");
    }
    const nlohmann::json parsed = marshalling::json::parseText(std::string(response.body.begin(), response.body.end()));
    if (parsed.is_discarded()) {
        return;
    }
    VexorCollection<VexorRole> roles;
    try {
        roles = marshalling::json::deserialize<VexorCollection<VexorRole>>(parsed);
    } catch (const std::exception& error) {
        Error entry(0);
        entry.cmd("RoleUpdate").add("roles unreadable", error.what());
        return;
    }
    const std::string entryText = job.add ? RoleUpdater::entryText(job.serverId, job.serverName) : std::string();
    for (const VexorRole& role : roles.items) {
        bool listed = false;
        for (const VexorRoleItem& server : role.servers) {
            if (server.id == job.serverId) {
                listed = true;
                break;
            }
        }
        if (!listed) {
            continue;
        }
        {
            Info entry(0);
            entry.cmd("RoleUpdate").add("found server", job.serverId);
        }
        const std::string roleUrl = job.rolesUrl + "/" + roleUpdaterSegment(role.id) + "/servers";
        const std::string deleteUrl = roleUrl + "/" + roleUpdaterSegment(job.serverId);
        Response deleted;
        roleUpdaterReportFailure("remove server", deleteUrl,
                                 roleUpdaterExecute(client, job, Request::Delete, deleteUrl, deleted));
        {
            Info entry(0);
            entry.cmd("RoleUpdate").add("uri", deleteUrl).add("remove server", job.serverId);
        }
        if (!job.add) {
            continue;
        }
        Response added;
        roleUpdaterReportFailure("add server", roleUrl,
                                 roleUpdaterExecute(client, job, Request::Post, roleUrl, added, entryText));
        Info entry(0);
        entry.cmd("RoleUpdate").add("uri", roleUrl).add("add server", job.serverId).add("value", job.serverName);
    }
}

void roleUpdaterStart(RoleJob job, uint16_t port)
{
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    job.userName = login.userName;
    job.password = crypto::decrypt(login.credential);
    job.rolesUrl = network::httpScheme() + "://" + login.host + ":" +
                   std::to_string(port != 0 ? port : network::httpsPort()) + kRolesPath;
    std::thread([job = std::move(job)]() mutable {
        roleUpdaterRun(job);
        crypto::wipe(job.password);
        if (job.finished) {
            job.finished();
        }
    }).detach();
}

}  // namespace

void RoleUpdater::update(const std::string& serverId, const std::string& serverName, Options options)
{
    RoleJob job;
    job.serverId = serverId;
    job.serverName = serverName;
    job.add = true;
    job.finished = std::move(options.finished);
    roleUpdaterStart(std::move(job), options.port);
}

void RoleUpdater::remove(const std::string& serverId, Options options)
{
    RoleJob job;
    job.serverId = serverId;
    job.finished = std::move(options.finished);
    roleUpdaterStart(std::move(job), options.port);
}

std::string RoleUpdater::entryText(const std::string& serverId, const std::string& serverName)
{
    nlohmann::ordered_json entry;
    entry["id"] = serverId;
    entry["name"] = serverName;
    return entry.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vms_common::user_management_client
