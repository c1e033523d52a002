// Feeds arbitrary drops to the drag-and-drop decoder. The input is split at the first 0xFF byte: before it
// a format name and its data (split at the first NUL), after it the drag's text. Besides memory errors it
// checks what must hold for any drop: a foreign drop gives kind -1 and an empty payload, a known one a
// payload without NUL bytes.
#include "client/widgets/helpers/mime_data_decoder.h"
#include "fuzz/fuzz_check.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\xff');
    const std::string head = input.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);
    const size_t zero = head.find('\0');

    QMimeData drop;
    const std::string format = head.substr(0, zero);
    if (!format.empty()) {
        const std::string bytes = zero == std::string::npos ? std::string() : head.substr(zero + 1);
        drop.setData(QString::fromStdString("text/x-ryx-" + format), QByteArray(bytes.data(), int(bytes.size())));
    }
    if (!text.empty()) {
        drop.setText(QString::fromUtf8(text.data(), int(text.size())));
    }

    MimeDataDecoder decoder;
    const std::string found = decoder.getFormat(drop);
    int kind = 0;
    std::string payload = "x";
    const bool known = decoder.decodeResources(drop, &kind, &payload);
    fuzzCheck(known == !found.empty());
    fuzzCheck(known ? (kind >= 0 && kind <= 9) : (kind == -1 && payload.empty()));
    std::string groupPayload = "x";
    fuzzCheck(decoder.decodeGroupDevices(drop, &kind, &groupPayload) == known);
    fuzzCheck(groupPayload.find('\0') == std::string::npos);
    return 0;
}
