#include "common/network/http/http_multipart.h"

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace vms_common::network {

namespace {

using vms_common::logger::Logger;

// A chunk-size line longer than this is no chunk-size line.
constexpr std::size_t kMultipartMaxChunkLine = 1024;

bool multipartStartsWithNoCase(const std::string& line, std::string_view prefix)
{
    return line.size() >= prefix.size() && kova::sameText(line.substr(0, prefix.size()), std::string(prefix));
}

int multipartHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The boundary line of a multipart Content-Type value; empty when the value announces none.
std::string multipartBoundaryOf(const std::string& value)
{
    const std::size_t equals = value.find('=');
    const std::size_t keyword = value.find("boundary");
    if (value.find("multipart") == std::string::npos || keyword == std::string::npos ||
        (equals != std::string::npos && keyword > equals)) {
        return std::string();
    }
    std::string name = kova::trim(equals == std::string::npos ? value : value.substr(equals + 1));
    // A quoted boundary (boundary="abc") is the text inside the quotes.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    return (value.find("--") == std::string::npos ? "--" : "") + name + "\r\n";
}

}  // namespace

void MultipartHttp::reset()
{
    input_.clear();
    inputStart_ = 0;
    chunkInput_.clear();
    multipart_ = false;
    chunked_ = false;
    ignored_ = false;
    searchFrom_ = 0;
}

void MultipartHttp::ignoreResponse(const char* why)
{
    Logger::instance().debugf("MultipartHttp ignores the response: %s", why);
    ignored_ = true;
    input_.clear();
    inputStart_ = 0;
    chunkInput_.clear();
}

void MultipartHttp::consume(std::size_t count)
{
    inputStart_ += std::min(count, input_.size() - inputStart_);
    searchFrom_ = 0;
}

std::size_t MultipartHttp::findBoundary(std::size_t from) const
{
    const std::size_t size = input_.size() - inputStart_;
    if (boundary_.empty() || from >= size) {
        return std::string::npos;
    }
    const char* data = input_.data() + inputStart_;
    const auto found = std::search(data + from, data + size, boundary_.begin(), boundary_.end());
    return found == data + size ? std::string::npos : static_cast<std::size_t>(found - data);
}

bool MultipartHttp::feed(const char* data, int length)
{
    if (ignored_) {
        return false;
    }
    if (data != nullptr && length > 0) {
        std::vector<char>& target = chunked_ ? chunkInput_ : input_;
        target.insert(target.end(), data, data + length);
    }
    if (!multipart_) {
        readResponseHeader();
        if (!multipart_) {
            return false;
        }
    }
    if (chunked_) {
        dechunkAll();
    }

    bool accepted = true;
    while (!ignored_) {
        const PartResult result = nextPart();
        if (result == PartResult::NeedMore) {
            break;
        }
        if (result == PartResult::Skipped) {
            accepted = false;
        }
    }
    // Used bytes go once per call, not once per part.
    if (inputStart_ > 0) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
        inputStart_ = 0;
    }
    return accepted && !ignored_;
}

void MultipartHttp::readResponseHeader()
{
    const std::size_t size = input_.size() - inputStart_;
    headerParser_.reset();
    if (!headerParser_.parse(input_.data() + inputStart_, static_cast<int>(std::min<std::size_t>(size, INT_MAX)))) {
        ignoreResponse("response header line too long");
        return;
    }
    if (!headerParser_.isComplete()) {
        if (size > kMaxHeaderSize) {
            ignoreResponse("response header too long");
        }
        return;
    }

    for (const std::string& line : headerParser_.headerLines().lines) {
        if (multipartStartsWithNoCase(line, "Content-Type: ")) {
            const std::string boundary = multipartBoundaryOf(line.substr(14));
            if (!boundary.empty()) {
                boundary_ = boundary;
                multipart_ = true;
            }
        } else if (multipartStartsWithNoCase(line, "Transfer-Encoding: chunked")) {
            chunked_ = true;
        }
    }
    if (!multipart_) {
        // The rest is the body of some other response: nothing in it will ever be a part.
        ignoreResponse("not a multipart response");
        return;
    }

    consume(static_cast<std::size_t>(headerParser_.headerLength()));
    if (chunked_) {
        chunkInput_.assign(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_), input_.end());
        input_.clear();
        inputStart_ = 0;
    }
}

void MultipartHttp::dechunkAll()
{
    // Chunks are taken with a moving start and the used bytes erased once, not once per chunk.
    std::size_t start = 0;
    const auto dropUsed = [this, &start] {
        if (!ignored_ && start > 0) {
            chunkInput_.erase(chunkInput_.begin(), chunkInput_.begin() + static_cast<std::ptrdiff_t>(start));
        }
    };
    try {
        while (!ignored_ && dechunk(start)) {}
    } catch (...) {
        dropUsed();  // a chunk the handler threw on is not de-chunked twice
        throw;
    }
    dropUsed();
}

