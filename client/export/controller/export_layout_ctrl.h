// IExportLayoutCtrl: what the export needs of the layout controller.
#pragma once

#include <string>

class OSMModel;
namespace ryx::mvc {
template <typename T>
class Model;
}

class IExportLayoutCtrl {
public:
    virtual ~IExportLayoutCtrl() = default;
    // The on-screen-message styles the dialog offers.
    virtual const ryx::mvc::Model<OSMModel>& onScreenMessageStyles() const = 0;
    // The description of the style with that id as the export's "osm.xml" holds it; empty when none.
    virtual std::string onScreenMessageText(const std::string& osmId) const = 0;
    // Set while an export dialog is shown.
    virtual void setExportDialogOpen(bool open) = 0;
    // The selected panel's view of its fisheye picture; false (the last view stays) when the selected
    // panel shows none.
    virtual bool selectedPanelView(float& pan, float& tilt, float& zoom) const
    {
        (void)pan;
        (void)tilt;
        (void)zoom;
        return false;
    }
};
