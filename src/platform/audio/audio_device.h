#pragma once
// The sound output: makes sources and holds the listener volume. When no sound device opens, or
// the run is headless, or ALSOFT_DRIVERS=null asks for it, a silent device stands in with the
// same behaviour: its sources keep their state and advance their play position in Update.

#include <memory>
#include <string>

#include "platform/audio/audio_source.h"

namespace apo::audio {

class AudioDevice {
  public:
    enum class Backend {
        Auto,    // a real device unless headless, ALSOFT_DRIVERS=null, or none opens
        Silent,  // always silent
        OpenAl,  // a real device even under ALSOFT_DRIVERS=null; silent only if none opens
    };
    struct Options {
        Backend backend = Backend::Auto;
        bool headless = false;
    };
    static constexpr int kCaptureRate = 44100;

    // Never null: falls back to the silent device with a logged reason.
    static std::unique_ptr<AudioDevice> Open(const Options& options);
    static std::unique_ptr<AudioDevice> Silent();
    // A device whose mix is rendered by OpenAL in step with Update's frame times (not in real
    // time, so a headless run is recorded exactly) and written to this 16-bit stereo WAV file
    // of kCaptureRate when the device closes. Silent, logged, when OpenAL cannot render so.
    static std::unique_ptr<AudioDevice> OpenCapture(const std::string& wavPath);

    virtual ~AudioDevice() = default;

    virtual bool IsSilent() const = 0;
    // "silent" or the name of the opened device.
    virtual std::string Name() const = 0;
    // Sources may outlive the device; they then fall quiet.
    virtual std::unique_ptr<AudioSource> CreateSource() = 0;

    // 0 mutes everything, 1 is full volume; clamped, not-a-number refused.
    void SetListenerVolume(float volume);
    float ListenerVolume() const { return listenerVolume_; }
    // Where the listener stands (metres); sources placed with SetPosition are heard from here.
    virtual void SetListenerPosition(float x, float y, float z) = 0;

    // Once per frame with the frame time: the silent device advances its sources by it; a real
    // device plays in real time and only tidies up.
    virtual void Update(double frameSeconds) = 0;

  protected:
    virtual void ApplyListenerVolume() = 0;
    float listenerVolume_ = 1.0f;
};

}  // namespace apo::audio
