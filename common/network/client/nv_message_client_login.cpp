// The login half of NVMessageClient: greeting, authentication (login method, current or old form,
// connection type 4), authorization, client information, notices and the type-4 timer.
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/asio/ryx_timer.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

namespace vms_common::network {

namespace {

using vms_common::logger::Logger;

constexpr int32_t kLoginType4ConnectionType = 4;
constexpr uint32_t kFieldExtraText = 0x400E0006;
constexpr uint32_t kFieldNoticeText = 0x4011000F;
constexpr int32_t kType4TimerIntervalMs = 20;
constexpr int32_t kType4TimerTicks = 25;

// Old-form authentication fields.
constexpr uint32_t kOldFieldUser = 0x400101F6;
constexpr uint32_t kOldFieldHashedPassword = 0x400101F7;
constexpr uint32_t kOldFieldConnectionType = 0x40110005;
constexpr uint32_t kOldFieldUniqueId = 0x4011000B;
constexpr uint32_t kOldFieldVersion = 0x4011000F;
constexpr uint32_t kOldFieldDescription = 0x40110010;

// The item's data up to its first zero byte.
std::string loginTextUpToZero(const NVItem& item)
{
    if (item.data == nullptr || item.size <= 0) {
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(item.data);
    const auto* end = begin + item.size;
    return std::string(begin, std::find(begin, end, '\0'));
}

void addTextField(TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
}

template <typename T>
void addLittleEndianField(TNVPacket& packet, uint32_t id, T value)
{
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    packet.addField(id, bytes, sizeof(T), NVKind::Field);
}

// Reads a number as "%d" does: leading blanks, an optional sign, digits; 0 when there are none.
// Returns the position after it (or the start when nothing was read).
const char* readNumber(const char* begin, const char* end, int& value)
{
    value = 0;
    const char* p = begin;
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) {
        ++p;
    }
    const char* digits = p;
    if (p != end && *p == '+') {
        ++digits;
    }
    const auto result = std::from_chars(digits, end, value);
    if (result.ec != std::errc()) {
        value = 0;
        return begin;
    }
    return result.ptr;
}

void readMajorMinor(const std::string& text, int& major, int& minor)
{
    const char* end = text.data() + text.size();
    const char* p = readNumber(text.data(), end, major);
    minor = 0;
    if (p != text.data() && p != end && *p == '.') {
        readNumber(p + 1, end, minor);
    }
}

}  // namespace

bool isServerBefore26(const std::string& serverVersion)
{
    int major = 0;
    int minor = 0;
    readMajorMinor(serverVersion, major, minor);
    int limitMajor = 0;
    int limitMinor = 0;
    readMajorMinor("2.6", limitMajor, limitMinor);
    return major < limitMajor || (major == limitMajor && minor < limitMinor);
}

// ---- entry points

void NVMessageClient::setAuthorizationRequest(const AuthorizationRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (request.userId != authorizationRequest_.userId || request.username != authorizationRequest_.username ||
            request.connectionType != authorizationRequest_.connectionType) {
            authorizationSent_ = false;
        }
        authorizationRequest_.userId = request.userId;
        authorizationRequest_.username = request.username;
        authorizationRequest_.connectionType = request.connectionType;
        authorizationRequest_.description = request.description;
        authorizationRequest_.unixSocketAuthorization = request.unixSocketAuthorization;
        Info entry(0);
        entry.cmd("NVMessageClient::setAuthorizationRequest")
            .add("authorizationRequest.description", request.description)
            .add("request.description", request.description);
    }
    runLoginStep();
}

void NVMessageClient::setLoginSteps(int32_t steps)
{
    loginSteps_.exchange(steps);
    runLoginStep();
}

void NVMessageClient::handleLoginPacket(TNVPacket* packet)
{
    switch (packet->commandId()) {
    case kCmdGreeting:
        handleGreeting(packet);
        break;
    case kCmdAuthenticationResponse:
        handleAuthenticationResponse(packet);
        break;
    case kCmdAuthorizationResponse:
        handleAuthorizationResponse(packet);
        break;
    case kCmdNoticeMinusOne:
    case kCmdNoticeMinusTwo: {
        std::string text;
        packet->getString(kFieldNoticeText, text);
        const int code = packet->commandId() == kCmdNoticeMinusOne ? -1 : -2;
        if (noticeHandler) {
            logger::guardedCall("NVMessageClient::noticeHandler", [&] { noticeHandler(code, text); });
        }
        break;
    }
    default:
        break;
    }
}

void NVMessageClient::expectLoginAnswer()
{
    command_.setAnswerDeadline(std::chrono::milliseconds(loginStepTimeoutMs_.load()));
}

