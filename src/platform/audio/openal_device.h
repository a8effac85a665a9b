#pragma once
// The device that plays through OpenAL (internal to the audio library).

#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

namespace apo::audio::detail {

// Nullptr with `reason` set when no device or context could be opened.
std::unique_ptr<AudioDevice> MakeOpenAlDevice(std::string& reason);

}  // namespace apo::audio::detail
