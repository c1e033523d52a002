/*
 * Keeps the backup archives of a demonstration recording server and answers its backup, log and
 * restore commands. start() writes the settings and log files, zips them, and only then registers
 * one responder for each command, so that answers come from finished archives. Each responder
 * shares the State and passes the packet to handle(), which logs the request and returns the
 * answers to send. A restore goes the other way: the received bytes are unpacked in a scratch
 * folder and the settings text read back decides between result 0 and a refusal.
 */
#include "tests/peers/demo_site/demo_site_backup.h"

#include "common/base/streams/memory_stream.h"
#include "common/model/archive/zip_archive.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site_control.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vms_common::network::NVItem;
using vms_common::network::TNVPacket;
namespace fs = std::filesystem;

constexpr uint32_t kBackupSettingsRequest = 0x4011017C;
constexpr uint32_t kBackupSettingsReply = 0x4011017D;
constexpr uint32_t kBackupLogsRequest = 0x40110180;
constexpr uint32_t kBackupLogsReply = 0x40110181;
constexpr uint32_t kBackupRestoreRequest = 0x4011017E;
constexpr uint32_t kBackupRestoreReply = 0x4011017F;
constexpr uint32_t kBackupRestoreAccepted = 0x4011014C;
constexpr uint32_t kBackupInteger = 0x40110005;
constexpr uint32_t kBackupBytes = 0x40110008;
constexpr int32_t kBackupRestoreFailed = -9;
constexpr const char* kBackupSettingsFile = "vexorserver.ini";
constexpr const char* kBackupLogFile = "vexorserver.log";
// What one unpacked settings file may hold at most.
constexpr uint64_t kBackupMostSettings = 1u << 20;

// Binary mode keeps the \r\n endings as they are. The flush comes before the result is taken,
// since a full disk may show only when the buffer is written; a file that did not open gives false
// too.
bool backupWrite(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    return static_cast<bool>(file.flush());
}

// Only a file that cannot be opened gives none; an empty file gives an empty string, which callers
// take as read.
std::optional<std::string> backupRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The folder's files as one zip (no top folder), kept at zipFile; its bytes, none when the archiver failed.
std::optional<std::string> backupZip(const std::string& zipFile, const std::string& folder)
{
    // The bytes returned come from zipFile, read back once the archiver is done, so none also
    // means that the finished zip could not be opened.
    TRyxMemoryStream stream;
    if (!vms_common::kova_core::createZipFromFilesInFolder(zipFile, folder, stream)) {
        return std::nullopt;
    }
    return backupRead(zipFile);
}

// The fields go in a fixed order: result, size, bytes. An archive of 300 bytes is sent as 0, 300
// and the 300 bytes.
std::vector<uint8_t> backupArchiveReply(uint32_t command, const std::string& archive)
{
    TNVPacket reply(command);
    vexor::test::RecordingServerLink::addInt(reply, kBackupInteger, 0);
    vexor::test::RecordingServerLink::addInt(reply, kBackupInteger, static_cast<int32_t>(archive.size()));
    reply.addField(kBackupBytes, archive.data(), static_cast<int32_t>(archive.size()),
                   vms_common::network::NVKind::Field);
    return NvRecordingServer::packetBytes(reply);
}

}  // namespace

// Owned jointly by DemoBackup and its responders, so it lives while either is left. start() fills
// it before it registers the responders and handle() only reads its fields, which is why there is
// no lock; a field changed later would need one. The log is not owned.
struct DemoBackup::State {
    DemoReceivedLog* log = nullptr;
    std::string folder;  // <site>/backup
    std::string serverName;
    std::string host;
    std::string settingsText;
    std::string settingsArchive;
    std::string logsArchive;
    std::string restorable;

    // The settings text of a restore's archive; none when it is no zip holding a settings file.
    std::optional<std::string> restoredSettings(const std::string& archive) const
    {
        // mkdtemp writes the name it chose over the six X, so the string must be writable. A new
        // folder for each restore keeps a file unpacked by an earlier one from being taken for
        // this one's. The parent folder exists once start() has made its folders.
        std::string scratch = folder + "/restore-XXXXXX";
        if (::mkdtemp(scratch.data()) == nullptr) {
            return std::nullopt;
        }
        std::optional<std::string> settings;
        const std::string zipFile = scratch + "/received.zip";
        std::string target = scratch + "/unpacked";
        std::error_code ignored;
        fs::create_directories(target, ignored);
        // Errors of the folder above are not looked at: what counts is whether the settings file
        // can be read back in the end.
        if (backupWrite(zipFile, archive) &&
            vms_common::kova_core::restoreSettingsFromZip(zipFile, target, kBackupSettingsFile, kBackupMostSettings)) {
            settings = backupRead(target + "/" + kBackupSettingsFile);
        }
        // Reached after success and failure alike; the text is in memory by now, so the files are
        // no longer needed.
        fs::remove_all(scratch, ignored);
        return settings;
    }

