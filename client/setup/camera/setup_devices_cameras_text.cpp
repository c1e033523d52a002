// The camera's settings text, its save and the settings sent at once.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"

#include "client/setup/camera/camera_form_tables.h"

#include "common/base/strings/delimited_fields.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/logger/logger.h"

#include <charconv>
#include <system_error>
#include <utility>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TDeviceStreamInfo;

namespace {

// Number texts never depend on the locale: the server reads them with a dot.
std::string settingsTextFloat(float value)
{
    char buffer[64];
    // Six significant digits without trailing zeros: 0.1f gives "0.1", where converting the float
    // to double and printing it in full would show its rounding error. Large values change to an
    // exponent, so 1234567 becomes "1.23457e+06". The result fits the buffer easily, hence no
    // error test.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    // to_chars writes no terminating NUL, so the string is built from the end pointer.
    return std::string(buffer, result.ptr);
}

std::string settingsTextDouble(double value)
{
    char buffer[64];
    // Fifteen significant digits keep a coordinate with 8 decimals whole (-122.12345678 has
    // eleven) and still write 0.1 as "0.1"; seventeen would write 0.10000000000000001.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string settingsTextBool(bool value)
{
    return value ? "true" : "false";
}

// The settings in writing order; checked as a whole before the text is joined.
class SettingsTextLines {
public:
    // Name and value are copied, so callers may pass the c_str() of a temporary. Nothing is
    // checked until join.
    void text(const char* name, const std::string& value) { lines_.emplace_back(name, value); }
    void boolean(const char* name, bool value) { lines_.emplace_back(name, settingsTextBool(value)); }
    void integer(const char* name, long long value) { lines_.emplace_back(name, std::to_string(value)); }
    void real(const char* name, float value) { lines_.emplace_back(name, settingsTextFloat(value)); }
    void precise(const char* name, double value) { lines_.emplace_back(name, settingsTextDouble(value)); }

    // The joined text, or nothing (logged with the setting's name) when a value holds a line break or NUL.
    std::optional<std::string> join() const
    {
        std::string joined;
        for (const auto& [name, value] : lines_) {
            // The line break ends a setting, so a value holding one would be read as the start of
            // another line. One refused value drops the whole text, never just its own line.
            if (!kova::isPlainField(value, '\n')) {
                vms_common::logger::Logger::instance().errorf(
                    "Camera settings: the value of \"%s\" holds a line break or NUL; nothing is sent", name.c_str());
                return std::nullopt;
            }
            // A port of 80 under the name "Port" becomes "name=Port;value=80" and a line break;
            // the last line ends with one too.
            joined += "name=" + name + ";value=" + value + "\n";
        }
        return joined;
    }

private:
    // A vector and not a map: the order of the calls is the order of the text, and a name added
    // twice is written twice.
    std::vector<std::pair<std::string, std::string>> lines_;
};

// The values of the tabs' field rows as their settings' lines. The text keeps the order the server has
// always been sent: each row is written where the save names its parameter, and the rows the save does not
// name (a field added to a tab) after the lines it names.
class TabFieldLines {
public:
    explicit TabFieldLines(const CameraDetailValues& values)
    {
        // Every row is formatted here, before any line is written, so later calls only pick
        // finished texts. The order of tables and types matters for writeRest alone.
        for (const CameraFieldTable* table : kCameraFormTables) {
            add(values, table->switches, settingsTextBool);
            // std::to_string is overloaded and cannot be passed as a template argument by its
            // name, so a lambda picks the int version.
            add(values, table->wholeNumbers, [](int value) { return std::to_string(value); });
            add(values, table->floats, settingsTextFloat);
            add(values, table->reals, settingsTextDouble);
            add(values, table->texts, [](const std::string& value) { return value; });
        }
    }

    // The line of the row of the parameter.
    void write(SettingsTextLines& out, camera_form::Parameter parameter)
    {
        // A parameter without a row writes nothing and reports nothing. If two rows share a
        // parameter, one call writes the first, and the second is left for the next call or for
        // writeRest.
        for (Line& line : lines_) {
            if (line.parameter == parameter && !line.written) {
                out.text(camera_form::keyOf(parameter).c_str(), line.value);
                line.written = true;
                return;
            }
        }
    }
    // The lines of the rows not yet written, in the tables' order.
    void writeRest(SettingsTextLines& out)
    {
        // Must run after the last write call: it marks the rows it writes, so a later write for
        // one of them would add nothing and the setting would lose its place in the order.
        for (Line& line : lines_) {
            if (!line.written) {
                out.text(camera_form::keyOf(line.parameter).c_str(), line.value);
                line.written = true;
            }
        }
    }

private:
    struct Line {
        camera_form::Parameter parameter;
        std::string value;
        // Keeps a row from being written both at its named place and again by writeRest.
        bool written = false;
    };

    template <typename Value, typename Format>
    void add(const CameraDetailValues& values, const CameraFieldRows<Value>& rows, Format format)
    {
        // valueIn reads the row's value out of the detail values, so a field added to a table
        // reaches the text without a change here.
        for (const CameraFormField<Value>& row : rows) {
            lines_.push_back(Line{row.parameter, format(row.valueIn(values))});
        }
    }

    std::vector<Line> lines_;
};

// The parameter of a member of the camera record, as the rows name it.
template <auto Member>
constexpr camera_form::Parameter kAt = &camera_form::parameter<Member>;

using S = TDeviceSettings;

}  // namespace

// Builds the text of all settings, not just the changed ones, from what the views show now; the
// camera record itself is not read. Gives nothing when there is no detail view or when join
// refuses a value.
std::optional<std::string> SetupDevicesCamerasCtrl::buildSettingsText(const std::string& uid) const
{
    if (views_.detail == nullptr) {
        return std::nullopt;
    }
    // One snapshot serves the table rows and the lines written directly, so both describe the same
    // state of the form.
    const CameraDetailValues v = views_.detail->values();
    SettingsTextLines out;
    TabFieldLines fields(v);
    fields.write(out, kAt<&S::CameraName>);
    // Lines added through out directly bypass the written marks. A parameter written this way must
    // not also have a row in the tables, or writeRest would add it a second time at the end.
    out.text(camera_form::key<&S::CameraType>().c_str(), v.deviceType);
    out.text(camera_form::key<&S::DeviceBrand>().c_str(), v.brand);
    out.text(camera_form::key<&S::DeviceModel>().c_str(), v.model);
    fields.write(out, kAt<&S::CameraAddress>);
    fields.write(out, kAt<&S::CameraAdminName>);
    fields.write(out, kAt<&S::CameraAdminPassword>);
    fields.write(out, kAt<&S::CameraUseHttps>);
    fields.write(out, kAt<&S::CameraPort>);
    fields.write(out, kAt<&S::StoreMaxDiskUse>);
    fields.write(out, kAt<&S::CameraAngle>);
    fields.write(out, kAt<&S::MatrixType>);
    fields.write(out, kAt<&S::PresetType>);
    fields.write(out, kAt<&S::TimeoutAction>);
    fields.write(out, kAt<&S::MatrixAddress>);
    fields.write(out, kAt<&S::LocationName>);
    fields.write(out, kAt<&S::HomePresetTimeout>);
    out.integer(camera_form::key<&S::HomePreset>().c_str(), v.homePreset);
    fields.write(out, kAt<&S::ReverseControls>);
    fields.write(out, kAt<&S::BaudRate>);
    fields.write(out, kAt<&S::CameraStream>);
    fields.write(out, kAt<&S::ContinuousPTZPolling>);
    fields.write(out, kAt<&S::PTZPollingInterval>);
    fields.write(out, kAt<&S::VideoSmoothing>);
    fields.write(out, kAt<&S::VideoDisplayBufferTime>);
    fields.write(out, kAt<&S::CameraFieldMode>);
    fields.write(out, kAt<&S::CameraDeinterlace>);
    fields.write(out, kAt<&S::CameraRtpTimestamps>);
    out.boolean(camera_form::key<&S::CameraDualStreaming>().c_str(), v.dualStreaming);
    fields.write(out, kAt<&S::CameraStreamPort>);
    fields.write(out, kAt<&S::CameraRtspPort>);
    fields.write(out, kAt<&S::CameraStreamProfile>);
    fields.write(out, kAt<&S::Codec>);
    fields.write(out, kAt<&S::AudioEnabled>);
    fields.write(out, kAt<&S::RTSPOverTCPEnabled>);
    fields.write(out, kAt<&S::RTSPOverHTTPSEnabled>);
    fields.write(out, kAt<&S::fastConnect>);
    fields.write(out, kAt<&S::OnDemandStreaming>);
    out.integer(camera_form::key<&S::PTZDeviceId>().c_str(), v.ptzDeviceId);
    fields.write(out, kAt<&S::DewarpingEnabled>);
    out.integer(camera_form::key<&S::DewarpingRadiusCompensation>().c_str(), v.dewarpRadiusCompensation);
    fields.write(out, kAt<&S::DewarpingAlgorithm>);
    fields.write(out, kAt<&S::DewarpingLensType>);
    out.text(camera_form::key<&S::DewarpingLocation>().c_str(), v.dewarpLocation);
    out.integer(camera_form::key<&S::DewarpingCenterOffsetX>().c_str(), v.dewarpCenterOffsetX);
    out.integer(camera_form::key<&S::DewarpingCenterOffsetY>().c_str(), v.dewarpCenterOffsetY);
    out.integer(camera_form::key<&S::DewarpingWidth>().c_str(), v.dewarpWidth);
    out.integer(camera_form::key<&S::DewarpingHeight>().c_str(), v.dewarpHeight);
    out.real(camera_form::key<&S::DistortionCoefficient>().c_str(), v.distortionCoefficient());
    out.real(camera_form::key<&S::PerspectiveCorrectionZoom>().c_str(), v.perspectiveZoom());
    fields.write(out, kAt<&S::PerspectiveCorrectionEnabled>);
    fields.write(out, kAt<&S::PerspectiveCorrectionFrameWidth>);
    fields.write(out, kAt<&S::PerspectiveCorrectionFrameHeight>);
    // Kept in a variable because it also decides further down whether the last selected analytics
    // is named. A missing view counts as inactive.
    const bool vcaActive = views_.vca != nullptr && views_.vca->isVcaActive();
    out.boolean(camera_form::key<&S::VcaActive>().c_str(), vcaActive);
    out.boolean(camera_form::key<&S::DorskActive>().c_str(), views_.dorsk != nullptr && views_.dorsk->isDorskActive());
    fields.write(out, kAt<&S::CameraVCAEnabled>);
    // The names alternate X and Y per corner and must match the order of perspectiveCorners: index
    // 0 is X1, index 5 is Y3. The loop runs to the size of the values, so they may not outnumber
    // these eight names.
    const std::string* const corners[] = {
        &camera_form::key<&S::PerspectiveCorrectionX1>(), &camera_form::key<&S::PerspectiveCorrectionY1>(),
        &camera_form::key<&S::PerspectiveCorrectionX2>(), &camera_form::key<&S::PerspectiveCorrectionY2>(),
        &camera_form::key<&S::PerspectiveCorrectionX3>(), &camera_form::key<&S::PerspectiveCorrectionY3>(),
        &camera_form::key<&S::PerspectiveCorrectionX4>(), &camera_form::key<&S::PerspectiveCorrectionY4>()};
    for (size_t i = 0; i < v.perspectiveCorners.size(); ++i) {
        out.precise(corners[i]->c_str(), v.perspectiveCorners[i]);
    }
    // Without preset names the setting is left out altogether, not sent as an empty value. The
    // names "Door" and "Gate" give "Door,Gate".
    if (!v.presetNames.empty()) {
        std::string presets;
        for (size_t i = 0; i < v.presetNames.size(); ++i) {
            presets += (i == 0 ? "" : ",") + v.presetNames[i];
        }
        out.text(camera_form::key<&S::DomePresetList>().c_str(), presets);
    }
    const std::vector<TDeviceStreamInfo> streams = views_.detail->streams();
    // Three streams at most are written, fewer if the view has fewer. Names count from 1 while the
    // index counts from 0, so index 1 gives "Stream2Bitrate" and the like.
    for (size_t i = 0; i < streams.size() && i < 3; ++i) {
        const TDeviceStreamInfo& s = streams[i];
        const std::string prefix = "Stream" + std::to_string(i + 1);
        const auto name = [&prefix](const char* field) { return prefix + field; };
        std::vector<std::pair<std::string, std::string>> lines = {
            {name("Record"), settingsTextBool(s.record)},
            {name("Enabled"), settingsTextBool(s.enabled)},
            {name("MulticastEnabled"), settingsTextBool(s.multicastEnabled)},
            {name("MulticastAddress"), s.multicastAddress},
            {name("Resolution"), s.resolution},
            {name("Bandwidth"), std::to_string(s.bandwidth)},
            {name("BandwidthMin"), std::to_string(s.bandwidthMin)},
            {name("BandwidthMax"), std::to_string(s.bandwidthMax)},
            {name("Framerate"), s.framerate},
            {name("GOV"), std::to_string(s.gov)},
            {name("Bitrate"), std::to_string(s.bitrate)},
            {name("MulticastPort"), std::to_string(s.multicastPort)},
            {name("MulticastType"), s.multicastType},
        };
        // The first stream's profile is "CameraStreamProfile"; it has no panel width.
        if (i > 0) {
            // For index 1 this adds "Stream2MaximumPanelWidth" and "Stream2StreamProfile", placed
            // before the path.
            lines.emplace_back(name("MaximumPanelWidth"), std::to_string(s.maximumPanelWidth));
            lines.emplace_back(name("StreamProfile"), s.streamProfile);
        }
        lines.emplace_back(name("Path"), s.path);
        for (const auto& [setting, value] : lines) {
            out.text(setting.c_str(), value);
        }
    }
    // Counts from 0, unlike the stream names: if the second stream is marked, 1 is sent although
    // its lines start with "Stream2". The first marked stream wins, and 0 is sent when none is
    // marked.
    int vcaStream = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].isVcaStream) {
            vcaStream = static_cast<int>(i);
            break;
        }
    }
    out.integer(camera_form::key<&S::VCAStreamIndex>().c_str(), vcaStream);
    // While analytics is inactive the line is missing, so the text says nothing about the last
    // selection.
    if (vcaActive) {
        out.text(camera_form::key<&S::LastSelectedVca>().c_str(), "pelmarvca");
    }
    fields.write(out, kAt<&S::EventHost>);
    fields.write(out, kAt<&S::EventPort>);
    fields.write(out, kAt<&S::EventUrl>);
    fields.write(out, kAt<&S::EventVideoOnly>);
    // The uid comes from the caller, as the form does not supply it.
    out.text(camera_form::key<&S::CameraUid>().c_str(), uid);
    // Without a map view the five lines are still written, with the values of a default location.
    const CameraGeoLocation geo = views_.geoLocation != nullptr ? views_.geoLocation->location() : CameraGeoLocation();
    out.boolean(camera_form::key<&S::GeoMapEnabled>().c_str(), geo.enabled);
    // Written with the longer precision: six digits would cut -122.12345678 down to -122.123.
    out.precise(camera_form::key<&S::Latitude>().c_str(), geo.latitude);
    out.precise(camera_form::key<&S::Longitude>().c_str(), geo.longitude);
    out.integer(camera_form::key<&S::Orientation>().c_str(), geo.orientation);
    out.text(camera_form::key<&S::Icon>().c_str(), geo.icon);
    // Has to stay behind the last named row and before join, which takes the lines as they are at
    // that moment.
    fields.writeRest(out);
    return out.join();
}

