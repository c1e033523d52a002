/*
 * Builds the cameras and signals that search tests feed to a tab, and takes apart what the tab
 * sends back. The capturing sender finishes each packet, copies its bytes and parses the copy into
 * a packet of its own, so the field readers look at what was serialized and not at the state the
 * tab left in memory. The XML helper runs xmllint as a child process. Problems are mostly reported
 * as non-fatal test failures with an empty result, so the calling test goes on after them.
 */
#include "tests/search/search_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>

#include "tests/common/test_support.h"

namespace search_test {

std::unique_ptr<TDeviceSettings> camera(uint64_t serverId, int32_t deviceId, const std::string& name,
                                        const std::string& location)
{
    auto device = std::make_unique<TDeviceSettings>();
    device->serverId = serverId;
    device->id->setInteger(deviceId);
    device->CameraName->setText(name);
    device->LocationName->setText(location);
    return device;
}

std::unique_ptr<TDeviceSettingsList> cameraList(const std::vector<CameraEntry>& cameras)
{
    auto list = std::make_unique<TDeviceSettingsList>(true, true);
    for (const CameraEntry& entry : cameras) {
        // The list owns its records, so the pointer is released into it.
        list->add(camera(entry.serverId, entry.deviceId, entry.name, entry.location).release());
    }
    return list;
}

SignalViewer serverSignal(const std::string& name, double time, uint64_t serverId, int32_t deviceId,
                          const std::string& value)
{
    SignalViewer result(name);
    result.timestamp = time;
    result.setServerId(serverId);
    result.setDeviceId(deviceId);
    result.setValue(value);
    // As a signal read from a server's answer holds them: its state among its parameters.
    result.writeState();
    return result;
}

std::function<bool(uint64_t, TNVPacket*)> RequestCapture::sender(bool result)
{
    // The callback holds a pointer to this capture, which must therefore outlive the tab the
    // sender is given to; `result` is copied. The bytes are copied too, because the packet belongs
    // to the caller.
    return [this, result](uint64_t serverId, TNVPacket* packet) {
        packet->finish();
        SentRequest sent;
        sent.serverId = serverId;
        sent.command = packet->commandId();
        const auto* data = reinterpret_cast<const uint8_t*>(packet->stream()->memory());
        sent.bytes.assign(data, data + packet->stream()->size());
        sent.parsed = std::make_shared<TNVPacket>(vms_common::network::makeOwnedNVStream());
        auto stream = vms_common::network::makeOwnedNVStream();
        stream->write(sent.bytes.data(), static_cast<int>(sent.bytes.size()));
        EXPECT_TRUE(sent.parsed->setStream(std::move(stream)));
        requests.push_back(std::move(sent));
        return result;
    };
}

std::vector<uint8_t> fieldBytes(const TNVPacket& packet, uint32_t id)
{
    const vms_common::network::NVItem* item = packet.findItem(id);
    if (item == nullptr) {
        return {};
    }
    return std::vector<uint8_t>(item->data, item->data + item->size);
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string countedText(const TNVPacket& packet)
{
    const std::vector<uint8_t> bytes = fieldBytes(packet, 0x40110014);
    if (bytes.size() < 4) {
        ADD_FAILURE() << "no counted text field";
        return std::string();
    }
    uint32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    // The field is padded to whole words; the length counts the text alone.
    EXPECT_LE(length + 4, bytes.size());
    // Together the two checks allow at most three bytes of padding. A text of 5 bytes takes 9 with
    // its length and is padded to 12: 9 <= 12 and 13 > 12 both hold, while a field of 16 bytes
    // would fail the second.
    EXPECT_GT(length + 4 + 4, bytes.size());
    if (length + 4 > bytes.size()) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()) + 4, length);
}

std::string canonicalXml(const std::string& xml, bool* skipped)
{
    const std::string xmllint = vexor::test::findProgram("xmllint");
    if (xmllint.empty()) {
        // In CI a missing tool fails the test; elsewhere it only sets the flag, and a caller that
        // passed no flag gets just the empty text.
        if (vexor::test::runningInCi()) {
            ADD_FAILURE() << "xmllint is missing (package libxml2-utils)";
        } else if (skipped != nullptr) {
            *skipped = true;
        }
        return std::string();
    }
    QProcess process;
    process.start(QString::fromStdString(xmllint), {QStringLiteral("--c14n"), QStringLiteral("-")});
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "xmllint did not start";
        return std::string();
    }
    process.write(xml.data(), static_cast<qint64>(xml.size()));
    // xmllint reads standard input up to its end, so without closing the channel it would wait for
    // more until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "xmllint refused the text: " << process.readAllStandardError().toStdString() << "\n" << xml;
        return std::string();
    }
    return process.readAllStandardOutput().toStdString();
}

}  // namespace search_test
