#include "common/http/client/http_curl_client.h"

#include "common/base/text/text_conversions.h"
#include "common/http/client/details/http_header_line.h"
#include "common/network/tls/tls_trust.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace vms_common::http::client {

namespace {

using vms_common::logger::Logger;

// ---- Per-transfer state -------------------------------------------------------------------------------

// What the callbacks of one transfer share: the response they fill and why the transfer was refused.
struct TransferState {
    Response* response = nullptr;
    bool headRequest = false;
    std::size_t headerBytes = 0;
    bool refused = false;  // a bound was exceeded: the transfer was aborted and counts as failed
    // Set by the request's owner to end the transfer; none when it cannot be abandoned.
    const std::atomic<bool>* abandoned = nullptr;
    // Over TLS, until the answer starts: acknowledge what arrives at once (progressCallback), on the socket
    // this transfer opened (none when it reuses a connection, whose handshake is long over).
    bool acknowledgeAtOnce = false;
    curl_socket_t socket = CURL_SOCKET_BAD;
};

// A libcurl easy handle with the header list given to it; both owned.
struct EasyHandle {
    EasyHandle() = default;
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle() { release(); }

    void freeHeaders()
    {
        if (headers != nullptr) {
            curl_slist_free_all(headers);
            headers = nullptr;
        }
    }
    void release()
    {
        freeHeaders();
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
    }

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    TransferState state;
};

// The multi handle of the worker, shared with the items that may need to wake it.
// The multi handle of the asynchronous requests, and the easy handles of finished ones kept for the next:
// a new easy handle (allocated, cleared and set to libcurl's defaults, then freed with its caches) cost
// a sixth of a short request's work, where a kept one is only reset.
struct MultiHandle {
    MultiHandle() : multi(curl_multi_init()) {}
    MultiHandle(const MultiHandle&) = delete;
    MultiHandle& operator=(const MultiHandle&) = delete;
    ~MultiHandle()
    {
        for (CURL* easy : idle) {
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
    }

    // A kept easy handle (its options are set anew by prepareHandle), or a new one.
    CURL* takeEasy()
    {
        {
            std::lock_guard<std::mutex> lock(idleMutex);
            if (!idle.empty()) {
                CURL* easy = idle.back();
                idle.pop_back();
                return easy;
            }
        }
        return curl_easy_init();
    }
    // A handle out of the multi handle, kept while fewer than kIdleHandles are. What a reset keeps and
    // another request must not see goes: its cookies, and the client's share (none kept holds it past the
    // client).
    void giveEasy(CURL* easy)
    {
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
        curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
        {
            std::lock_guard<std::mutex> lock(idleMutex);
            if (idle.size() < kIdleHandles) {
                idle.push_back(easy);
                return;
            }
        }
        curl_easy_cleanup(easy);
    }

    static constexpr std::size_t kIdleHandles = 64;
    CURLM* multi;
    std::mutex idleMutex;
    std::vector<CURL*> idle;  // guarded by idleMutex
};

// One queued asynchronous request. Its easy handle is released by whoever owns the item's place in the
// client (the worker for active items, the client's destructor for pending ones), never by a cancel
// function that happens to hold the last reference, so libcurl is only called from the right thread.
struct RequestItem {
    std::unique_ptr<Request> request;
    Response response;
    ResponseCallback callback;
    std::shared_ptr<MultiHandle> multiOwner;
    bool added = false;  // worker only
    EasyHandle handle;
    std::atomic<bool> cancelled{false};
};

// ---- Text helpers ----------------------------------------------------------------------------------------

// Header names compare without regard to ASCII case.
bool curlSameName(const std::string& a, const char* b)
{
    const std::size_t length = std::char_traits<char>::length(b);
    if (a.size() != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool curlHasLineBreak(const std::string& text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// Plain channels: credentials only after a challenge.
bool curlIsPlainHttp(const std::string& url)
{
    return !details::startsWithNoCase(url, "https://");
}

// Secrets of the four named headers are never logged.
std::string curlMaskedHeaders(std::string_view text)
{
    static constexpr std::string_view kSecretHeaders[] = {
        "Authorization:", "Proxy-Authorization:", "Cookie:", "Set-Cookie:"};
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        bool masked = false;
        for (const std::string_view name : kSecretHeaders) {
            if (details::startsWithNoCase(line, name)) {
                result.append(name);
                result.append(" *****");
                if (line.back() == '\n') {
                    result.append(line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n");
                }
                masked = true;
                break;
            }
        }
        if (!masked) {
            result.append(line);
        }
        start = end;
    }
    return result;
}

// The program's one trust store (the system's bundle and folder, $SSL_CERT_FILE, the configuration's CA
// file) in place of libcurl's own: libcurl would parse the whole system bundle again for every handle, tens of
// milliseconds a login, where the store is parsed once and shared with the NVPacket connections. libcurl
// sets its store up after this callback (flags on it, and a store kept for the multi handle's next
// connections), so the shared store is given as the verification store, which libcurl does not touch.
CURLcode curlSslContextCallback(CURL*, void* context, void*)
{
    std::string error;
    if (!vms_common::network::tls::configureClientVerification(static_cast<SSL_CTX*>(context), error)) {
        ERR_clear_error();
        Logger::instance().errorf("cannot set up TLS trust: %s", error.c_str());
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

// libcurl's global state lives as long as some client does.
class CurlGlobal {
public:
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

// ---- CurlClient::Impl ------------------------------------------------------------------------------------

class CurlClient::Impl {
public:
    explicit Impl(bool reuseHandle);
    ~Impl();

    void executeNow(Request& request, Response& response);
    std::function<void()> queue(std::unique_ptr<Request> request, ResponseCallback callback,
                                std::shared_ptr<stream::IConsumer> consumer);
    void setLogLevel(int level) { logLevel_.store(level); }

private:
    // libcurl's callbacks; their user data is the request, the transfer state or the share mutex.
    static size_t readCallback(char* buffer, size_t size, size_t count, void* data);
    static int seekCallback(void* data, curl_off_t offset, int origin);
    static size_t writeCallback(char* buffer, size_t size, size_t count, void* data);
    static size_t headerCallback(char* buffer, size_t size, size_t count, void* data);
    static int debugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* user);
    static int progressCallback(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int socketCallback(void* data, curl_socket_t socket, curlsocktype purpose);
    static void lockShare(CURL* handle, curl_lock_data data, curl_lock_access access, void* mutex);
    static void unlockShare(CURL* handle, curl_lock_data data, void* mutex);

    void prepareHandle(EasyHandle& handle, Request& request, Response& response);
    void run(std::shared_ptr<MultiHandle> multi);
    // Takes the item's easy handle out of the multi handle and frees it; worker or owner only.
    static void releaseItem(RequestItem& item);
    void finishTransfer(TransferState& state, CURLcode result);

    // Kept first so that libcurl's global state outlives every handle below.
    std::shared_ptr<CurlGlobal> global_;
    const bool reuseHandle_;
    EasyHandle handle_;
    std::mutex shareMutex_;
    CURLSH* share_ = nullptr;
    std::atomic<int> logLevel_{0};

    std::mutex mutex_;
    // Guarded by mutex_.
    bool stopping_ = false;
    std::shared_ptr<MultiHandle> multi_;
    std::thread worker_;
    std::vector<std::shared_ptr<RequestItem>> pending_;
};

namespace {

std::shared_ptr<CurlGlobal> curlGlobal()
{
    static std::mutex mutex;
    static std::weak_ptr<CurlGlobal> current;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<CurlGlobal> global = current.lock();
    if (!global) {
        global = std::make_shared<CurlGlobal>();
        current = global;
    }
    return global;
}

}  // namespace

// ---- libcurl callbacks -----------------------------------------------------------------------------------

size_t CurlClient::Impl::readCallback(char* buffer, size_t size, size_t count, void* data)
{
    return static_cast<Request*>(data)->readBody(buffer, size * count);
}

int CurlClient::Impl::progressCallback(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TransferState*>(data);
    if (state->abandoned != nullptr && state->abandoned->load()) {
        return 1;
    }
    // A TLS 1.3 server sends its session tickets after the handshake, while the request is already on its
    // way: the kernel holds back the acknowledgement of the tickets for the next request (40 ms and more),
    // and a server or front that leaves Nagle's algorithm on holds the answer until that acknowledgement
    // comes. libcurl calls here each time it has read (the tickets too), so the acknowledgement goes at once.
    if (state->acknowledgeAtOnce && state->headerBytes == 0 && state->socket != CURL_SOCKET_BAD) {
        const int on = 1;
        ::setsockopt(state->socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
    }
    return 0;
}

int CurlClient::Impl::socketCallback(void* data, curl_socket_t socket, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN) {
        static_cast<TransferState*>(data)->socket = socket;
    }
    return CURL_SOCKOPT_OK;
}

int CurlClient::Impl::seekCallback(void* data, curl_off_t offset, int origin)
{
    auto* request = static_cast<Request*>(data);
    if (origin == SEEK_SET && offset >= 0) {
        request->bodyOffset = static_cast<std::size_t>(offset);
        return CURL_SEEKFUNC_OK;
    }
    if (origin == SEEK_CUR) {
        request->bodyOffset = static_cast<std::size_t>(static_cast<curl_off_t>(request->bodyOffset) + offset);
        return CURL_SEEKFUNC_OK;
    }
    return CURL_SEEKFUNC_FAIL;
}

size_t CurlClient::Impl::writeCallback(char* buffer, size_t size, size_t count, void* data)
{
    auto* state = static_cast<TransferState*>(data);
    Response& response = *state->response;
    const std::size_t length = size * count;
    if (response.consumer) {
        std::size_t taken = 0;
        vms_common::logger::guardedCall("HTTP stream consumer",
                                        [&] { taken = response.consumer->write(buffer, length); });
        return taken;
    }
    if (response.writeOffset + length > Response::kMaxBodySize) {
        state->refused = true;
        Logger::instance().debugf("HTTP body refused: more than %zu bytes", Response::kMaxBodySize);
        return 0;
    }
    return response.write(buffer, length);
}

// One header line: a status line sets the status, any other line adds a (name, value) pair.
size_t CurlClient::Impl::headerCallback(char* buffer, size_t size, size_t count, void* data)
{
    auto* state = static_cast<TransferState*>(data);
    Response& response = *state->response;
    const std::size_t length = size * count;
    state->headerBytes += length;
    if (state->headerBytes > Response::kMaxHeaderBytes) {
        state->refused = true;
        Logger::instance().debugf("HTTP header refused: more than %zu bytes", Response::kMaxHeaderBytes);
        return 0;
    }

    details::HeaderLine line = details::parseHeaderLine(std::string_view(buffer, length));
    if (line.isStatusLine) {
        // A code that is no number counts as no reply; a later status line of the transfer may set one.
        response.status = line.status;
        return length;
    }
    const std::string& name = line.pair.first;
    // The body's size is checked before anything is sized for it.
    if (!response.consumer && !state->headRequest && name.size() == 14 &&
        details::startsWithNoCase(name, "Content-Length")) {
        uint64_t announced = 0;
        if (details::parseDecimal(kova::trim(std::string_view(line.pair.second)), announced)) {
            if (announced > Response::kMaxBodySize) {
                state->refused = true;
                Logger::instance().debugf("HTTP body refused: Content-Length %llu",
                                          static_cast<unsigned long long>(announced));
                return 0;
            }
            response.body.reserve(static_cast<std::size_t>(announced));
        }
    }
    response.addHeader(std::move(line.pair));
    return length;
}

int CurlClient::Impl::debugCallback(CURL*, curl_infotype type, char* data, size_t size, void*)
{
    switch (type) {
    case CURLINFO_TEXT: {
        // libcurl's notes on its cookie engine quote the cookies.
        std::string text(data, size);
        if (kova::lowerCase(text).find("cookie") != std::string::npos) {
            text = "(a note on cookies, not logged)";
        }
        Logger::instance().debug(text);
        break;
    }
    case CURLINFO_HEADER_IN:
    case CURLINFO_HEADER_OUT:
        Logger::instance().debug(curlMaskedHeaders(std::string_view(data, size)));
        break;
    default:
        break;  // bodies and TLS bytes are never logged
    }
    return 0;
}

void CurlClient::Impl::lockShare(CURL*, curl_lock_data, curl_lock_access, void* mutex)
{
    static_cast<std::mutex*>(mutex)->lock();
}

void CurlClient::Impl::unlockShare(CURL*, curl_lock_data, void* mutex)
{
    static_cast<std::mutex*>(mutex)->unlock();
}

CurlClient::Impl::Impl(bool reuseHandle) : global_(curlGlobal()), reuseHandle_(reuseHandle)
{
    if (!reuseHandle_) {
        return;
    }
    handle_.easy = curl_easy_init();
    share_ = curl_share_init();
    if (share_ != nullptr) {
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, &shareMutex_);
    }
}

CurlClient::Impl::~Impl()
{
    std::shared_ptr<MultiHandle> multi;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        multi = multi_;
    }
    if (multi && multi->multi != nullptr) {
        curl_multi_wakeup(multi->multi);
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    // Every easy handle that used the share goes before the share.
    for (const auto& item : pending_) {
        releaseItem(*item);
    }
    pending_.clear();
    handle_.release();
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

void CurlClient::Impl::releaseItem(RequestItem& item)
{
    if (item.added && item.handle.easy != nullptr && item.multiOwner) {
        curl_multi_remove_handle(item.multiOwner->multi, item.handle.easy);
    }
    item.added = false;
    item.handle.freeHeaders();
    if (item.handle.easy != nullptr && item.multiOwner) {
        item.multiOwner->giveEasy(item.handle.easy);
        item.handle.easy = nullptr;
    }
    item.handle.release();
}

void CurlClient::Impl::prepareHandle(EasyHandle& handle, Request& request, Response& response)
{
    handle.freeHeaders();
    CURL* easy = handle.easy;
    if (easy == nullptr) {
        return;
    }
    // A reused handle forgets the options of the previous request (method, socket path, credentials,
    // verification); its connections and TLS sessions stay.
    curl_easy_reset(easy);
    handle.state = TransferState();
    handle.state.response = &response;
    handle.state.headRequest = request.method == Request::Head;
    handle.state.abandoned = request.abandoned.get();
    handle.state.acknowledgeAtOnce = !curlIsPlainHttp(request.url) && request.unixSocketPath.empty();

    for (const HeaderPair& header : request.headers) {
        if (curlHasLineBreak(header.first) || curlHasLineBreak(header.second)) {
            // A line break would let a value add header lines of its own.
            Logger::instance().debugf("HTTP header %s dropped: line break in name or value", header.first.c_str());
            continue;
        }
        handle.headers = curl_slist_append(handle.headers, (header.first + ": " + header.second).c_str());
    }
    handle.headers = curl_slist_append(handle.headers, "Expect:");
    // libcurl labels a POST or PATCH body form data unless told otherwise; a request that names no type
    // (an empty PATCH, for one) goes without the header.
    if ((request.method == Request::Post || request.method == Request::Patch) &&
        std::none_of(request.headers.begin(), request.headers.end(),
                     [](const HeaderPair& header) { return curlSameName(header.first, "Content-Type"); })) {
        handle.headers = curl_slist_append(handle.headers, "Content-Type:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handle.headers);
    if (handle.state.abandoned != nullptr || handle.state.acknowledgeAtOnce) {
        // libcurl asks at least once a second, also while nothing arrives, and after every read.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::progressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &handle.state);
    }
    if (handle.state.acknowledgeAtOnce) {
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Impl::socketCallback);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &handle.state);
    }

    if (reuseHandle_ && share_ != nullptr) {
        curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    }

    const bool plain = curlIsPlainHttp(request.url);
    const bool hasCredentials = !request.userName.empty() && !request.password.empty();
    switch (request.authType) {
    case Request::None:
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
        break;
    case Request::Basic:
        // Over a plain channel the first request goes without credentials: libcurl picks Digest when the
        // server offers it, Basic only when that is all it offers.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, plain ? (CURLAUTH_BASIC | CURLAUTH_DIGEST) : CURLAUTH_BASIC);
        break;
    case Request::Digest:
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
        break;
    case Request::Negotiate:
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NEGOTIATE);
        break;
    case Request::Any:
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        break;
    default:
        break;
    }
    if (request.authType == Request::Negotiate) {
        // The user's own Kerberos ticket; no name or password.
        curl_easy_setopt(easy, CURLOPT_USERPWD, ":");
    } else if (request.authType != Request::None && hasCredentials) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    } else if (!request.token.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl_easy_setopt(easy, CURLOPT_XOAUTH2_BEARER, request.token.c_str());
    }

    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_READDATA, &request);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, readCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &handle.state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &handle.state);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, &request);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, seekCallback);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // No signals from a resolver time-out: several threads run transfers.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Header names are looked up by their exact case, which HTTP/2 would lower.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (logLevel_.load() > 1) {
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, debugCallback);
    }
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int32_t>(request.timeoutMs, 0)));
    if (!request.unixSocketPath.empty()) {
        curl_easy_setopt(easy, CURLOPT_UNIX_SOCKET_PATH, request.unixSocketPath.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());

    if (request.insecure) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    } else {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        // The program's suites, also set on the context by the callback below: libcurl sets its own list
        // before the callback runs.
        curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, vms_common::network::tls::kTls12CipherList);
        curl_easy_setopt(easy, CURLOPT_TLS13_CIPHERS, vms_common::network::tls::kTls13CipherSuites);
        // Nothing for libcurl to load: the context callback gives the shared store.
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, curlSslContextCallback);
    }

    const auto bodySize = static_cast<curl_off_t>(request.body.size());
    switch (request.method) {
    case Request::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case Request::Post:
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        break;
    case Request::Put:
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, bodySize);
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        break;
    case Request::Patch:
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PATCH");
        break;
    case Request::Delete:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case Request::Head:
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    case Request::Options:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "OPTIONS");
        break;
    default:
        break;
    }
}

