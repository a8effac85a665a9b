#pragma once
// The device used without sound output (internal to the audio library).

#include <memory>

#include "platform/audio/audio_device.h"

namespace apo::audio::detail {

std::unique_ptr<AudioDevice> MakeSilentDevice();

}  // namespace apo::audio::detail
