// The text a drag brings onto a video panel (any program may start a drag): any bytes split into fields
// without a crash, and the enter and drop answers follow from the fields alone.
#include "client/viewer/panels/viewer_panel_video.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const PanelDropText drop(text);
    if (drop.acceptsDrop() != (drop.fields.size() > 2)) {
        std::abort();
    }
    if (drop.acceptsEnter() && !(drop.isDevice() || drop.isDeviceGroup())) {
        std::abort();
    }
    if (!text.isEmpty() && drop.fields.join(QLatin1Char(';')) != text) {
        std::abort();
    }
    return 0;
}
