// An audio output that takes every block and plays nothing, for chains whose sound no test listens to.
#pragma once

#include <cstdint>

#include "common/client_audio/audio_outputs.h"
#include "common/system/datetime/date_time.h"

namespace vexor::fakes {

class SilentAudioOutput : public vms_common::kova_core_client::IAudioOutput {
public:
    void write(const kova::TDateTime&, const int16_t*, int32_t) override {}
    void play() override {}
    void stop() override {}
    kova::TDateTime getPlaybackTime() override { return kova::TDateTime(0.0); }
    bool isEmpty() override { return true; }
};

}  // namespace vexor::fakes