void NVMessageClient::handleGreeting(TNVPacket* packet)
{
    command_.clearAnswerDeadline();
    Logger::instance().debug(commandPrefix() + "greeting received");
    const std::vector<NVItem>& fields = packet->items();
    std::string serverVersion;
    std::string extraText;
    {
        std::lock_guard<std::mutex> lock(lock_);
        serverVersion_ = fields.empty() ? std::string() : loginTextUpToZero(fields[0]);
        connectionNumber_ = fields.size() > 1 ? nvItemUInt(fields[1]) : 0;
        if (fields.size() >= 6 && fields[5].id == kFieldExtraText) {
            extraText = loginTextUpToZero(fields[5]);
        }
        greetingReceived_ = true;
        serverVersion = serverVersion_;
    }
    std::string greetingText;
    if (fields.size() >= 4 && fields[3].data != nullptr && fields[3].size > 0) {
        greetingText.assign(reinterpret_cast<const char*>(fields[3].data), static_cast<size_t>(fields[3].size));
    }
    if (greetingHandler) {
        logger::guardedCall("NVMessageClient::greetingHandler",
                            [&] { greetingHandler(greetingText, serverVersion, extraText); });
    }
    runLoginStep();
}

// ---- steps

void NVMessageClient::runLoginStep()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!greetingReceived_) {
        return;
    }
    const int32_t steps = loginSteps_.load();
    if ((steps & Authentication) != 0 && !authenticationSent_) {
        if (authenticator_) {
            authenticateWith(lock);
        } else {
            sendAuthentication(lock);
        }
    } else if ((steps & Authorization) != 0 && !authorizationSent_ &&
               (steps == Authorization || (authenticator_ && authenticated_))) {
        sendAuthorization(lock);
    }
}

void NVMessageClient::authenticateWith(std::unique_lock<std::mutex>& lock)
{
    if (authenticating_) {
        return;  // the running step's answer is used, once
    }
    authenticating_ = true;
    const std::shared_ptr<IServerAuthenticator> method = authenticator_;
    const uint64_t generation = connectionGeneration_;
    const std::string host = host_;
    const std::string prefix = prefixLocked(false);
    lock.unlock();

    // The login method's request is bounded by its own time-out; the server's answer comes later.
    command_.clearAnswerDeadline();
    Logger::instance().debug(prefix + "authenticating");
    std::optional<AuthenticationResponse> response;
    logger::guardedCall("IServerAuthenticator::authenticate", [&] { response = method->authenticate(host); });

    lock.lock();
    authenticating_ = false;
    if (generation != connectionGeneration_) {
        // The connection this answer was for is gone; a new one logs in afresh.
        lock.unlock();
        Logger::instance().debug(prefix + "login method answered after the connection was lost");
        runLoginStep();
        return;
    }
    authenticationSent_ = true;
    authenticated_ = response && response->success;
    const bool accepted = authenticated_;
    const std::string description = authorizationRequest_.description;
    lock.unlock();

    if (accepted) {
        Logger::instance().debug(prefix + "authentication ok, username: " + response->username);
    } else {
        Logger::instance().debug(prefix + "authentication failed");
    }
    if (authenticationHandler) {
        logger::guardedCall("NVMessageClient::authenticationHandler", [&] { authenticationHandler(response); });
    }
    if (response) {
        AuthorizationRequest request;
        request.userId = response->userId;
        request.username = response->username;
        request.connectionType = method->connectionType();
        request.description = description;
        request.unixSocketAuthorization = method->unixSocketAuthorization();
        setAuthorizationRequest(request);
    }
    stateChanged_.notify_all();
}

void NVMessageClient::sendAuthentication(std::unique_lock<std::mutex>& lock)
{
    Logger::instance().debug(prefixLocked(false) + "authenticating");
    const AuthenticationRequest& request = authenticationRequest_;
    TNVPacket packet(0);
    if (request.connectionType == kLoginType4ConnectionType) {
        packet.setCommand(kCmdType4Authentication);
        addTextField(packet, kNVTextFieldId, request.username);
        addTextField(packet, kNVTextFieldId, request.hashedPassword);
    } else if (isServerBefore26(serverVersion_)) {
        packet.setCommand(kCmdAuthenticationRequest);
        addTextField(packet, kOldFieldUser, request.username);
        addTextField(packet, kOldFieldHashedPassword, request.hashedPassword);
        addLittleEndianField<int32_t>(packet, kOldFieldConnectionType, request.connectionType);
        addLittleEndianField<uint64_t>(packet, kOldFieldUniqueId, request.uniqueId);
        addTextField(packet, kOldFieldVersion, request.version);
        addTextField(packet, kOldFieldDescription, request.description);
    } else {
        nv::writePayload(request, packet);
    }
    authenticationSent_ = true;
    // Connection type 4 may get no answer at all: its own timer decides.
    if (request.connectionType != kLoginType4ConnectionType) {
        expectLoginAnswer();
    }
    lock.unlock();
    sendLoginRequest(packet);
}

void NVMessageClient::sendAuthorization(std::unique_lock<std::mutex>& lock)
{
    Logger::instance().debug(prefixLocked(false) + "sending authorization, user: " + authorizationRequest_.username);
    {
        Info entry(0);
        entry.cmd("sending authorization").add("description", authenticationRequest_.description);
    }
    TNVPacket packet(0);
    nv::writePayload(authorizationRequest_, packet);
    authorizationSent_ = true;
    expectLoginAnswer();
    lock.unlock();
    sendLoginRequest(packet);
}