namespace {

// What was wrong with the server's certificate when the transfer failed on it: libcurl checks the name itself
// after OpenSSL's chain verification, so a refusal with a clean chain is the name's.
network::tls::CertificateFault curlCertificateFault(CURL* easy, CURLcode result)
{
    if (result != CURLE_PEER_FAILED_VERIFICATION) {
        return network::tls::CertificateFault::None;
    }
    long verifyResult = 0;
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    const network::tls::CertificateFault fault = network::tls::certificateFault(verifyResult);
    return fault == network::tls::CertificateFault::None ? network::tls::CertificateFault::Refused : fault;
}

}  // namespace

void CurlClient::Impl::finishTransfer(TransferState& state, CURLcode result)
{
    if (logLevel_.load() > 0) {
        Logger::instance().debugf("curl_multi_info_read code: %d", static_cast<int>(result));
    }
    // A refused or broken transfer (time-out, reset, refused body) leaves no reply to rely on.
    if (state.refused || result != CURLE_OK) {
        state.response->status = 0;
    }
}

void CurlClient::Impl::executeNow(Request& request, Response& response)
{
    request.bodyOffset = 0;
    response.reset();
    EasyHandle temporary;
    EasyHandle* handle = &handle_;
    if (!reuseHandle_) {
        temporary.easy = curl_easy_init();
        handle = &temporary;
    }
    prepareHandle(*handle, request, response);
    if (handle->easy == nullptr) {
        return;
    }
    const CURLcode result = curl_easy_perform(handle->easy);
    if (result != CURLE_OK || handle->state.refused) {
        response.status = 0;
    }
    response.certificateFault = curlCertificateFault(handle->easy, result);
    handle->freeHeaders();
}

