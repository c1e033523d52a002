#include "common/http/user_management/role_updater.h"

#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "common/http/login/http_current_login.h"
#include "common/http/user_management/details/role_walk.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/log_entry.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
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
    // The login's password as the login keeps it: enciphered with the local key set.
    std::string credential;
    std::string rolesUrl;
    std::string serverId;
    std::string serverName;
    bool add = false;
    std::function<void()> finished;
};

// The workers of the process. Guarded by mutex.
struct RoleUpdaterWorkers {
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex mutex;
    std::list<Worker> workers;
    // While shutdown waits: nothing new starts.
    bool stopping = false;
    // Read by the workers before each request.
    std::atomic<bool> stop{false};
};

RoleUpdaterWorkers& roleUpdaterWorkers()
{
    static RoleUpdaterWorkers* const workers = new RoleUpdaterWorkers();  // never destroyed: joined by shutdown
    return *workers;
}

bool roleUpdaterStopped()
{
    return roleUpdaterWorkers().stop.load();
}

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

bool roleUpdaterSucceeded(int status)
{
    return status >= 200 && status <= 299;
}

// One request with the job's user and the password deciphered for it alone.
int roleUpdaterExecute(CurlClient& client, const RoleJob& job, Request::Method method, const std::string& url,
                       Response& response, const std::string& body = std::string())
{
    Request request(url);
    request.method = method;
    request.userName = job.userName;
    request.password = crypto::decrypt(job.credential);
    if (method == Request::Post) {
        request.setContentType("application/json");
        request.setBody(body);
    }
    client.execute(request, response);
    crypto::wipe(request.password);
    return response.status;
}

void roleUpdaterReportFailure(const char* what, const std::string& url, int status)
{
    Error entry(0);
    entry.cmd("RoleUpdate").add("uri", url).add(what, "failed").add("status", status);
}

void roleUpdaterRun(RoleJob& job)
{
    CurlClient client(false);
    Response response;
    {
        Info entry(0);
        entry.cmd("RoleUpdate").add("uri", job.rolesUrl);
    }
    if (roleUpdaterStopped() || roleUpdaterExecute(client, job, Request::Get, job.rolesUrl, response) != 200) {
        return;
    }
    {
        Info entry(0);
        entry.cmd("RoleUpdate").add("get roles", "ok");
    }
    const details::RoleWalk walk =
        details::walkRoles(std::string(response.body.begin(), response.body.end()), job.serverId);
    if (walk.outcome == details::RoleWalk::Outcome::notJson) {
        return;
    }
    if (walk.outcome == details::RoleWalk::Outcome::notRoles) {
        Error entry(0);
        entry.cmd("RoleUpdate").add("roles unreadable", walk.problem);
        return;
    }
    const std::string entryText = job.add ? RoleUpdater::entryText(job.serverId, job.serverName) : std::string();
    for (const details::RoleWalkStep& step : walk.steps) {
        const VexorRoleItem* listed = &step.listed;
        {
            Info entry(0);
            entry.cmd("RoleUpdate").add("found server", job.serverId);
        }
        const std::string roleUrl = job.rolesUrl + "/" + roleUpdaterSegment(step.roleId) + "/servers";
        const std::string deleteUrl = roleUrl + "/" + roleUpdaterSegment(job.serverId);
        if (roleUpdaterStopped()) {
            return;
        }
        Response deleted;
        const int deleteStatus = roleUpdaterExecute(client, job, Request::Delete, deleteUrl, deleted);
        if (!roleUpdaterSucceeded(deleteStatus)) {
            // The entry is still there: adding one more would list the server twice.
            roleUpdaterReportFailure("remove server", deleteUrl, deleteStatus);
            continue;
        }
        {
            Info entry(0);
            entry.cmd("RoleUpdate").add("uri", deleteUrl).add("remove server", job.serverId);
        }
        if (!job.add) {
            continue;
        }
        // Stopped between the two: the removed entry goes back, so the role keeps its server.
        const bool stopped = roleUpdaterStopped();
        Response added;
        const int addStatus = stopped ? 0 : roleUpdaterExecute(client, job, Request::Post, roleUrl, added, entryText);
        if (roleUpdaterSucceeded(addStatus)) {
            Info entry(0);
            entry.cmd("RoleUpdate").add("uri", roleUrl).add("add server", job.serverId).add("value", job.serverName);
            continue;
        }
        if (!stopped) {
            roleUpdaterReportFailure("add server", roleUrl, addStatus);
        }
        Response restored;
        const int restoreStatus = roleUpdaterExecute(client, job, Request::Post, roleUrl, restored,
                                                     RoleUpdater::entryText(listed->id, listed->name));
        if (roleUpdaterSucceeded(restoreStatus)) {
            Warning entry(0);
            entry.cmd("RoleUpdate").add("uri", roleUrl).add("restored server", job.serverId).add("value", listed->name);
        } else {
            roleUpdaterReportFailure("restore server", roleUrl, restoreStatus);
        }
        if (stopped) {
            return;
        }
    }
}

