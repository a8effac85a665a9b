/*
 * Plays the interface click through one source that is created at the first press and then reused,
 * and applies the stored sound setting to the device's listener when the behaviour starts.
 */
#include "ui/interface_sound.h"

#include <cmath>

#include "game/settings.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/services.h"

namespace apo::game {

void InterfaceSound::Awake() {
    main = this;
}

void InterfaceSound::Start() {
    SetEnableSound();
}

// Clears main only if it still points here, so another instance that has registered since stays
// reachable.
void InterfaceSound::OnDestroy() {
    click_.reset();
    if (main == this) main = nullptr;
}

audio::AudioDevice* InterfaceSound::Device() const {
    return GetServices().Get<audio::AudioDevice>();
}

audio::ClipLibrary* InterfaceSound::Clips() const {
    return GetServices().Get<audio::ClipLibrary>();
}

// If the device or the clips are missing, click_ stays empty and the next press tries again. A
// volume that is not finite plays nothing.
void InterfaceSound::PlayClickSound(float volume) {
    if (!std::isfinite(volume)) return;
    if (!click_) {
        audio::AudioDevice* device = Device();
        audio::ClipLibrary* clips = Clips();
        if (!device || !clips) return;
        click_ = device->CreateSource();
        click_->SetClip(clips->Get("click"));
    }
    click_->SetVolume(volume);
    click_->Play();
}

void InterfaceSound::ApplySoundSetting(audio::AudioDevice& device) {
    device.SetListenerVolume(saving::LoadSetting(saving::SettingKey::disableSound) ? 0.0f : 1.0f);
}

void InterfaceSound::SetEnableSound() {
    if (audio::AudioDevice* device = Device()) ApplySoundSetting(*device);
}

}  // namespace apo::game