bool MultipartHttp::dechunk(std::size_t& start)
{
    const std::size_t available = chunkInput_.size() - start;
    if (available == 0) {
        return false;
    }
    const char* begin = chunkInput_.data() + start;
    const char* lineEnd =
        static_cast<const char*>(std::memchr(begin, '\r', std::min(available, kMultipartMaxChunkLine + 1)));
    if (lineEnd == nullptr) {
        if (available > kMultipartMaxChunkLine) {
            ignoreResponse("chunk size line too long");
        }
        return false;
    }
    const auto lineLength = static_cast<std::size_t>(lineEnd - begin);

    // Hexadecimal digits after optional blanks; a chunk extension (";name=value") ends the number.
    std::size_t at = 0;
    while (at < lineLength && begin[at] == ' ') {
        ++at;
    }
    std::size_t chunkSize = 0;
    bool digits = false;
    for (; at < lineLength; ++at) {
        const int digit = multipartHexDigit(begin[at]);
        if (digit < 0) {
            break;
        }
        chunkSize = chunkSize * 16 + static_cast<std::size_t>(digit);
        digits = true;
        if (chunkSize > kMaxPartSize + kMaxHeaderSize) {
            ignoreResponse("chunk too large");
            return false;
        }
    }
    if (!digits) {
        ignoreResponse("chunk size missing");
        return false;
    }

    const std::size_t needed = lineLength + 2 + chunkSize + 2;
    if (available < needed) {
        return false;
    }
    const char* chunk = begin + lineLength + 2;
    input_.insert(input_.end(), chunk, chunk + chunkSize);
    start += needed;
    if (chunkHandler_) {
        // The chunk is already in input_ and counted as used, so a throwing handler loses nothing.
        chunkHandler_(chunk, static_cast<int>(chunkSize));
    }
    return true;
}

MultipartHttp::PartResult MultipartHttp::nextPart()
{
    std::size_t size = input_.size() - inputStart_;
    if (size == 0) {
        return PartResult::NeedMore;
    }
    const char* data = input_.data() + inputStart_;
    if (size < boundary_.size() || std::memcmp(data, boundary_.data(), boundary_.size()) != 0) {
        const std::size_t at = findBoundary(0);
        if (at == std::string::npos) {
            // Only a tail that may begin a boundary can still matter.
            const std::size_t keep = std::min(size, boundary_.size() - 1);
            consume(size - keep);
            return PartResult::NeedMore;
        }
        consume(at);
        size = input_.size() - inputStart_;
        data = input_.data() + inputStart_;
    }

    headerParser_.reset();
    if (!headerParser_.parse(data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)))) {
        Logger::instance().debug("MultipartHttp skips a part: header line too long");
        consume(boundary_.size());
        return PartResult::Skipped;
    }
    if (!headerParser_.isComplete()) {
        if (size > kMaxHeaderSize) {
            Logger::instance().debug("MultipartHttp skips a part: header too long");
            consume(boundary_.size());
            return PartResult::Skipped;
        }
        return PartResult::NeedMore;
    }

    const auto headerLength = static_cast<std::size_t>(headerParser_.headerLength());
    const int contentLength = headerParser_.contentLength();
    if (contentLength > 0) {
        const auto length = static_cast<std::size_t>(contentLength);
        if (length > kMaxPartSize) {
            Logger::instance().debugf("MultipartHttp skips a part of %zu bytes", length);
            consume(boundary_.size());
            return PartResult::Skipped;
        }
        if (size < headerLength + length) {
            return PartResult::NeedMore;
        }
        // Exactly the part's own bytes go: whatever follows, even half a boundary, stays.
        consume(headerLength + length);
        if (partHandler_) {
            partHandler_(headerParser_.contentType(), headerParser_.headerLines(), data + headerLength,
                         static_cast<int>(length));
        }
        return PartResult::Delivered;
    }

    const std::size_t end = findBoundary(std::max(headerLength, searchFrom_));
    if (end == std::string::npos) {
        if (size - headerLength > kMaxPartSize + 2) {
            Logger::instance().debug("MultipartHttp skips a part: no boundary within the size limit");
            consume(boundary_.size());
            return PartResult::Skipped;
        }
        // The next search resumes where a boundary may still begin.
        searchFrom_ = size > boundary_.size() ? std::max(headerLength, size - boundary_.size() + 1) : headerLength;
        return PartResult::NeedMore;
    }
    const auto dataLength = static_cast<long long>(end) - static_cast<long long>(headerLength) - 2;
    consume(end);
    if (dataLength < 0) {
        Logger::instance().error("MultipartHttp DataLength is negative (<0)");
    } else if (dataLength > 0 && partHandler_) {
        partHandler_(headerParser_.contentType(), headerParser_.headerLines(), data + headerLength,
                     static_cast<int>(dataLength));
    }
    return PartResult::Delivered;
}

}  // namespace vms_common::network