    // Returns the answers for the sender. An accepted restore is only logged, and it and any other
    // command give an empty list.
    std::vector<NvRecordingServer::Answer> handle(const NvRecordingServer::ReceivedPacket& received)
    {
        std::vector<NvRecordingServer::Answer> answers;
        const TNVPacket packet = received.packet();
        if (received.command == kBackupSettingsRequest || received.command == kBackupLogsRequest) {
            const bool settings = received.command == kBackupSettingsRequest;
            log->append("recording", received.command, settings ? "settings backup" : "logs backup", serverName);
            answers.push_back({NvRecordingServer::Channel::Command,
                               backupArchiveReply(settings ? kBackupSettingsReply : kBackupLogsReply,
                                                  settings ? settingsArchive : logsArchive)});
        } else if (received.command == kBackupRestoreRequest) {
            // The archive is the bytes field after the size; a size beyond what came is no archive.
            const NVItem* size = packet.findItem(kBackupInteger);
            const NVItem* bytes = packet.findItem(kBackupBytes);
            // Stays -1 when the size field is missing or shorter than 4 bytes; the range check
            // below then refuses the restore and the log says "-1 bytes".
            int32_t count = -1;
            if (size != nullptr && size->data != nullptr && size->size >= 4) {
                // The size is little-endian: the bytes 2C 01 00 00 give 0x12C, which is 300. A set
                // top bit gives a negative count, refused below.
                count = int32_t(uint32_t(size->data[0]) | uint32_t(size->data[1]) << 8 | uint32_t(size->data[2]) << 16 |
                                uint32_t(size->data[3]) << 24);
            }
            std::optional<std::string> settings;
            // Bytes beyond the count are left out, so a count of 300 with 310 bytes received
            // unpacks the first 300. A count of 0 is refused.
            if (bytes != nullptr && bytes->data != nullptr && count > 0 && count <= bytes->size) {
                settings = restoredSettings(
                    std::string(reinterpret_cast<const char*>(bytes->data), static_cast<size_t>(count)));
            }
            log->append("recording", received.command, settings ? "settings restored" : "settings restore refused",
                        settings ? *settings : std::to_string(count) + " bytes");
            TNVPacket reply(kBackupRestoreReply);
            vexor::test::RecordingServerLink::addInt(reply, kBackupInteger, settings ? 0 : kBackupRestoreFailed);
            answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)});
        } else if (received.command == kBackupRestoreAccepted) {
            log->append("recording", received.command, "restore accepted", serverName);
        }
        return answers;
    }
};

// Only stores the names and paths; no file is made and no command answered before start().
DemoBackup::DemoBackup(NvRecordingServer& server, DemoReceivedLog& log, std::string folder, std::string serverName,
                       std::string host)
    : state_(std::make_shared<State>()), server_(server)
{
    state_->log = &log;
    state_->folder = std::move(folder) + "/backup";
    state_->serverName = std::move(serverName);
    state_->host = std::move(host);
}

// Puts a null responder in place of each one start() registers, which needs the server to be alive
// still. The list must name the same commands as the one in start().
DemoBackup::~DemoBackup()
{
    for (uint32_t command :
         {kBackupSettingsRequest, kBackupLogsRequest, kBackupRestoreRequest, kBackupRestoreAccepted}) {
        server_.respond(command, nullptr);
    }
}

// Any failure returns before the responders are registered, so no command is answered from
// half-made archives. Folders and files already made stay on the disk.
bool DemoBackup::start()
{
    State& state = *state_;
    std::ostringstream settings;
    settings << "[Server]\r\nDescription=" << state.serverName << "\r\nHost=" << state.host
             << "\r\nCommandPort=51410\r\nStreamPort=51411\r\n";
    state.settingsText = settings.str();
    const std::string settingsFolder = state.folder + "/settings";
    const std::string logsFolder = state.folder + "/logs";
    const std::string outerFolder = state.folder + "/restorable";
    // The parent of "<site>/backup" is "<site>", so this folder stands beside the working folder
    // and not in it.
    const std::string backups = fs::path(state.folder).parent_path().string() + "/backups";
    std::error_code made;
    for (const std::string& folder : {settingsFolder, logsFolder, outerFolder, backups}) {
        // A folder that exists already is no error, so a site folder can be used again.
        fs::create_directories(folder, made);
        if (made) {
            return false;
        }
    }
    if (!backupWrite(settingsFolder + "/" + kBackupSettingsFile, state.settingsText) ||
        !backupWrite(logsFolder + "/" + kBackupLogFile, "Demonstration site started\r\n")) {
        return false;
    }
    // The zips are written next to the folders they pack, not inside them, so no archive can pick
    // up itself.
    std::optional<std::string> settingsZip = backupZip(state.folder + "/settings.zip", settingsFolder);
    std::optional<std::string> logsZip = backupZip(state.folder + "/logs.zip", logsFolder);
    // The restorable backup as the client's backup writes one: the server's settings.zip inside a zip.
    if (!settingsZip || !logsZip || !backupWrite(outerFolder + "/settings.zip", *settingsZip)) {
        return false;
    }
    // Set before the zip is made, so the path stands for a file only when start() returned true.
    state.restorable = backups + "/" + state.serverName + " - settings - " + state.host + ".zip";
    if (!backupZip(state.restorable, outerFolder)) {
        return false;
    }
    // Moved only now, because the outer zip above was still made from these bytes.
    state.settingsArchive = std::move(*settingsZip);
    state.logsArchive = std::move(*logsZip);
    for (uint32_t command :
         {kBackupSettingsRequest, kBackupLogsRequest, kBackupRestoreRequest, kBackupRestoreAccepted}) {
        // The lambda copies the shared pointer, not this object's address, so it can use the State
        // without the DemoBackup.
        server_.respond(command, [state = state_](const NvRecordingServer::ReceivedPacket& received) {
            return state->handle(received);
        });
    }
    return true;
}

std::string DemoBackup::restorableBackup() const
{
    return state_->restorable;
}

std::string DemoBackup::settingsText() const
{
    return state_->settingsText;
}

}  // namespace vexor::demo