void NVMessageClient::sendLoginRequest(TNVPacket& packet)
{
    // Ahead of the queue, which stays held until the login succeeded.
    if (command_.isSocketConnected()) {
        command_.sendDirect(packet);
    }
    // The authentication carries the hashed password: its bytes do not outlive the request.
    if (TRyxMemoryStream* stream = packet.stream()) {
        std::fill_n(stream->memory(), stream->size(), '\0');
    }
}

// ---- answers

void NVMessageClient::releaseQueue()
{
    connectStream();
    command_.setSendingEnabled(true);
}

void NVMessageClient::handleAuthenticationResponse(TNVPacket* packet)
{
    command_.clearAnswerDeadline();
    AuthenticationResponse response;
    nv::readPayload(response, *packet);
    std::string prefix;
    {
        std::lock_guard<std::mutex> lock(lock_);
        response.host = host_;
        response.port = static_cast<uint16_t>(port_);
        prefix = prefixLocked(false);
    }
    if (response.success) {
        Logger::instance().debug(prefix + "authentication ok, username: " + response.username);
        releaseQueue();
    } else {
        Logger::instance().debug(prefix + "authentication failed");
    }
    if (authenticationHandler) {
        const std::optional<AuthenticationResponse> answer(response);
        logger::guardedCall("NVMessageClient::authenticationHandler", [&] { authenticationHandler(answer); });
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        authenticated_ = response.success;
        loginDone_ = true;
        loggedIn_ = response.success;
        if (response.success) {
            loginUserId_ = response.userId;
        }
    }
    stateChanged_.notify_all();
}

void NVMessageClient::handleAuthorizationResponse(TNVPacket* packet)
{
    command_.clearAnswerDeadline();
    AuthorizationResponse response;
    nv::readPayload(response, *packet);
    const std::string prefix = commandPrefix();
    if (response.success) {
        Logger::instance().debug(prefix + "authorization ok, user: " + response.username);
        releaseQueue();
    } else {
        Logger::instance().debug(prefix + "authorization failed, user: " + response.username +
                                 " error: " + response.error);
    }
    ClientInformation information;
    {
        std::lock_guard<std::mutex> lock(lock_);
        loginDone_ = true;
        loggedIn_ = response.success;
        if (response.success) {
            loginUserId_ = response.userId;
        }
        information.uniqueId = authenticationRequest_.uniqueId;
        information.description = authenticationRequest_.description;
    }
    if (authorizationHandler) {
        logger::guardedCall("NVMessageClient::authorizationHandler", [&] { authorizationHandler(response); });
    }
    {
        Info entry(0);
        entry.cmd("Sending ClientInformation")
            .add("info.description", information.description)
            .add("authenticationRequest.description", information.description);
    }
    // Written only once the queue is released, that is after a successful authorization.
    TNVPacket informationPacket(0);
    nv::writePayload(information, informationPacket);
    command_.send(informationPacket);
    stateChanged_.notify_all();
}

// ---- connection type 4

void NVMessageClient::createConnectionTimer()
{
    std::lock_guard<std::mutex> lock(timerLock_);
    if (connectionTimer_) {
        return;
    }
    connectionTimer_ = std::make_unique<kova::TRyxTimer>();
    connectionTimer_->setEnabled(false);
    connectionTimer_->setInterval(kType4TimerIntervalMs);
    connectionTimer_->setHandler(
        [this] { logger::guardedCall("NVMessageClient::onConnectionTimer", [this] { onConnectionTimer(); }); });
}

void NVMessageClient::handleType4LoginAccepted()
{
    std::string prefix;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (loggedIn_ || authenticationRequest_.connectionType != kLoginType4ConnectionType) {
            return;
        }
        {
            std::lock_guard<std::mutex> timerLock(timerLock_);
            if (connectionTimer_) {
                connectionTimer_->setEnabled(false);
            }
        }
        command_.setSendingEnabled(true);
        loginDone_ = true;
        authenticated_ = true;
        loggedIn_ = true;
        prefix = prefixLocked(false);
    }
    Logger::instance().debug(prefix + "login ok");
    stateChanged_.notify_all();
}

void NVMessageClient::onConnectionTimer()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (loggedIn_ || timerTicks_ >= kType4TimerTicks || ++timerTicks_ < kType4TimerTicks) {
            return;
        }
    }
    {
        std::lock_guard<std::mutex> timerLock(timerLock_);
        connectionTimer_->setEnabled(false);
    }
    bool connected = false;
    std::string prefix;
    {
        std::lock_guard<std::mutex> lock(lock_);
        assumeType4LoginLocked();
        connected = commandConnected_;
        prefix = prefixLocked(false);
    }
    stateChanged_.notify_all();
    Logger::instance().debugf("%s connection %s", prefix.c_str(), connected ? "ok" : "failed");
}

}  // namespace vms_common::network
