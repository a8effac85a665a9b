#pragma once
// The device that plays through OpenAL (internal to the audio library).

#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

namespace apo::audio::detail {

// Nullptr with `reason` set when no device or context could be opened.
std::unique_ptr<AudioDevice> MakeOpenAlDevice(std::string& reason);
// A loopback device that renders the mix on Update and writes it to a WAV file at the end.
std::unique_ptr<AudioDevice> MakeOpenAlCaptureDevice(const std::string& path, std::string& reason);

}  // namespace apo::audio::detail
