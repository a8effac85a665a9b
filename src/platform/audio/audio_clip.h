#pragma once
// A sound as 16-bit PCM samples in memory, loaded from a WAV file or made in code.
// Times are in seconds, sample rates in hertz.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace apo::audio {

class AudioClip;
using ClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
  public:
    // Interleaved samples; channels 1 or 2. Nullptr (logged) for an impossible format.
    static ClipPtr FromSamples(std::string name, int sampleRate, int channels,
                               std::vector<int16_t> samples);
    // Reads a PCM WAV file (8 or 16 bit, mono or stereo). Nullptr with a logged reason for a
    // file that is missing, damaged or in another format.
    static ClipPtr LoadWav(const std::string& path);
    static ClipPtr ParseWav(std::string_view bytes, std::string name);
    // The clip as a 16-bit PCM WAV file.
    std::string ToWav() const;
    bool SaveWav(const std::string& path) const;

    const std::string& Name() const { return name_; }
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    const std::vector<int16_t>& Samples() const { return samples_; }
    size_t FrameCount() const { return samples_.size() / static_cast<size_t>(channels_); }
    double LengthSeconds() const { return static_cast<double>(FrameCount()) / sampleRate_; }

    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 192000;
    // Longer sounds than this are refused rather than loaded (samples per channel).
    static constexpr size_t kMaxFrames = size_t(kMaxSampleRate) * 600;

  private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
        : name_(std::move(name)),
          sampleRate_(sampleRate),
          channels_(channels),
          samples_(std::move(samples)) {}

    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<int16_t> samples_;
};

}  // namespace apo::audio
