// The live PTZ strips shown at one time (one per live controls panel or window), so that the live-controls
// controller applies a device's presets and the operator's rights to all of them in one call. Each operation
// visits the strips in list order.
//
//   TFormLiveControlsList strips(false);        // the panels own their strips
//   strips.Add(panel->liveControlsForm());
//   strips.setPtzWidgetsEnabled(true);
//   strips.setPresetNames(device.presets);
//   strips.setPtzControlEnabled(rights.ptzControl);
//
// UI thread only.
#pragma once

#include "common/base/lists/typed_list.h"

class TfoLiveControls;

namespace kova {
class StringList;
}

class TFormLiveControlsList : public kova::TypedList<TfoLiveControls*> {
public:
    // An owning list deletes its strips when it is destroyed.
    explicit TFormLiveControlsList(bool ownsObjects);
    ~TFormLiveControlsList() override;

    // The preset box of every strip holds exactly these names, in order.
    void setPresetNames(const kova::StringList& names);
    void set3DPtzChecked(bool checked);
    // Only an index of an existing entry, and only on a strip whose preset box can be seen.
    void setCurrentPreset(int index);
    // Whether the operator may store presets ("btPresetMemory").
    void setPresetMemoryAllowed(bool allowed);
    // The pan/tilt pad with the dome's buttons.
    void setPtzControlEnabled(bool enabled);
    void setStorePresetEnabled(bool enabled);
    void setTourEditEnabled(bool enabled);
    void setTraceRecordEnabled(bool enabled);
    // The dome's buttons without the pan/tilt pad, for a device that has or lacks a dome.
    void setPtzWidgetsEnabled(bool enabled);
    // Whether the strips say that a dome's picture must be chosen to steer it.
    void setNoDomeHint(bool shown);
};
