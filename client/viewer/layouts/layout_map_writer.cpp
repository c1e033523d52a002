#include "client/viewer/layouts/layout_map_writer.h"

#include "client/maps/ini/layout_config_set.h"

namespace {

class MapsLibraryMapWriter : public LayoutConfigSet {
public:
    void writePanelMaps(const std::shared_ptr<kova::TIniFile>& ini, const std::string& section, int index,
                        const std::string& panelUid) override
    {
        maps_.writePanelMaps(ini, section, index, panelUid);
    }

private:
    vms_common::config::LayoutConfigSet maps_;
};

}  // namespace

std::shared_ptr<LayoutConfigSet> makeLayoutMapWriter()
{
    return std::make_shared<MapsLibraryMapWriter>();
}
