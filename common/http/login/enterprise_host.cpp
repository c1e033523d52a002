/*
 * Keeps one host name in an encrypted JSON file shared by the users of a machine, and writes,
 * reads or deletes it on request. Each operation first asks enterpriseHostFilePath for the path,
 * which also creates the folders, so even a read or a delete can leave an empty folder chain
 * behind. Storing goes from the current login through JSON and encryption to an atomic writer;
 * loading takes the same way back. Nothing is cached, so a load sees what the file holds at that
 * moment.
 */
#include "common/http/login/enterprise_host.h"

#include "common/base/files/file_functions.h"
#include "common/http/login/http_current_login.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

namespace enterprise_fs = std::filesystem;

// The path in double quotes, '"' and '\' escaped, as log fields show paths.
std::string enterpriseQuotedPath(const std::string& path)
{
    std::string quoted = "\"";
    for (const char c : path) {
        // The backslash goes in ahead of the character it escapes: /a"b comes out as "/a\"b".
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string enterpriseHostFilePath(const std::string& root)
{
    const enterprise_fs::path folder =
        enterprise_fs::path(root.empty() ? kova::GetSpecialFolder(kova::SpecialFolderCommonAppDataAlt) : root) /
        "dazevizadadera" / "dazideze" / "vexorclient" / "settings";
    // The error_code overload reports a filesystem error instead of throwing it. If the folder
    // could not be made, storing meets that later as an error from opening the file.
    std::error_code ignored;
    enterprise_fs::create_directories(folder, ignored);
    return (folder / "enterprisehost.json").string();
}

bool storeEnterpriseHost(const std::string& root)
{
    const std::string path = enterpriseHostFilePath(root);
    {
        Info entry(0);
        entry.cmd("store host for enterprise users").add("path", enterpriseQuotedPath(path));
    }
    const nlohmann::json document = {{"host", CurrentLogin::instance().get().host}};
    // The replace handler turns bytes that are not UTF-8 into U+FFFD, where the default handler
    // would throw. An empty host is stored too, and loading it gives the same "" as having no
    // file.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!crypto::loadSecrets(crypto::KeySet::site)) {
        vms_common::logger::Logger::instance().error("store host for enterprise users: no site key");
        return false;
    }
    const std::optional<std::string> stored = crypto::encrypt(text, crypto::KeySet::site);
    if (!stored) {
        vms_common::logger::Logger::instance().error(
            "store host for enterprise users: the host could not be encrypted; nothing written");
        return false;
    }
    // Every user of the machine reads the file, whatever the writer's umask.
    vexor::platform::AtomicFileWriter writer;
    int error = writer.open(path, 0644);
    if (error == 0) {
        // A umask can narrow the mode at creation: 0644 under 077 becomes 0600, which other users
        // could not read. Each step runs only while error is 0, so the first failure is the one
        // reported and commit never follows a failed write.
        error = writer.setPermissions(0644);
    }
    if (error == 0) {
        error = writer.write(stored->data(), stored->size());
    }
    if (error == 0) {
        error = writer.commit();
    }
    // ENOENT counts as a folder problem because enterpriseHostFilePath ignores a failed folder
    // creation.
    if (error == EACCES || error == EPERM || error == EROFS || error == ENOENT) {
        vms_common::logger::Logger::instance().errorf(
            "store host for enterprise users: %s cannot be written (%s): the folder is the machine's, prepared by "
            "the installation and written by administrators only; nothing stored",
            enterprise_fs::path(path).parent_path().c_str(), std::strerror(error));
        return false;
    }
    if (error != 0) {
        vms_common::logger::Logger::instance().errorf("store host for enterprise users: writing %s failed: %s",
                                                      path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

std::string loadEnterpriseHost(const std::string& root)
{
    const std::string path = enterpriseHostFilePath(root);
    std::error_code error;
    const enterprise_fs::file_status status = enterprise_fs::status(path, error);
    // A missing file gives "" without a log line. Demanding a regular file also keeps the open
    // below from blocking on a named pipe.
    if (error || !enterprise_fs::exists(status) || !enterprise_fs::is_regular_file(status)) {
        return std::string();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        vms_common::logger::Logger::instance().errorf("load host for enterprise users: %s cannot be opened",
                                                      path.c_str());
        return std::string();
    }
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!crypto::hasEncryptedPrefix(stored) && !stored.empty()) {
        vms_common::logger::Logger::instance().error(
            "load host for enterprise users: the file is not encrypted; read as plain text");
    }
    const std::string text = crypto::decrypt(stored, crypto::KeySet::site);
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false, false);
    // With exceptions turned off, parse marks bad input as discarded. Empty text ends here as
    // well, but without the message about JSON.
    if (document.is_discarded()) {
        if (!text.empty()) {
            vms_common::logger::Logger::instance().errorf("load host for enterprise users: %s holds no JSON",
                                                          path.c_str());
        }
        return std::string();
    }
    const auto host = document.is_object() ? document.find("host") : document.end();
    // is_object is tested first, so host is dereferenced only when it points at a member. Both
    // ["a"] and {"host": 5} end here.
    if (!document.is_object() || host == document.end() || !host->is_string()) {
        vms_common::logger::Logger::instance().errorf("load host for enterprise users: %s has no \"host\" text",
                                                      path.c_str());
        return std::string();
    }
    return host->get<std::string>();
}

void removeEnterpriseHostFile(const std::string& root)
{
    const std::string path = enterpriseHostFilePath(root);
    std::error_code error;
    // symlink_status looks at a link itself, so a link is deleted and its target stays. A missing
    // file may set error too, which is why the check below excepts not_found.
    const enterprise_fs::file_status status = enterprise_fs::symlink_status(path, error);
    if (error && status.type() != enterprise_fs::file_type::not_found) {
        vms_common::logger::Logger::instance().errorf("remove host for enterprise users: %s: %s", path.c_str(),
                                                      error.message().c_str());
        return;
    }
    if (!enterprise_fs::exists(status)) {
        return;
    }
    if (enterprise_fs::is_directory(status)) {
        // Whatever put a folder there, it is not ours to delete.
        vms_common::logger::Logger::instance().errorf("remove host for enterprise users: %s is a folder; left alone",
                                                      path.c_str());
        return;
    }
    {
        Info entry(0);
        entry.cmd("remove host for enterprise users").add("path", enterpriseQuotedPath(path));
    }
    // remove returns false without an error when the file vanished after the check; that is not
    // logged.
    if (!enterprise_fs::remove(path, error) && error) {
        vms_common::logger::Logger::instance().errorf("remove host for enterprise users: deleting %s failed: %s",
                                                      path.c_str(), error.message().c_str());
    }
}