std::function<void()> CurlClient::Impl::queue(std::unique_ptr<Request> request, ResponseCallback callback,
                                              std::shared_ptr<stream::IConsumer> consumer)
{
    if (!request) {
        return {};
    }
    auto item = std::make_shared<RequestItem>();
    item->request = std::move(request);
    item->callback = std::move(callback);
    item->response.consumer = std::move(consumer);
    item->request->bodyOffset = 0;

    std::shared_ptr<MultiHandle> multi;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!multi_) {
            multi_ = std::make_shared<MultiHandle>();
            if (multi_->multi == nullptr) {
                Logger::instance().error("curl_multi_init failed: asynchronous HTTP requests are not run");
            }
        }
        multi = multi_;
    }
    item->multiOwner = multi;
    item->handle.easy = multi->takeEasy();
    prepareHandle(item->handle, *item->request, item->response);

    bool onWorker = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        onWorker = worker_.joinable() && worker_.get_id() == std::this_thread::get_id();
        pending_.push_back(item);
        if (!worker_.joinable()) {
            worker_ = std::thread([this, multi] { run(multi); });
        }
    }
    // A request queued by a callback, on the worker itself, is taken before the worker next waits: the
    // wake-up (a write to libcurl's pipe, and its read) would only cost it a pass.
    if (multi->multi != nullptr && !onWorker) {
        curl_multi_wakeup(multi->multi);
    }

    std::weak_ptr<RequestItem> weak = item;
    return [weak] {
        if (std::shared_ptr<RequestItem> held = weak.lock()) {
            held->cancelled.exchange(true);
            if (held->multiOwner && held->multiOwner->multi != nullptr) {
                curl_multi_wakeup(held->multiOwner->multi);
            }
        }
    };
}

