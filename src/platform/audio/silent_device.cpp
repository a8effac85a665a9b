// Sources that play nothing but keep time like real ones, for headless runs and tests.
#include "platform/audio/silent_device.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace apo::audio::detail {

namespace {

class SilentSource;

// The sources a device has to advance. Each one adds itself when built and removes itself when
// destroyed, so the raw pointers stay valid; shared ownership lets a source outlive its device and
// still remove itself.
struct Registry {
    std::set<SilentSource*> sources;
};

class SilentSource final : public AudioSource {
  public:
    explicit SilentSource(std::shared_ptr<Registry> registry) : registry_(std::move(registry)) {
        registry_->sources.insert(this);
    }
    ~SilentSource() override { registry_->sources.erase(this); }

    void Play() override {
        // An empty clip does not start: looping over a length of 0 would make fmod in Advance
        // return NaN.
        if (!clip_ || clip_->FrameCount() == 0) return;
        // Play on a playing source starts over, while after Pause it goes on from the kept time.
        if (playing_) time_ = 0;
        playing_ = true;
    }
    void Pause() override { playing_ = false; }
    void Stop() override {
        playing_ = false;
        time_ = 0;
    }
    bool IsPlaying() const override { return playing_; }
    double Time() const override { return time_; }
    void SetTime(double seconds) override {
        if (!clip_ || !std::isfinite(seconds)) return;
        time_ = std::clamp(seconds, 0.0, clip_->LengthSeconds());
    }

    void Advance(double seconds) {
        if (!playing_ || !clip_) return;
        double length = clip_->LengthSeconds();
        // Pitch changes how fast the clip is used up: at pitch 2, half a second of game time
        // passes one second of clip.
        time_ += seconds * pitch_;
        if (time_ < length) return;
        if (loop_) {
            // Keeps the overshoot so loops stay in time: a 2 s clip at 1.9 s advanced by 0.3 s
            // lands at 0.2 s.
            time_ = std::fmod(time_, length);
        } else {
            playing_ = false;
            time_ = 0;
        }
    }

  protected:
    void ApplyClip() override {}
    void ApplyVolume() override {}
    void ApplyPitch() override {}
    void ApplyLoop() override {}
    void ApplyPosition(bool, float, float, float) override {}

  private:
    std::shared_ptr<Registry> registry_;
    bool playing_ = false;
    double time_ = 0;
};

class SilentDevice final : public AudioDevice {
  public:
    bool IsSilent() const override { return true; }
    std::string Name() const override { return "silent"; }
    std::unique_ptr<AudioSource> CreateSource() override {
        return std::make_unique<SilentSource>(registry_);
    }
    void SetListenerPosition(float, float, float) override {}
    void Update(double frameSeconds) override {
        // Zero, negative or non-finite frame times leave every source where it is.
        if (!std::isfinite(frameSeconds) || frameSeconds <= 0) return;
        for (SilentSource* source : registry_->sources) source->Advance(frameSeconds);
    }

  protected:
    void ApplyListenerVolume() override {}

  private:
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};

}  // namespace

std::unique_ptr<AudioDevice> MakeSilentDevice() {
    return std::make_unique<SilentDevice>();
}

}  // namespace apo::audio::detail
