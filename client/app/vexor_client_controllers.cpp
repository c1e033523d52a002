/*
 * Merges one controller record into another slot by slot, so records can arrive in parts and the
 * last one set wins.
 */
#include "client/app/vexor_client_controllers.h"

namespace {

template <typename Slot>
void controllersMergeSlot(Slot& slot, const Slot& other)
{
    // An empty slot never clears a filled one. The test serves raw pointers and the shared
    // profiles alike.
    if (other) {
        slot = other;
    }
}

}  // namespace

void VexorClientControllers::merge(const VexorClientControllers& other)
{
    controllersMergeSlot(multiLayouts, other.multiLayouts);
    controllersMergeSlot(layouts, other.layouts);
    controllersMergeSlot(foreignLayouts, other.foreignLayouts);
    controllersMergeSlot(monitors, other.monitors);
    controllersMergeSlot(deviceSequences, other.deviceSequences);
    controllersMergeSlot(onScreenMessages, other.onScreenMessages);
    controllersMergeSlot(serverList, other.serverList);
    controllersMergeSlot(deviceNames, other.deviceNames);
    controllersMergeSlot(ioDeviceNames, other.ioDeviceNames);
    controllersMergeSlot(osdStyles, other.osdStyles);
    controllersMergeSlot(profiles, other.profiles);
}
