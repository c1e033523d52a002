#include "client/setup/devices/details/device_setup_commands.h"

#include "client/setup/device_commands.h"
#include "client/views/rest/rest_operator_name.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/strings/delimited_fields.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"

#include <charconv>
#include <exception>

namespace details {

void addDeviceSetupInt(vms_common::network::TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

void fillDeviceSetupText(vms_common::network::TNVPacket& packet, bool add, int32_t id, const std::string& text,
                         int32_t kind)
{
    if (!add) {
        addDeviceSetupInt(packet, device_commands::kDeviceIdField, id);
    }
    vms_common::network::NVPacketTextWriter(packet).write(text);
    addDeviceSetupInt(packet, device_commands::kDeviceKindField, kind);
}

bool sendDeviceSetupPacket(const std::function<void(vms_common::network::TNVPacket*)>& sender,
                           vms_common::network::TNVPacket& packet, const char* who)
{
    if (!sender) {
        vms_common::logger::Logger::instance().errorf("%s: no packet sender; 0x%08X not sent", who, packet.commandId());
        return false;
    }
    try {
        sender(&packet);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", who, e.what());
        return false;
    }
    return true;
}

int askDeviceSetupQuestion(const std::string& text)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(text),
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    return box.exec();
}

std::string deviceSetupOperator()
{
    return kova::auditField(currentOperatorName());
}

int32_t deviceSetupNumber(const std::string& text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace details
