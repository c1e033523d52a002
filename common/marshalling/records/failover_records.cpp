/*
 * Presents each failover record to a visitor as named fields, and gives every field the contexts
 * and checks that decide which bodies carry it. Fields with the identity context alone are refused
 * by create (4) and update (16) selections, so they are filled by reading or through setIdentity
 * and not sent in those bodies. One accept serves writers and readers alike, so moving a field or
 * changing its attributes changes both directions. Nested records and lists are handed on through
 * visitNested and visitVector, and their own accept then describes the inner fields.
 */
#include "common/marshalling/records/failover_records.h"

#include <climits>

#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "common/network/utils/network_utils.h"
#include "common/system/logger/log_entry.h"

namespace vms_common::failover {

using marshalling::Attributes;
using marshalling::kCheckRange;
using marshalling::kContextAll;
using marshalling::kContextCreate;
using marshalling::kContextIdentity;
using marshalling::kContextUpdate;
using marshalling::kSecret;
using marshalling::visitNested;
using marshalling::visitVector;

namespace {

// Context 0x2 shares no bit with a create mask (0x2 & 0x4 = 0) or an update mask (0x2 & 0x10 = 0),
// so fields using this stay out of both bodies.
const Attributes<std::string> kIdentityText(kContextIdentity, 0);
const Attributes<std::string> kBodyText(kContextAll, 0);
// The secret bit sits among the checks, not the contexts, so it does not affect selection:
// credentials still go into create and update bodies.
const Attributes<std::string> kSecretText(kContextAll, kSecret);
// The contexts add up to 0x12: an update selection takes the field (0x12 & 0x10 = 0x10), a create
// selection refuses it (0x12 & 0x4 = 0).
const Attributes<std::string> kUpdateText(kContextIdentity | kContextUpdate, 0);
const Attributes<bool> kBodyBool(kContextAll, 0);
const Attributes<bool> kIdentityBool(kContextIdentity, 0);
// Port 0 lies outside the range, so a reader that tests the range bit does not accept it as
// "unset".
const Attributes<int32_t> kBodyPort(kContextAll, kCheckRange, 1, 65535);
const Attributes<int32_t> kUpdatePort(kContextIdentity | kContextUpdate, kCheckRange, 1, 65535);

// Shared by the records that present id, type and href in exactly this order; Status has a
// different order and writes the calls out itself.
void visitIdentity(IVisitor& visitor, std::string& id, std::string& type, std::string& href)
{
    visitor.visitString("id", id, kIdentityText);
    visitor.visitString("type", type, kIdentityText);
    visitor.visitString("href", href, kIdentityText);
}

// Works for any record with these three members. All are overwritten, even by empty texts, so
// passing an empty type drops a default such as "backup".
template <typename Record>
void assignIdentity(Record& record, const std::string& id, const std::string& type, const std::string& href)
{
    record.id = id;
    record.type = type;
    record.href = href;
}

// A new options or timeouts record takes both its id and the end of its href from one constant, so
// the two agree at first; assigning id later does not update href.
const char kOptionsId[] = "10ca085735ee418d952fe4b2572e3a43";
const char kTimeoutsId[] = "691ff20d3b6d4f61b4906e5f028c669e";

}  // namespace

// ---- DatabaseConnection

void DatabaseConnection::accept(IVisitor& visitor)
{
    visitor.beginObject("DatabaseConnection");
    visitor.visitString("host", host, kBodyText);
    visitor.visitUInt16("port", port, Attributes<uint16_t>(kContextAll, kCheckRange, 1, 65535));
    visitor.visitString("username", username, kSecretText);
    visitor.visitString("password", password, kSecretText);
    visitor.endObject("DatabaseConnection");
}

// The tests form a chain, so one call reports one gap: with host and password both empty only the
// host is logged, and the password turns up once the host is filled in. A default-constructed
// record fails on the host.
bool DatabaseConnection::isValid(const std::string& serverName) const
{
    const char* missing = nullptr;
    if (host.empty()) {
        missing = "db conn host is empty";
    } else if (username.empty()) {
        missing = "db conn username is empty";
    } else if (password.empty()) {
        missing = "db conn password is empty";
    }
    if (!missing) {
        return true;
    }
    ::Error entry(0);
    // The entry has the global type ::Error; without the leading colons the name would mean the
    // Error record of this namespace.
    entry.cmd("Send DB config to slave").add("server", serverName).message(missing);
    return false;
}

// ---- MonitoredServer

MonitoredServer::MonitoredServer() : httpPort(network::httpsPort())
{
}

// Apart from the identity fields and statusCode, every field has contexts 0x16, so create and
// update bodies carry the same set.
void MonitoredServer::accept(IVisitor& visitor)
{
    visitor.beginObject("MonitoredServer");
    visitIdentity(visitor, id, type, href);
    visitor.visitString("host", host, kBodyText);
    visitor.visitString("username", username, kSecretText);
    visitor.visitString("password", password, kSecretText);
    visitor.visitBool("isMaster", isMaster, kBodyBool);
    visitor.visitString("clusterName", clusterName, kBodyText);
    visitor.visitInt32("port", port, kBodyPort);
    visitor.visitInt32("httpPort", httpPort, kBodyPort);
    // Reported by the server and never selected for a create or update body. The limits are
    // declared without the range bit, so they inform but do not ask a reader to check.
    visitor.visitInt32("statusCode", statusCode, Attributes<int32_t>(kContextIdentity, 0, 0, INT32_MAX));
    visitNested(visitor, "databaseConnection", databaseConnection, kBodyText);
    visitor.visitBool("autoTakeover", autoTakeover, kBodyBool);
    visitor.visitBool("autoRestore", autoRestore, kBodyBool);
    visitor.endObject("MonitoredServer");
}

// An empty href stays empty here; only Status builds one from the id.
void MonitoredServer::setIdentity(const std::string& newId, const std::string& newType, const std::string& newHref)
{
    assignIdentity(*this, newId, newType, newHref);
}

// ---- FailoverClient

void FailoverClient::accept(IVisitor& visitor)
{
    visitor.beginObject("FailoverClient");
    visitIdentity(visitor, id, type, href);
    visitor.visitString("host", host, kBodyText);
    visitor.visitInt32("port", port, kBodyPort);
    visitor.visitString("username", username, kSecretText);
    visitor.visitString("password", password, kSecretText);
    visitor.visitString("clusterName", clusterName, kBodyText);
    visitor.endObject("FailoverClient");
}

void FailoverClient::setIdentity(const std::string& newId, const std::string& newType, const std::string& newHref)
{
    assignIdentity(*this, newId, newType, newHref);
}

// ---- FailoverOptions

FailoverOptions::FailoverOptions() : id(kOptionsId), href(std::string("/failover/v1/options/") + kOptionsId)
{
}

// A create selection would take databaseConnection alone, since the other fields have contexts 0x2
// or 0x12. An update selection takes everything but id, type and href.
void FailoverOptions::accept(IVisitor& visitor)
{
    visitor.beginObject("FailoverOptions");
    visitIdentity(visitor, id, type, href);
    visitor.visitString("backupDirectory", backupDirectory, kUpdateText);
    visitor.visitString("storePath", storePath, kUpdateText);
    visitor.visitString("serverCommunicationAddress", serverCommunicationAddress, kUpdateText);
    visitor.visitInt32("serverCommunicationPort", serverCommunicationPort, kUpdatePort);
    visitor.visitString("clientCommunicationAddress", clientCommunicationAddress, kUpdateText);
    visitor.visitInt32("clientCommunicationPort", clientCommunicationPort, kUpdatePort);
    visitor.visitString("federationAddress", federationAddress, kUpdateText);
    visitor.visitInt32("federationPort", federationPort, kUpdatePort);
    visitor.visitString("federationClusterName", federationClusterName, kUpdateText);
    visitor.visitBool("dailyBackup", dailyBackup, Attributes<bool>(kContextIdentity | kContextUpdate, 0));
    // Carried as plain text with no check bits, so nothing in this description tests the format of
    // the time.
    visitor.visitString("dailyBackupTime", dailyBackupTime, kUpdateText);
    visitNested(visitor, "databaseConnection", databaseConnection, kBodyText);
    visitor.endObject("FailoverOptions");
}

// ---- FailoverTimeouts

FailoverTimeouts::FailoverTimeouts() : id(kTimeoutsId), href(std::string("/failover/v1/timeouts/") + kTimeoutsId)
{
}

// Every default equals the lower limit given here (keepalive starts at 30 of 30 to 300), so
// raising a minimum means raising the default in the header too. RangeVisitor reads the same
// limits, which makes them the limits of any editor set up from it.
void FailoverTimeouts::accept(IVisitor& visitor)
{
    const uint32_t contexts = kContextIdentity | kContextUpdate;
    visitor.beginObject("FailoverTimeouts");
    visitIdentity(visitor, id, type, href);
    visitor.visitInt32("connected", connected, Attributes<int32_t>(contexts, kCheckRange, 5, 60));
    visitor.visitInt32("started", started, Attributes<int32_t>(contexts, kCheckRange, 5, 60));
    visitor.visitInt32("keepalive", keepalive, Attributes<int32_t>(contexts, kCheckRange, 30, 300));
    visitor.visitInt32("normalShutdown", normalShutdown, Attributes<int32_t>(contexts, kCheckRange, 15, 60));
    visitor.visitInt32("abnormalShutdown", abnormalShutdown, Attributes<int32_t>(contexts, kCheckRange, 5, 60));
    visitor.endObject("FailoverTimeouts");
}

// ---- Backup, Logger

void Backup::accept(IVisitor& visitor)
{
    // All fields are identity only, so neither a create nor an update selection takes anything
    // from a backup.
    visitor.beginObject("Backup");
    visitIdentity(visitor, id, type, href);
    visitor.visitString("timestamp", timestamp, kIdentityText);
    visitor.visitString("filename", filename, kIdentityText);
    visitor.visitString("name", name, kIdentityText);
    visitor.endObject("Backup");
}

void Backup::setIdentity(const std::string& newId, const std::string& newType, const std::string& newHref)
{
    assignIdentity(*this, newId, newType, newHref);
}

void Logger::accept(IVisitor& visitor)
{
    visitor.beginObject("Logger");
    visitor.visitString("logger", logger, kIdentityText);
    visitor.endObject("Logger");
}

// ---- Status

void StatusDescriptor::accept(IVisitor& visitor)
{
    visitor.beginObject("StatusDescriptor");
    // The range spans the whole type, so no value already held in code can fail it.
    visitor.visitInt32("code", code, Attributes<int32_t>(kContextIdentity, kCheckRange, INT32_MIN, INT32_MAX));
    visitor.visitString("message", message, kIdentityText);
    // The visitor needs a double it can refer to, so the day value passes through a local copy.
    double day = timestamp.value();
    visitor.visitDouble("timestamp", day, Attributes<double>(kContextIdentity, 0, 0.0, 1.7976931348623157e308));
    // A writer leaves the copy alone and the timestamp stays untouched; a reader that turns
    // 45000.5 into 45001.0 gets the new day stored. Without this step a read timestamp would be
    // lost.
    if (day != timestamp.value()) {
        timestamp.setValue(day);
    }
    visitor.endObject("StatusDescriptor");
}

void Status::accept(IVisitor& visitor)
{
    visitor.beginObject("Status");
    visitor.visitString("id", id, kIdentityText);
    visitor.visitString("href", href, kIdentityText);
    visitor.visitString("type", type, kIdentityText);
    // The four descriptors have the same type and differ by name and position alone.
    visitNested(visitor, "watchdog", watchdog, kIdentityText);
    visitNested(visitor, "backup", backup, kIdentityText);
    visitNested(visitor, "connection", connection, kIdentityText);
    visitNested(visitor, "monitoring", monitoring, kIdentityText);
    visitor.visitString("host", host, kIdentityText);
    visitor.visitString("monitoredServerId", monitoredServerId, kIdentityText);
    visitor.visitUInt64("serverId", serverId, Attributes<uint64_t>(kContextIdentity, 0, 0, UINT64_MAX));
    visitor.visitBool("active", active, kIdentityBool);
    // Contexts 0x6 make these two flags the only fields a create selection takes from a Status; an
    // update selection takes none.
    visitor.visitBool("manualTakeover", manualTakeover, Attributes<bool>(kContextIdentity | kContextCreate, 0));
    visitor.visitBool("manualRestore", manualRestore, Attributes<bool>(kContextIdentity | kContextCreate, 0));
    visitor.endObject("Status");
}

// With id "7" and no href the result is "/failover/v1/states/7"; with both empty it is the bare
// path ending in a slash.
void Status::setIdentity(const std::string& newId, const std::string& newType, const std::string& newHref)
{
    assignIdentity(*this, newId, newType, newHref.empty() ? "/failover/v1/states/" + newId : newHref);
}

// ---- request, error and list bodies

void FailoverRpcRequest::accept(IVisitor& visitor)
{
    // The id is text here, unlike the 64-bit serverId of Status.
    visitor.beginObject("FailoverRpcRequest");
    visitor.visitString("serverId", serverId, kBodyText);
    visitor.endObject("FailoverRpcRequest");
}

void Error::accept(IVisitor& visitor)
{
    visitor.beginObject("Error");
    // Both numbers start at 0, below the checked range, so a default record does not hold a valid
    // error.
    visitor.visitInt32("status", status, Attributes<int32_t>(kContextIdentity, kCheckRange, 1, 65535));
    visitor.visitInt32("code", code, Attributes<int32_t>(kContextIdentity, kCheckRange, 1, 65535));
    visitor.visitString("message", message, kIdentityText);
    visitor.endObject("Error");
}

// The count is presented as it stands and is not derived from items, so code that fills the list
// must set it as well.
void Backups::accept(IVisitor& visitor)
{
    visitor.beginObject("Backups");
    visitor.visitString("href", href, kIdentityText);
    visitor.visitInt32("count", count, Attributes<int32_t>(kContextIdentity, 0, 0, INT32_MAX));
    visitVector(visitor, "items", items, kIdentityText);
    visitor.endObject("Backups");
}

// Follows the pattern of Backups, count included; each item is a full Status with its four nested
// descriptors.
void States::accept(IVisitor& visitor)
{
    visitor.beginObject("States");
    visitor.visitString("href", href, kIdentityText);
    visitor.visitInt32("count", count, Attributes<int32_t>(kContextIdentity, 0, 0, INT32_MAX));
    visitVector(visitor, "items", items, kIdentityText);
    visitor.endObject("States");
}

}  // namespace vms_common::failover
