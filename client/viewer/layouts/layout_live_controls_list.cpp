#include "client/viewer/layouts/layout_live_controls_list.h"

#include "client/viewer/controls/live_controls_form.h"
#include "common/base/strings/string_list.h"

namespace {

template <typename Operation>
void eachLiveStrip(TFormLiveControlsList& strips, Operation operation)
{
    for (TfoLiveControls* strip : strips) {
        if (strip != nullptr) {
            operation(*strip);
        }
    }
}

}  // namespace

TFormLiveControlsList::TFormLiveControlsList(bool ownsObjects) : kova::TypedList<TfoLiveControls*>(ownsObjects)
{
}

TFormLiveControlsList::~TFormLiveControlsList() = default;

void TFormLiveControlsList::setPresetNames(const kova::StringList& names)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setPresets(names); });
}

void TFormLiveControlsList::set3DPtzChecked(bool checked)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.set3DPtzChecked(checked); });
}

void TFormLiveControlsList::setCurrentPreset(int index)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.selectPresetIndex(index); });
}

void TFormLiveControlsList::setPresetMemoryAllowed(bool allowed)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setAdministrator(allowed); });
}

void TFormLiveControlsList::setPtzControlEnabled(bool enabled)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setPtzEnabled(enabled); });
}

void TFormLiveControlsList::setStorePresetEnabled(bool enabled)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setStorePresetEnabled(enabled); });
}

void TFormLiveControlsList::setTourEditEnabled(bool enabled)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setEditTourEnabled(enabled); });
}

void TFormLiveControlsList::setTraceRecordEnabled(bool enabled)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setTraceRecordEnabled(enabled); });
}

void TFormLiveControlsList::setPtzWidgetsEnabled(bool enabled)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setDomeControlsEnabled(enabled); });
}

void TFormLiveControlsList::setNoDomeHint(bool shown)
{
    eachLiveStrip(*this, [&](TfoLiveControls& strip) { strip.setNoDomeHint(shown); });
}
