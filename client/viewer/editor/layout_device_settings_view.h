// The source frame of the layout manager's video kinds (video, playback, the two audio kinds, dewarping):
// the location list, the device list of the chosen location, the OSD style and the on-screen message, whose
// lists the manager refills from their models. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/editor/layout_panel_settings_view.h"
#include "common/base/models/generic_model.h"

class OSMModel;
namespace vms_common::kova_core_client::osd {
struct Style;
}

class LayoutDeviceSettingsView : public LayoutPanelSettingsView, public TfoLayoutDeviceSettings {
public:
    explicit LayoutDeviceSettingsView(Ui_foLayoutManager& form);

    QWidget& frame() const override;
    bool servesKind(int code) const override;
    // The locations and devices of the list again, the first of each chosen, the device row emptied.
    void clear() override;

    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override;
    // "All locations" chosen again, then the row of that device in the list (the device row stays where no
    // device matches).
    void setDevice(uint64_t serverId, int deviceId) override;
    uint64_t getServerId() const override;
    int getDeviceId() const override;
    // An id no row has keeps the current row.
    void setOsdStyle(int id) override;
    int getOsdStyle() const override;
    // An id no row has leaves no current row.
    void setOsm(const std::string& id) override;
    std::string getOsm() const override;

    void setOsdControlsVisible(bool visible);
    // The styles' rows, and the model's current one chosen; nothing is reported.
    void showOsdStyles(const ryx::mvc::Model<vms_common::kova_core_client::osd::Style>& styles);
    // A "-" row for none, then the messages' rows, and the model's current one chosen; nothing is reported.
    void showOsms(const ryx::mvc::Model<OSMModel>& osms);

private:
    void fillLocations();
    void fillDevices();
    void locationActivated();

    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
};