void CurlClient::Impl::run(std::shared_ptr<MultiHandle> multiOwner)
{
    CURLM* multi = multiOwner->multi;
    if (multi == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<RequestItem>> active;
    const auto releaseAll = [&active] {
        for (const auto& item : active) {
            releaseItem(*item);
        }
        active.clear();
    };
    bool stop = false;
    while (!stop) {
        // One pass per call, so that an exception ends only that pass, never the worker.
        vms_common::logger::guardedCall("CurlClient worker", [&] {
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [](const std::shared_ptr<RequestItem>& item) {
                                            if (!item->cancelled.load()) {
                                                return false;
                                            }
                                            releaseItem(*item);
                                            return true;
                                        }),
                         active.end());

            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) {
                    stop = true;
                    return;
                }
                for (const auto& item : pending_) {
                    if (item->handle.easy != nullptr && curl_multi_add_handle(multi, item->handle.easy) == CURLM_OK) {
                        item->added = true;
                        active.push_back(item);
                    } else {
                        releaseItem(*item);
                    }
                }
                pending_.clear();
            }

            int running = 0;
            curl_multi_perform(multi, &running);

            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                const auto found = std::find_if(active.begin(), active.end(), [message](const auto& item) {
                    return item->handle.easy == message->easy_handle;
                });
                if (found == active.end()) {
                    continue;
                }
                std::shared_ptr<RequestItem> item = *found;
                finishTransfer(item->handle.state, message->data.result);
                item->response.certificateFault = curlCertificateFault(item->handle.easy, message->data.result);
                if (item->callback && !item->cancelled.load()) {
                    vms_common::logger::guardedCall("HTTP response callback", [&] { item->callback(item->response); });
                }
                if (!item->request->keepAlive) {
                    releaseItem(*item);
                    active.erase(std::find(active.begin(), active.end(), item));
                }
            }

            // What the callbacks queued goes on at once.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!pending_.empty()) {
                    return;
                }
            }
            // Woken by a new request, a cancel or the stop through curl_multi_wakeup; otherwise by the
            // sockets of running transfers or libcurl's own timers. Idle clients sleep here.
            const int timeoutMs = running > 0 ? 1000 : 60000;
            const CURLMcode code = curl_multi_poll(multi, nullptr, 0, timeoutMs, nullptr);
            if (code != CURLM_OK && logLevel_.load() > 0) {
                Logger::instance().debugf("curl_multi_wait: %d", static_cast<int>(code));
            }
        });
    }
    releaseAll();
}

// ---- CurlClient --------------------------------------------------------------------------------------------

CurlClient::CurlClient(bool reuseHandle) : impl_(std::make_unique<Impl>(reuseHandle))
{
}

CurlClient::~CurlClient() = default;

int CurlClient::execute(Request& request, Response& response)
{
    impl_->executeNow(request, response);
    return response.status != 0 ? 0 : -1;
}

std::function<void()> CurlClient::execute(std::unique_ptr<Request> request, ResponseCallback callback)
{
    return impl_->queue(std::move(request), std::move(callback), nullptr);
}

std::function<void()> CurlClient::execute(std::unique_ptr<Request> request, std::shared_ptr<stream::IConsumer> consumer)
{
    return impl_->queue(std::move(request), nullptr, std::move(consumer));
}

void CurlClient::setLogLevel(int level)
{
    impl_->setLogLevel(level);
}

}  // namespace vms_common::http::client
