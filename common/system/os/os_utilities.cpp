#include "common/system/os/os_utilities.h"

#include "common/base/logging/base_log.h"
#include "common/base/text/text_conversions.h"
#include "common/platform/platform_clock.h"
#include "common/platform/platform_process.h"
#include "common/platform/platform_system.h"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kova {

namespace {

// Raised when the system's random generator delivers no bytes.
class RandomSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

uint32_t startProcess(const std::string& program, bool wait, const std::vector<std::string>& arguments)
{
    int error = 0;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error);
    if (pid <= 0) {
        errno = error;
        return 0;
    }
    if (wait) {
        vexor::platform::waitForProcess(pid);
    } else {
        vexor::platform::reapInBackground(pid);
    }
    return static_cast<uint32_t>(pid);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

uint32_t tickCount()
{
    return vexor::platform::tickCount32();
}

uint32_t tickDiff(uint32_t a, uint32_t b)
{
    // Unsigned arithmetic is modulo 2^32, which is exactly the distance across a wrap.
    return b - a;
}

int64_t performanceTickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------------------------------------------------

void* libOpen(const std::string& name)
{
    std::string error;
    errno = 0;
    void* handle = vexor::platform::openLibrary(name, &error);
    if (!handle) {
        const int code = errno;
        // The logger folder builds on this one (log lines carry the thread id): the log is reached through
        // base_log, which the process logger serves.
        kova::base_log::debugf("%s '%s' failed with error %d", "libOpen", name.c_str(), code);
        kova::base_log::debugf("%s: %s", "libOpen", error.c_str());
    }
    return handle;
}

void libClose(void* handle)
{
    std::string error;
    errno = 0;
    if (!vexor::platform::closeLibrary(handle, &error)) {
        const int code = errno;
        kova::base_log::debugf("%s '%p' failed with error %d", "libClose", handle, code);
        kova::base_log::debugf("%s: %s", "libClose", error.c_str());
    }
}

void* libSymbol(void* handle, const std::string& name)
{
    return vexor::platform::librarySymbol(handle, name);
}

std::string withDllExtension(const std::string& name)
{
    return name + ".so";
}

// ---------------------------------------------------------------------------------------------------------

uint32_t currentThreadId()
{
    return vexor::platform::currentThreadId();
}

void setCurrentThreadName(const std::string& name)
{
    vexor::platform::setCurrentThreadName(name);
}

void fatalErrorHook()
{
}

int processorCount()
{
    return vexor::platform::onlineProcessorCount();
}

int terminateProcess(uint32_t processId)
{
    if (processId == 0 || processId > static_cast<uint32_t>(INT32_MAX)) {
        return -1;
    }
    const int error = vexor::platform::killProcess(static_cast<int>(processId));
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 1;
}

uint32_t executeProcess(const std::string& program, bool wait, const std::vector<std::string>& arguments)
{
    return startProcess(program, wait, arguments);
}

uint32_t executeProcess(const char* program, bool wait, int count, ...)
{
    std::vector<std::string> arguments;
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        const char* argument = va_arg(args, const char*);
        arguments.emplace_back(argument ? argument : "");
    }
    va_end(args);
    return startProcess(program ? program : "", wait, arguments);
}

int executeProcessAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    int error = 0;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error);
    if (pid <= 0) {
        errno = error;
        return -1;
    }
    return vexor::platform::waitForProcess(pid);
}

bool shellOpen(const std::string& file, const std::string& parameters)
{
    if (file.empty()) {
        return false;
    }
    if (!parameters.empty()) {
        return executeProcess(file, false, {parameters}) != 0;
    }
    const std::string opener = vexor::platform::findProgramOnPath("xdg-open");
    if (opener.empty()) {
        errno = ENOENT;
        return false;
    }
    return executeProcess(opener, false, {file}) != 0;
}

std::string computerName()
{
    std::string name = vexor::platform::hostName();
    name = name.substr(0, name.find('.'));
    if (name.empty()) {
        return name;
    }
    name = lowerCase(name);
    name[0] = upperCase(name.substr(0, 1))[0];
    return name;
}

