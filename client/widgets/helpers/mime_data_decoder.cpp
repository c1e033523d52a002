#include "client/widgets/helpers/mime_data_decoder.h"

#include <QMimeData>
#include <QStringList>

#include <cstring>

namespace {

const char* const kMimeUserFormat = "text/x-ryx-user";

// The bytes of the format's data up to the first zero byte.
std::string mimePayloadOf(const QMimeData& data, const std::string& format)
{
    const QByteArray bytes = data.data(QString::fromStdString(format));
    const char* begin = bytes.constData();
    const void* zero = std::memchr(begin, 0, size_t(bytes.size()));
    const size_t length = zero ? size_t(static_cast<const char*>(zero) - begin) : size_t(bytes.size());
    return std::string(begin, length);
}

int mimeKindIn(const std::map<std::string, int>& table, const std::string& format)
{
    const auto found = table.find(format);
    return found == table.end() ? 0 : found->second;
}

}  // namespace

MimeDataDecoder::MimeDataDecoder()
    : groupDevices_{{"text/x-ryx-deviceGroupDevices", 0}},
      resources_{{"text/x-ryx-user", 0},        {"text/x-ryx-server", 1},  {"text/x-ryx-devicegroup", 2},
                 {"text/x-ryx-multilayout", 3}, {"text/x-ryx-layout", 4},  {"text/x-ryx-fixedlayout", 5},
                 {"text/x-ryx-setting", 6},     {"text/x-ryx-monitor", 7}, {"text/x-ryx-viewermacro", 8},
                 {"text/x-ryx-device", 9}},
      cameras_{{"text/x-ryx-cameraSE", 0}, {"text/x-ryx-cameraS", 1}, {"text/x-ryx-cameraSW", 2},
               {"text/x-ryx-cameraE", 3},  {"text/x-ryx-dome", 4},    {"text/x-ryx-cameraW", 5},
               {"text/x-ryx-cameraNE", 6}, {"text/x-ryx-cameraN", 7}, {"text/x-ryx-cameraNW", 8},
               {"text/x-ryx-link", 9}}
{
}

std::string MimeDataDecoder::getFormat(const QMimeData& data) const
{
    std::string result;
    // No early stop: of several known formats the last one in the drop's list wins.
    for (const QString& format : data.formats()) {
        const std::string name = format.toStdString();
        if (groupDevices_.count(name) != 0 || resources_.count(name) != 0 || cameras_.count(name) != 0) {
            result = name;
        }
    }
    const QString text = data.text();
    if (!text.isEmpty() && text.split(QLatin1Char(';')).first() == QLatin1String("user")) {
        result = kMimeUserFormat;
    }
    return result;
}

bool MimeDataDecoder::decodeGroupDevices(const QMimeData& data, int* kind, std::string* payload) const
{
    const std::string format = getFormat(data);
    if (format.empty()) {
        payload->clear();
        *kind = -1;
        return false;
    }
    *payload = mimePayloadOf(data, format);
    *kind = mimeKindIn(groupDevices_, format);
    return true;
}

bool MimeDataDecoder::decodeResources(const QMimeData& data, int* kind, std::string* payload) const
{
    const std::string format = getFormat(data);
    if (format.empty()) {
        payload->clear();
        *kind = -1;
        return false;
    }
    *payload = mimePayloadOf(data, format);
    const QString text = data.text();
    if (payload->empty() && !text.isEmpty()) {
        QStringList identifiers;
        for (const QString& row : text.split(QStringLiteral("/n/r"))) {
            const QStringList fields = row.split(QLatin1Char(';'));
            if (fields.size() > 1) {
                identifiers.append(fields.at(1));
            }
        }
        *payload = identifiers.join(QLatin1Char(';')).toStdString();
    }
    *kind = mimeKindIn(resources_, format);
    return true;
}
