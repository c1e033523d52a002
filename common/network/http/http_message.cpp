#include "common/network/http/http_message.h"

#include "common/base/text/text_conversions.h"

#include <string_view>

namespace vms_common::network {

namespace {

// Cuts at every separator, trims blanks at both ends of each piece, keeps empty pieces between two
// separators and drops a last piece that is empty after trimming.
std::vector<std::string_view> httpMessageSplit(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        const std::string_view piece = kova::trim(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) {
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            return pieces;
        }
        pieces.push_back(piece);
        start = at + separator.size();
    }
}

const char* httpMessageMethodWord(int32_t method)
{
    switch (method) {
    case HttpMessage::Get:
        return "GET ";
    case HttpMessage::Put:
        return "PUT ";
    case HttpMessage::Post:
        return "POST ";
    case HttpMessage::Delete:
        return "DELETE ";
    default:
        return "";
    }
}

}  // namespace

void HttpMessage::reset()
{
    method = Get;
    segments_.clear();
    readIndex_ = 0;
    protocol = "KOVA";
    version = "1.0";
    contentType.clear();
    userName.clear();
    contentLength = 0;
    eof = false;
    status = 0;
}

std::string HttpMessage::toText() const
{
    std::string text = httpMessageMethodWord(method);
    for (const std::string& segment : segments_) {
        text += '/';
        text += kova::stringReplace(segment, " ", "%20", true);
    }
    text += ' ';
    text += protocol;
    text += '/';
    text += version;
    if (!contentType.empty()) {
        text += "\r\nContent-Type: " + contentType;
    }
    if (!userName.empty()) {
        text += "\r\nUserName: " + userName;
    }
    if (contentLength > 0) {
        text += "\r\nContent-Length: " + std::to_string(contentLength);
    }
    if (eof) {
        text += "\r\nEof: true";
    }
    if (status > 0) {
        text += "\r\nStatus: " + std::to_string(status);
    }
    return text;
}

bool HttpMessage::parse(const char* text, std::size_t length)
{
    reset();
    if (text == nullptr || length == 0) {
        return false;
    }
    const std::vector<std::string_view> lines = httpMessageSplit(std::string_view(text, length), "\r\n");
    if (lines.empty()) {
        return true;
    }

    bool valid = false;
    const std::vector<std::string_view> pieces = httpMessageSplit(lines.front(), " ");
    if (pieces.size() == 3) {
        valid = true;
        if (pieces[0] == "PUT") {
            method = Put;
        } else if (pieces[0] == "POST") {
            method = Post;
        } else if (pieces[0] == "DELETE") {
            method = Delete;
        } else {
            method = Get;
        }

        std::string path = kova::stringReplace(std::string(pieces[1]), "%20", " ", true);
        if (!path.empty() && path.front() == '/') {
            path.erase(0, 1);
        }
        kova::splitByChar(path, '/', segments_);

        const std::string_view protocolPiece = pieces[2];
        const std::size_t slash = protocolPiece.find('/');
        if (slash == std::string_view::npos) {
            protocol = std::string(protocolPiece);
        } else {
            protocol = std::string(protocolPiece.substr(0, slash));
            version = std::string(protocolPiece.substr(slash + 1));
        }
    }

    static constexpr std::string_view kContentType = "Content-Type: ";
    static constexpr std::string_view kContentLength = "Content-Length: ";
    static constexpr std::string_view kUserName = "UserName: ";
    static constexpr std::string_view kEof = "Eof: ";
    static constexpr std::string_view kStatus = "Status: ";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        std::size_t at = 0;
        if ((at = line.find(kContentType)) != std::string_view::npos) {
            contentType = std::string(line.substr(at + kContentType.size()));
        } else if ((at = line.find(kContentLength)) != std::string_view::npos) {
            // A length that reads as negative is no length: receivers size buffers from it.
            const auto value =
                static_cast<int32_t>(kova::strToUIntDef(std::string(line.substr(at + kContentLength.size())), 0));
            contentLength = value < 0 ? 0 : value;
        } else if ((at = line.find(kUserName)) != std::string_view::npos) {
            userName = std::string(line.substr(at + kUserName.size()));
        } else if ((at = line.find(kEof)) != std::string_view::npos) {
            eof = kova::strToBool(std::string(line.substr(at + kEof.size())));
        } else if ((at = line.find(kStatus)) != std::string_view::npos) {
            const auto value =
                static_cast<int32_t>(kova::strToUIntDef(std::string(line.substr(at + kStatus.size())), 0));
            status = value < 0 ? 0 : value;
        }
    }
    return valid;
}

void HttpMessage::setPath(const std::string& path)
{
    const std::size_t first = path.find_first_not_of('/');
    segments_.assign(1, first == std::string::npos ? std::string() : path.substr(first));
}

void HttpMessage::setPathSegments(std::vector<std::string> segments)
{
    segments_ = std::move(segments);
}

std::string HttpMessage::pathText() const
{
    return kova::joinStrings(segments_, "/");
}

bool HttpMessage::hasPathSegment(const std::string& segment) const
{
    for (const std::string& item : segments_) {
        if (item == segment) {
            return true;
        }
    }
    return false;
}

std::string HttpMessage::nextPathSegment()
{
    if (readIndex_ >= segments_.size()) {
        return std::string();
    }
    return segments_[readIndex_++];
}

void HttpMessage::setReadIndex(uint64_t index)
{
    if (index <= segments_.size()) {
        readIndex_ = index;
    }
}

}  // namespace vms_common::network
