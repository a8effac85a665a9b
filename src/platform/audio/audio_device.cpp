/*
 * Decides which kind of device the game gets and looks after the listener volume. Open and
 * OpenCapture try OpenAL first where it is wanted, and hand back the silent device with a logged
 * reason when it cannot be had. The volume is stored in the base class before the device is told
 * to apply it.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/audio/openal_device.h"
#include "platform/audio/silent_device.h"
#include "platform/log/log.h"

namespace apo::audio {

std::unique_ptr<AudioDevice> AudioDevice::Silent() {
    return detail::MakeSilentDevice();
}

std::unique_ptr<AudioDevice> AudioDevice::OpenCapture(const std::string& wavPath) {
    std::string reason;
    if (auto device = detail::MakeOpenAlCaptureDevice(wavPath, reason)) {
        log::Info("Sound is recorded to ", wavPath);
        return device;
    }
    log::Warning("Sound cannot be recorded: ", reason);
    return Silent();
}

std::unique_ptr<AudioDevice> AudioDevice::Open(const Options& options) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    const char* why = nullptr;
    // An explicit Silent wins over everything. The headless and ALSOFT_DRIVERS tests hold for Auto
    // alone, so Backend::OpenAl tries a real device even in a headless run.
    if (options.backend == Backend::Silent) {
        why = "silent sound asked for";
    } else if (options.backend == Backend::Auto && options.headless) {
        why = "headless run";
    } else if (options.backend == Backend::Auto && drivers && std::string_view(drivers) == "null") {
        why = "ALSOFT_DRIVERS=null";
    }
    if (!why) {
        std::string reason;
        if (auto device = detail::MakeOpenAlDevice(reason)) {
            log::Info("Sound plays on ", device->Name());
            return device;
        }
        log::Warning("Sound is off: ", reason);
        return Silent();
    }
    log::Info("Sound is silent: ", why);
    return Silent();
}

void AudioDevice::SetListenerVolume(float volume) {
    // clamp would let a NaN through, because its comparisons are all false.
    if (std::isnan(volume)) {
        log::Warning("Listener volume that is not a number ignored");
        return;
    }
    listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyListenerVolume();
}

}  // namespace apo::audio
