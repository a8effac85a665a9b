#pragma once
// The sound of a scene's interface: the button click (volume 0..1 per press), and the sound
// setting applied to the listener (volume 0 while "sound off" is stored, else 1). The audio
// device and clip library come from the scene's services; without them it stays quiet.
// One per scene, reachable as InterfaceSound::main while the scene runs.

#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/engine/behaviour.h"

namespace apo::audio {
class AudioDevice;
class ClipLibrary;
}  // namespace apo::audio

namespace apo::game {

class InterfaceSound : public engine::Behaviour {
  public:
    static inline InterfaceSound* main = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PlayClickSound(float volume);
    // Reads the sound setting and sets the listener volume at once.
    void SetEnableSound();
    static void ApplySoundSetting(audio::AudioDevice& device);

    audio::AudioDevice* Device() const;
    audio::ClipLibrary* Clips() const;

  private:
    std::unique_ptr<audio::AudioSource> click_;
};

}  // namespace apo::game
