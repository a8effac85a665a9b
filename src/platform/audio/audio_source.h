#pragma once
// One playing voice: a clip with volume, pitch and looping. Volume is a gain from 0 to 1 and is
// multiplied by the listener volume; pitch 1 plays at the recorded speed (and 2 at double speed
// and an octave up). Play position is in seconds of the clip. Interface thread only.

#include <memory>

#include "platform/audio/audio_clip.h"

namespace apo::audio {

class AudioSource {
  public:
    virtual ~AudioSource() = default;

    // Stops the source and sets the clip to play next (nullptr for none).
    void SetClip(ClipPtr clip);
    const ClipPtr& Clip() const { return clip_; }

    // Clamped to [0, 1]; a value that is not a number is refused (logged) and changes nothing.
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    // Clamped to [kMinPitch, kMaxPitch]; not-a-number is refused (logged).
    void SetPitch(float pitch);
    float Pitch() const { return pitch_; }
    void SetLoop(bool loop);
    bool Loop() const { return loop_; }
    // Places the sound in the world (metres, the listener's frame); until called the source
    // plays at the listener.
    void SetPosition(float x, float y, float z);

    // Starts from the current position (the start, after Stop or a new clip); restarts when it
    // is already playing. Without a clip it does nothing.
    virtual void Play() = 0;
    // Stops and rewinds to the start.
    virtual void Stop() = 0;
    // Stops where it is; the next Play goes on from there.
    virtual void Pause() = 0;
    virtual bool IsPlaying() const = 0;
    // Position within the clip, seconds; SetTime clamps to the clip.
    virtual double Time() const = 0;
    virtual void SetTime(double seconds) = 0;

    static constexpr float kMinPitch = 0.05f;
    static constexpr float kMaxPitch = 4.0f;

  protected:
    virtual void ApplyClip() = 0;
    virtual void ApplyVolume() = 0;
    virtual void ApplyPitch() = 0;
    virtual void ApplyLoop() = 0;
    virtual void ApplyPosition(bool positioned, float x, float y, float z) = 0;

    ClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
};

}  // namespace apo::audio