std::string userName()
{
    std::string name = vexor::platform::effectiveUserName();
    if (name.size() > 1023) {
        name.resize(1023);
    }
    return name;
}

bool isWindows7OrLater()
{
    return true;
}

int lastError()
{
    return errno;
}

std::string lastErrorText()
{
    const int code = errno;
    return code == 0 ? std::string() : vexor::platform::errorText(code);
}

int lastErrorMessage(char* buffer)
{
    if (!buffer) {
        return 0;
    }
    const std::string text = lastErrorText();
    const std::size_t length = std::min<std::size_t>(text.size(), lastErrorMessageCapacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// ---------------------------------------------------------------------------------------------------------

std::string createUuid()
{
    unsigned char bytes[16];
    const int error = vexor::platform::randomBytes(bytes, sizeof bytes);
    if (error != 0) {
        throw RandomSourceError(format("getrandom failed with status %d", error));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x4F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return toHex(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string createCanonicalUuid()
{
    const std::string hex = createUuid();
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
           hex.substr(20);
}

std::string partFileName(const std::string& base, int number)
{
    return format("%s_part%02d.mp4", base.c_str(), number);
}

std::string withMp4Extension(const std::string& name)
{
    return name + ".mp4";
}

// ---------------------------------------------------------------------------------------------------------

bool isValidIpAddress(const std::string& text)
{
    if (text.empty() || text == "0.0.0.0" || text == "255.255.255.255") {
        return false;
    }
    std::vector<std::string> pieces;
    splitByChar(text, '.', pieces);
    if (pieces.size() != 4) {
        return false;
    }
    for (const auto& piece : pieces) {
        const auto value = parseInt32(piece, IntParseOptions{true, false, true});
        if (!value || *value < 0 || *value > 255) {
            return false;
        }
    }
    return true;
}

bool splitUrl(const std::string& text, UrlParts& parts, int32_t defaultPort)
{
    parts.url = trim(text);
    parts.scheme.clear();
    parts.user.clear();
    parts.password.clear();
    parts.host.clear();
    parts.path.clear();
    parts.port = defaultPort;

    const std::string& url = parts.url;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) {
        return false;
    }
    parts.scheme = url.substr(0, schemeEnd);

    std::size_t hostStart = schemeEnd + 3;
    const std::size_t at = url.find('@', hostStart);
    if (at != std::string::npos) {
        const std::string userInfo = url.substr(hostStart, at - hostStart);
        const std::size_t colon = userInfo.find(':');
        parts.user = userInfo.substr(0, colon);
        if (colon != std::string::npos) {
            parts.password = userInfo.substr(colon + 1);
        }
        hostStart = at + 1;
    }

    const std::size_t slash = url.find('/', hostStart);
    std::size_t colon = url.find(':', hostStart);
    // A ':' inside the path is part of the path, not a port separator.
    if (slash != std::string::npos && colon != std::string::npos && colon > slash) {
        colon = std::string::npos;
    }
    if (colon != std::string::npos) {
        const std::size_t portEnd = slash == std::string::npos ? url.size() : slash;
        const std::string portText = url.substr(colon + 1, portEnd - colon - 1);
        if (portText.empty()) {
            return false;
        }
        parts.port = static_cast<int32_t>(strToUIntDef(portText, 0));
    }
    if (slash != std::string::npos) {
        parts.path = url.substr(slash);
    }
    const std::size_t hostEnd = colon != std::string::npos ? colon : (slash != std::string::npos ? slash : url.size());
    parts.host = url.substr(hostStart, hostEnd - hostStart);
    return !parts.host.empty();
}

std::string signedLink(const std::string& secret, const std::string& path, int64_t expires)
{
    const std::string expiresText = std::to_string(expires);
    const std::string signedText = expiresText + path + " " + secret;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(signedText.data(), signedText.size(), digest, &digestLength, EVP_md5(), nullptr) != 1) {
        digestLength = 0;
    }
    const std::string encoded = vms_common::core::base64UrlEncode(vms_common::core::base64Encode(digest, digestLength));
    return path + "?md5=" + encoded + "&expires=" + expiresText;
}

}  // namespace kova
