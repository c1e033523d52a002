// The state of another client's monitor as its command API sends it (an ini text): any bytes read into a
// state without a crash, the same text always gives the same state, and a full screen is only set by a
// "fullscreen.visible" that is neither empty, "0" nor "false".
#include "client/viewer/controllers/layout_controller.h"
#include "fuzz/fuzz_check.h"

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    const RemoteLayoutState first = readRemoteLayoutState(ini);
    const RemoteLayoutState second = readRemoteLayoutState(ini);
    fuzzCheck(first.fullScreenVisible == second.fullScreenVisible && first.serverId == second.serverId &&
              first.deviceId == second.deviceId && first.displayType == second.displayType &&
              first.osdStyleId == second.osdStyleId && first.osmId == second.osmId);
    const std::string visible = kova::trim(ini.readString("LayoutState", "fullscreen.visible", ""));
    if (first.fullScreenVisible) {
        fuzzCheck(!visible.empty() && visible != "0" && !kova::sameText(visible, "false"));
    }
    return 0;
}
