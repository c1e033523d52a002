/*
 * Merges one record of source pointers into another, passing each pair of members through one
 * helper.
 */
#include "client/macros/parameters/macro_editor_sources.h"

namespace {

// Raw and shared pointers both test false when null, so a member unset in theirs leaves mine
// untouched: a merge can replace a source but not clear one.
template <typename Member>
void sourcesTake(Member& mine, const Member& theirs)
{
    if (theirs) {
        mine = theirs;
    }
}

}  // namespace

void MacroEditorSources::merge(const MacroEditorSources& other)
{
    sourcesTake(multiLayouts, other.multiLayouts);
    sourcesTake(layouts, other.layouts);
    sourcesTake(addedLayouts, other.addedLayouts);
    sourcesTake(monitors, other.monitors);
    sourcesTake(osdStyles, other.osdStyles);
    sourcesTake(osmStyles, other.osmStyles);
    sourcesTake(sounds, other.sounds);
    sourcesTake(servers, other.servers);
    sourcesTake(deviceNames, other.deviceNames);
    sourcesTake(ioDeviceNames, other.ioDeviceNames);
    sourcesTake(cameraSequences, other.cameraSequences);
    sourcesTake(profiles, other.profiles);
    sourcesTake(macros, other.macros);
    sourcesTake(macroRecords, other.macroRecords);
}