// Sends the current camera's settings as one enciphered text. The marks for pending changes are
// cleared only after sending succeeded, so after a false result the camera still counts as edited
// and can be saved again.
bool SetupDevicesCamerasCtrl::save()
{
    TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr) {
        return false;
    }
    const std::optional<std::string> text = buildSettingsText(camera->CameraUid->getText());
    if (!text) {
        return false;
    }
    const std::string enciphered = vms_common::kova_core::encipherForPeer(*text, "SetupDevicesCamerasCtrl::save");
    // An empty result is taken as a failed encipherment; the plain text is never sent in its
    // place.
    if (enciphered.empty()) {
        return false;
    }
    const int id = camera->id->getInteger();
    // The detail view needs no null test here, because buildSettingsText gives no text without
    // one.
    const std::string location = views_.detail->values().location;
    // Told only when both ids are set, since the listener gets the server and camera ids to go by.
    if (locationChanged && camera->serverId != 0 && id != 0) {
        locationChanged(camera->serverId, id, location, true);
    }
    if (!commands_.sendSettings(*camera, enciphered)) {
        return false;
    }
    // Analytics settings follow only once sendSettings has succeeded, so they are not stored for a
    // camera whose own settings did not go out.
    analytics_.store(*camera);
    views_.detail->setEdited(false);
    clearModified();
    // copyCamera switches this check on for a new copy. It goes off only after a successful save,
    // so a failed first attempt keeps the question for the next one.
    check_.setDuplicateAddressCheck(false);
    return true;
}

// Sends this single setting at once, with the value the form shows. The edited marks are left
// alone, so other pending changes still wait for save.
void SetupDevicesCamerasCtrl::presetTypeChanged()
{
    const TDeviceSettings* camera = cameras_->current();
    if (views_.detail != nullptr && camera != nullptr) {
        commands_.sendSetting(*camera, camera_form::key<&S::PresetType>().c_str(), views_.detail->values().presetType);
    }
}

// Works like presetTypeChanged: the form's value goes out immediately, and nothing happens without
// a current camera or a detail view.
void SetupDevicesCamerasCtrl::timeoutActionChanged()
{
    const TDeviceSettings* camera = cameras_->current();
    if (views_.detail != nullptr && camera != nullptr) {
        commands_.sendSetting(*camera, camera_form::key<&S::TimeoutAction>().c_str(),
                              views_.detail->values().timeoutAction);
    }
}
