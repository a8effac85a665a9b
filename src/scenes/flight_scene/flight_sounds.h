#pragma once
// What a flight sounds like: each engine's roar follows its throttle and whether it burns, RCS
// thrusters hiss while they fire, separators bang, parachutes snap open and breaking parts
// crash. Sounds sit where their part is and are heard from the camera; they stop with their
// part, and all of them pause while the map is open. Positions are scene metres.
//
// FlightMixer is the per-frame work on a fleet, without a scene (benchmarks and tests use it);
// FlightSounds is the flight scene's component that runs it after the camera has moved.

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace apo::audio {
class AudioDevice;
class AudioSource;
class ClipLibrary;
}  // namespace apo::audio
namespace apo::parts {
class Fleet;
}

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

using engine::Vec2;
using engine::Vec3;

// Music in flight: a main vessel above the loaded planet's atmosphere or away from the launch
// body.
bool FlightMusicWanted(const Controller& controller);

class FlightMixer {
  public:
    static constexpr float kRcsVolume = 0.5f;
    static constexpr float kSeparationVolume = 0.9f;
    static constexpr float kParachuteVolume = 0.8f;
    static constexpr std::size_t kMaxOneShots = 16;

    FlightMixer(audio::AudioDevice& device, audio::ClipLibrary& clips);
    ~FlightMixer();

    // Once per frame. listener: the camera's point (x, y) and distance from the scene plane.
    void Update(const parts::Fleet& fleet, bool mapView, Vec3 listener);
    // A part broke up at this point; scale grows with its mass.
    void Crash(Vec2 worldPoint, float scale);

    // What plays now (tests and benchmarks).
    std::size_t LoopCount() const { return loops_.size(); }
    std::size_t PlayingCount() const;
    // One-shot sounds (separation, parachute, crash) playing now.
    std::size_t OneShotsPlaying() const;
    // Whether this module (an engine or RCS block) has a playing voice; only compared.
    bool Voiced(const void* module) const;

  private:
    struct Loop {
        std::unique_ptr<audio::AudioSource> source;
        long long seenFrame = 0;
    };
    // True when the voice started in this call.
    bool SetLoop(const void* key, const audio::ClipPtr& clip, bool playing, float volume,
                 Vec2 position);
    void OneShot(const audio::ClipPtr& clip, float volume, Vec2 position);
    void Pause(bool paused);

    audio::AudioDevice& device_;
    audio::ClipPtr engineClip_, rcsClip_, separationClip_, parachuteClip_, crashClip_;
    std::unordered_map<const void*, Loop> loops_;
    // Last state of the separators (separated) and parachutes (opened), to hear the change.
    std::unordered_map<const void*, bool> fired_;
    std::vector<std::unique_ptr<audio::AudioSource>> oneShots_;
    struct PendingCrash {
        Vec2 point;
        float scale;
    };
    std::vector<PendingCrash> crashes_;
    bool paused_ = false;
    long long frame_ = 0;
};

class FlightSounds : public engine::Behaviour {
  public:
    explicit FlightSounds(Controller* controller) : controller_(controller) {}
    void LateUpdate() override;
    void OnDestroy() override;
    FlightMixer* Mixer() const { return mixer_.get(); }

  private:
    Controller* controller_;
    std::unique_ptr<FlightMixer> mixer_;
    parts::Fleet* hooked_ = nullptr;
    std::function<void(Vec2, float)> earlier_;
};

}  // namespace apo::game::flight
