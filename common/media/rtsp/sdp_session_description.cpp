#include "common/media/rtsp/sdp_session_description.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vms_common::network {

namespace {

// The pieces of text between separators, empty ones included.
std::vector<std::string> sdpSplit(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::string sdpTrimSpaces(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The whole text as an unsigned decimal number; 0 when it is anything else or does not fit.
uint32_t sdpUnsigned(std::string_view text, uint32_t limit = UINT32_MAX)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit) {
        return 0;
    }
    return value;
}

bool sdpSameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        x = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
        y = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

void sdpRtpmap(SdpMediaDescription& media, const std::string& value)
{
    const std::size_t space = value.find(' ');
    if (space == std::string::npos) {
        return;
    }
    const std::string text = value.substr(space + 1);
    if (text.empty()) {
        return;
    }
    const std::size_t slash = text.find('/');
    media.encodingName = text.substr(0, slash);
    std::string rest = slash == std::string::npos ? text : text.substr(slash + 1);
    rest = rest.substr(0, rest.find('/'));
    media.clockRate = sdpUnsigned(rest);
}

void sdpFmtp(SdpMediaDescription& media, const std::string& value)
{
    const std::size_t space = value.find(' ');
    if (space == std::string::npos) {
        return;
    }
    std::vector<std::string> parameters;
    for (const std::string& piece : sdpSplit(std::string_view(value).substr(space + 1), ';')) {
        parameters.push_back(sdpTrimSpaces(piece));
    }
    media.fmtp.lines = std::move(parameters);
}

}  // namespace

void SdpSessionDescription::parse(const std::string& text)
{
    media.Clear();
    currentMedia = nullptr;
    for (std::string line : sdpSplit(text, '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() <= 2) {
            continue;
        }
        const std::string value = line.substr(2);
        switch (line[0]) {
        case 'o': {
            const std::vector<std::string> fields = sdpSplit(value, ' ');
            sessionId.clear();
            if (fields.size() >= 2) {
                sessionId = fields[1];
            }
            break;
        }
        case 'c': {
            const std::size_t equals = value.find('=');
            const std::string address = equals == std::string::npos ? value : value.substr(equals + 1);
            if (currentMedia != nullptr) {
                currentMedia->connection = address;
            } else {
                connection = address;
            }
            break;
        }
        case 'm': {
            const std::vector<std::string> fields = sdpSplit(value, ' ');
            if (fields.size() < 4) {
                break;
            }
            auto added = std::make_unique<SdpMediaDescription>();
            added->mediaType = fields[0];
            added->port = static_cast<int32_t>(sdpUnsigned(fields[1], INT32_MAX));
            added->payloadType = sdpUnsigned(fields[3]);
            added->formatCount = static_cast<int32_t>(
                std::count_if(fields.begin() + 3, fields.end(), [](const std::string& f) { return !f.empty(); }));
            added->connection = connection;
            media.Add(added.get());
            currentMedia = added.release();
            break;
        }
        case 'a': {
            if (currentMedia == nullptr) {
                break;
            }
            const std::size_t colon = value.find(':');
            const std::string name = value.substr(0, colon);
            const std::string attribute = colon == std::string::npos ? value : value.substr(colon + 1);
            if (name == "rtpmap") {
                sdpRtpmap(*currentMedia, attribute);
            } else if (name == "control") {
                currentMedia->control = attribute;
            } else if (name == "fmtp") {
                sdpFmtp(*currentMedia, attribute);
            } else if (name == "recvonly" || name == "sendonly") {
                currentMedia->direction = attribute;
            }
            break;
        }
        default:
            break;
        }
    }
}

std::pair<TRtpStreamType, bool> streamTypeOf(const std::string& mediaType, const std::string& encodingName,
                                             uint32_t payloadType)
{
    struct Name {
        const char* text;
        TRtpStreamType type;
    };
    static const Name kVideoNames[] = {{"MJPG", 0}, {"JPEG", 0}};
    for (const Name& name : kVideoNames) {
        if (sdpSameName(encodingName, name.text)) {
            return {name.type, false};
        }
    }
    if (payloadType == 26) {
        return {0, false};
    }
    static const Name kNames[] = {{"LMJPEG", 1},    {"MP2T", 2}, {"MP4V-ES", 3},
                                  {"H263-1998", 4}, {"H264", 5}, {"H265", 6}};
    for (const Name& name : kNames) {
        if (sdpSameName(encodingName, name.text)) {
            return {name.type, name.type == 3 || name.type == 5};
        }
    }
    if (mediaType == "audio" && sdpSameName(encodingName, "mpeg4-generic")) {
        return {8, false};
    }
    static const Name kAudioNames[] = {{"G726-16", 10},
                                       {"G726-24", 11},
                                       {"G726-32", 12},
                                       {"G726-40", 13},
                                       {"PCMU", 14},
                                       {"PCMA", 15},
                                       {"AMR", 17},
                                       {"L16", 16},
                                       {"L24", 23},
                                       {"MPA", 7},
                                       {"vnd.onvif.metadata", 19}};
    for (const Name& name : kAudioNames) {
        if (sdpSameName(encodingName, name.text)) {
            return {name.type, false};
        }
    }
    return {22, false};
}

}  // namespace vms_common::network
