#include "client/viewer/controllers/remote_layout_state.h"

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"

#include <charconv>
#include <system_error>

namespace {

// "1", "-1" and "true" (any case, trimmed) are true, as every flag this client reads; "0", "false" and an
// empty text false; any other text counts as set.
bool remoteFlag(const std::string& text)
{
    const std::string value = kova::trim(text);
    return !value.empty() && value != "0" && !kova::sameText(value, "false");
}

// The leading decimal digits (after blanks); 0 when there are none or they do not fit.
uint64_t remoteServerId(const std::string& text)
{
    const std::string value = kova::trim(text);
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    (void)end;
    return error == std::errc() ? id : 0;
}

}  // namespace

RemoteLayoutState readRemoteLayoutState(const kova::TIniFile& ini)
{
    RemoteLayoutState state;
    state.fullScreenVisible = remoteFlag(ini.readString("LayoutState", "fullscreen.visible", ""));
    state.serverId = remoteServerId(ini.readString("fullscreen.properties", "ServerId", ""));
    state.deviceId = ini.readInteger("fullscreen.properties", "DeviceId", 0);
    state.displayType = ini.readInteger("fullscreen.properties", "DisplayType", 0);
    state.osdStyleId = ini.readInteger("fullscreen.properties", "OsdStyleId", 0);
    state.osmId = ini.readString("fullscreen.properties", "OSMId", "");
    return state;
}
