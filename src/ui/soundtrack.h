#pragma once
// The background music: a random enabled piece, then `delay` seconds of silence, then another
// piece (not the same one when there is a choice). While music is wanted the volume rises to the
// piece's volume over 10 s; when it stops being wanted it falls over 10 s and the music stops.
// The whole player is switched off by the music setting. Volumes 0..1, times in seconds of
// scene time. One per scene, reachable as Soundtrack::main while the scene runs.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/engine/behaviour.h"

namespace apo::game {

class Soundtrack : public engine::Behaviour {
  public:
    struct SoundtrackPiece {
        std::string soundtracks;  // clip name in the clip library
        float pitch = 1;
        float volume = 0.25f;
        bool enabled = true;
    };
    static constexpr float kFadeRate = 0.1f;  // of the piece's volume per second: 10 s fades
    static inline Soundtrack* main = nullptr;

    // Scene data.
    std::vector<SoundtrackPiece> soundtracks = DefaultPieces();
    float delay = 20;
    bool playingSoundtrack = true;
    // When set, decides each frame whether music is wanted (the flight scene's rule);
    // otherwise playingSoundtrack keeps its scene value.
    std::function<bool()> wanted;

    // Runtime.
    int index = -1;

    static std::vector<SoundtrackPiece> DefaultPieces();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Plays a random enabled piece and schedules the next pick; with no enabled piece nothing
    // plays and nothing is scheduled.
    void SelectRandomSoundtrack();
    // The player runs exactly when the music setting is not off; read and applied at once.
    void SetEnableMusic();
    void SetActive(bool active);
    bool Active() const { return active_; }

    // The index SelectRandomSoundtrack would choose from `draw` (a uniform number in [0, 1)),
    // or -1 when no piece is enabled.
    static int PickPiece(const std::vector<SoundtrackPiece>& pieces, int current, double draw);

    float Volume() const { return volume_; }
    bool IsPlaying() const;
    bool PickScheduled() const { return IsInvoking(); }
    void StartRandomAt(unsigned start) { random_ = std::mt19937(start); }

  private:
    audio::AudioSource* Source();
    void ApplyVolume();

    std::unique_ptr<audio::AudioSource> source_;
    std::mt19937 random_{std::random_device{}()};
    float volume_ = 0;
    bool active_ = true;
};

}  // namespace apo::game
