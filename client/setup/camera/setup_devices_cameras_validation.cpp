// Validation of the camera detail form: numbers, the camera address, the event endpoint of "Tattile"
// cameras and the values that cannot travel in a settings line.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"

#include "common/base/strings/delimited_fields.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <boost/asio/ip/address.hpp>

using vms_common::kova_core::TDeviceSettings;

namespace {

constexpr uint64_t validationPortLimit = 65535;
constexpr uint64_t validationStorageMin = 1;
constexpr uint64_t validationStorageMax = 99999;

// A line of the settings text ends at its first line break, so CR, LF and NUL cannot travel in a value.
bool validationIsPlain(const std::string& value)
{
    return kova::isPlainField(value, '\n');
}

}  // namespace

bool SetupDevicesCamerasCtrl::parseWholeNumber(const std::string& text, uint64_t limit, uint64_t& value)
{
    // The server stores the text itself, so only a text that is exactly a decimal number counts: a
    // number followed by letters or written in hexadecimal would be read differently on the other side.
    if (text.empty() || text.size() > 19) {
        return false;
    }
    uint64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
    }
    if (parsed > limit) {
        return false;
    }
    value = parsed;
    return true;
}

bool SetupDevicesCamerasCtrl::isCanonicalAddress(const std::string& text)
{
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
    return !error && address.to_string() == text;
}

void SetupDevicesCamerasCtrl::settingsEdited()
{
    if (views_.detail == nullptr) {
        return;
    }
    ICameraDetailView& form = *views_.detail;
    const CameraDetailValues values = form.values();
    uint64_t number = 0;

    // Port; two "OptSys" cameras on one port only colour the field.
    const bool portValid = parseWholeNumber(values.port, validationPortLimit, number);
    bool portClash = false;
    if (portValid && values.deviceType == "OptSys") {
        const TDeviceSettings* current = cameras_->current();
        for (int32_t i = 0; i < cameras_->count(); ++i) {
            const TDeviceSettings* other = cameras_->get(i);
            if (other != current && other->CameraType->getText() == "OptSys" &&
                static_cast<uint64_t>(other->CameraPort->getInteger()) == number) {
                portClash = true;
                break;
            }
        }
    }
    form.markField(CameraField::port, portValid && !portClash);

    const bool streamPortValid =
        !values.streamPortShown || parseWholeNumber(values.streamPort, validationPortLimit, number);
    form.markField(CameraField::streamPort, streamPortValid);
    const bool rtspPortValid = !values.rtspPortShown || parseWholeNumber(values.rtspPort, validationPortLimit, number);
    form.markField(CameraField::rtspPort, rtspPortValid);

    const bool storageValid =
        parseWholeNumber(values.maxStorage, validationStorageMax, number) && number >= validationStorageMin;
    form.markField(CameraField::maxStorage, storageValid);

    // Address: the types that reach their camera by URL or discovery take any text.
    const std::string& type = values.deviceType;
    if (type == "RTSP" || type == "HTTP" || type == "Onvif" || type == "Dummy") {
        addressValid_ = validationIsPlain(values.address);
        form.setAddressInvalidShown(false);
    } else {
        addressValid_ = isCanonicalAddress(values.address);
        form.setAddressInvalidShown(!addressValid_);
    }

    const bool eventPortInRange = parseWholeNumber(values.eventPort, validationPortLimit, number);
    form.markField(CameraField::eventPort, eventPortInRange || values.eventPort.empty());
    if (type == "Tattile") {
        validateEventEndpoint(eventPortInRange);
    } else {
        eventEndpointValid_ = true;
    }

    const uint64_t channelLimit = type == "Dummy" ? 65536 : 64;
    const bool channelValid = parseWholeNumber(values.channel, channelLimit, number) && number > 0;
    form.markField(CameraField::channel, channelValid);

    // Free texts that a line break would split into further settings lines.
    const std::pair<CameraField, const std::string*> texts[] = {
        {CameraField::name, &values.name},
        {CameraField::address, &values.address},
        {CameraField::userName, &values.userName},
        {CameraField::password, &values.password},
        {CameraField::domeAddress, &values.domeAddress},
        {CameraField::location, &values.location},
        {CameraField::homePresetTimeout, &values.homePresetTimeout},
        {CameraField::streamProfile, &values.streamProfile},
        {CameraField::eventAddress, &values.eventHost},
        {CameraField::eventUrl, &values.eventUrl},
    };
    bool textsPlain = true;
    for (const auto& [field, text] : texts) {
        if (!validationIsPlain(*text)) {
            form.markField(field, false);
            textsPlain = false;
        } else if (field != CameraField::address && field != CameraField::eventAddress) {
            form.markField(field, true);
        }
    }

    if (addressValid_ && eventEndpointValid_ && portValid && rtspPortValid && streamPortValid && storageValid &&
        channelValid && textsPlain && form.isEdited()) {
        setModified(true);
    } else {
        clearModified();
    }
}

void SetupDevicesCamerasCtrl::validateEventEndpoint(bool portInRange)
{
    ICameraDetailView& form = *views_.detail;
    const CameraDetailValues values = form.values();
    const std::string& host = values.eventHost;
    if (host.empty() && values.eventPort.empty()) {
        form.markField(CameraField::eventPort, true);
        form.markField(CameraField::eventAddress, true);
        eventEndpointValid_ = true;
        return;
    }
    if (!host.empty() && portInRange && isEventPortUnique()) {
        const TDeviceSettings* current = cameras_->current();
        if (current == nullptr || host == current->EventHost->getText()) {
            return;
        }
        eventEndpointValid_ = isCanonicalAddress(host);
        form.markField(CameraField::eventAddress, eventEndpointValid_);
        return;
    }
    eventEndpointValid_ = false;
}

bool SetupDevicesCamerasCtrl::isEventPortUnique() const
{
    const TDeviceSettings* current = cameras_->current();
    if (current == nullptr) {
        return true;
    }
    const std::string port = views_.detail->values().eventPort;
    for (int32_t i = 0; i < cameras_->count(); ++i) {
        const TDeviceSettings* other = cameras_->get(i);
        if (other != current && other->EventPort->getText() == port) {
            return false;
        }
    }
    return true;
}