void roleUpdaterStart(RoleJob job, uint16_t port)
{
    RoleUpdaterWorkers& workers = roleUpdaterWorkers();
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    job.userName = login.userName;
    job.credential = login.credential;
    job.rolesUrl = network::httpScheme() + "://" + login.host + ":" +
                   std::to_string(port != 0 ? port : network::httpsPort()) + kRolesPath;
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (workers.stopping) {
        Warning entry(0);
        entry.cmd("RoleUpdate").add("not started", "the program is ending");
        return;
    }
    // Workers that ended are joined here, so the set holds running ones only.
    for (auto it = workers.workers.begin(); it != workers.workers.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = workers.workers.erase(it);
        } else {
            ++it;
        }
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // A thread that cannot start throws here, before anything was sent.
    std::thread thread([job = std::move(job), ended]() mutable {
        try {
            roleUpdaterRun(job);
        } catch (const std::exception& error) {
            Error entry(0);
            entry.cmd("RoleUpdate").add("failed with exception", error.what());
        }
        crypto::wipe(job.credential);
        if (job.finished) {
            job.finished();
        }
        ended->store(true);
    });
    workers.workers.push_back({std::move(thread), std::move(ended)});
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

void RoleUpdater::shutdown()
{
    RoleUpdaterWorkers& workers = roleUpdaterWorkers();
    std::list<RoleUpdaterWorkers::Worker> running;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        workers.stopping = true;
        workers.stop = true;
        running.swap(workers.workers);
    }
    for (RoleUpdaterWorkers::Worker& worker : running) {
        worker.thread.join();
    }
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.stop = false;
    workers.stopping = false;
}

int RoleUpdater::runningWorkers()
{
    RoleUpdaterWorkers& workers = roleUpdaterWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    int running = 0;
    for (const RoleUpdaterWorkers::Worker& worker : workers.workers) {
        running += worker.ended->load() ? 0 : 1;
    }
    return running;
}

std::string RoleUpdater::entryText(const std::string& serverId, const std::string& serverName)
{
    nlohmann::ordered_json entry;
    entry["id"] = serverId;
    entry["name"] = serverName;
    return entry.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace details {

namespace {

// The reply has the members a role collection is read from, of the kinds it is read as.
bool roleWalkIsRoleCollection(const nlohmann::json& reply)
{
    if (!reply.is_object() || !reply.contains("items") || !reply["items"].is_array()) {
        return false;
    }
    for (const nlohmann::json& role : reply["items"]) {
        if (!role.is_object() || (role.contains("id") && !role["id"].is_string())) {
            return false;
        }
        if (!role.contains("servers")) {
            continue;
        }
        if (!role["servers"].is_array()) {
            return false;
        }
        for (const nlohmann::json& server : role["servers"]) {
            if (!server.is_object() || (server.contains("id") && !server["id"].is_string()) ||
                (server.contains("name") && !server["name"].is_string())) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

RoleWalk walkRoles(const std::string& body, const std::string& serverId)
{
    RoleWalk walk;
    const nlohmann::json parsed = marshalling::json::parseText(body);
    if (parsed.is_discarded()) {
        return walk;
    }
    walk.outcome = RoleWalk::Outcome::notRoles;
    if (!roleWalkIsRoleCollection(parsed)) {
        walk.problem = "not a role collection";
        return walk;
    }
    VexorCollection<VexorRole> roles;
    try {
        roles = marshalling::json::deserialize<VexorCollection<VexorRole>>(parsed);
    } catch (const std::exception& error) {
        walk.problem = error.what();
        return walk;
    }
    walk.outcome = RoleWalk::Outcome::roles;
    for (const VexorRole& role : roles.items) {
        for (const VexorRoleItem& server : role.servers) {
            if (server.id == serverId) {
                walk.steps.push_back({role.id, server});
                break;
            }
        }
    }
    return walk;
}

}  // namespace details

}  // namespace vms_common::user_management_client
