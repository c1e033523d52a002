#include "client/viewer/panels/panel_state_cache.h"

PanelStateCache& PanelStateCache::instance()
{
    static PanelStateCache cache;
    return cache;
}

void PanelStateCache::clear()
{
    eventLists.clear();
    mapPanels.clear();
    videoPanels.clear();
    timelines.clear();
    buttons.clear();
}
