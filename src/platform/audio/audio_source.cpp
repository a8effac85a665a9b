/*
 * Checks and stores the settings that source implementations share. The setters for clip, volume,
 * pitch and loop write the protected field first and then call its Apply hook, so the hook finds
 * the new value in place. A position is passed straight to the hook and not kept here.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace apo::audio {

void AudioSource::SetClip(ClipPtr clip) {
    // Must come first, so that the old clip is stopped and rewound before it is replaced.
    Stop();
    clip_ = std::move(clip);
    ApplyClip();
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) {
        log::Warning("Sound volume that is not a number ignored");
        return;
    }
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume();
}

void AudioSource::SetPitch(float pitch) {
    if (std::isnan(pitch)) {
        log::Warning("Sound pitch that is not a number ignored");
        return;
    }
    pitch_ = std::clamp(pitch, kMinPitch, kMaxPitch);
    ApplyPitch();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    ApplyLoop();
}

void AudioSource::SetPosition(float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        log::Warning("Sound position that is not finite ignored");
        return;
    }
    ApplyPosition(true, x, y, z);
}

}  // namespace apo::audio
