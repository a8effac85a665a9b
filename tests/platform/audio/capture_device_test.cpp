// The recording device: OpenAL's own mixer renders exactly the frame times it is given, so a
// sound started in frame n begins at sample 735 n, scales with its volume and the listener's, and
// a paused source resumes where it stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/audio/audio_device.h"

namespace apo::audio {
namespace {

namespace fs = std::filesystem;

// A constant level, 1 s, mono at the recording's own rate.
ClipPtr Level(int16_t value) {
    return AudioClip::FromSamples("level", AudioDevice::kCaptureRate, 1,
                                  std::vector<int16_t>(AudioDevice::kCaptureRate, value));
}

ClipPtr Record(const std::function<void(AudioDevice&)>& run) {
    const fs::path wav =
        fs::temp_directory_path() / ("apoapsis-capture-" + std::to_string(::getpid()) + ".wav");
    {
        auto device = AudioDevice::OpenCapture(wav.string());
        if (device->IsSilent()) return nullptr;
        run(*device);
    }
    auto clip = AudioClip::LoadWav(wav.string());
    fs::remove(wav);
    return clip;
}

constexpr int kFrame = AudioDevice::kCaptureRate / 60;

TEST(CaptureDevice, SoundStartsOnItsFrameAndFollowsItsVolume) {
    auto clip = Record([](AudioDevice& device) {
        auto source = device.CreateSource();
        source->SetClip(Level(10000));
        for (int frame = 0; frame < 40; ++frame) {
            if (frame == 10) source->Play();
            if (frame == 20) source->SetVolume(0.5f);
            if (frame == 30) device.SetListenerVolume(0.5f);
            device.Update(1.0 / 60);
        }
    });
    ASSERT_TRUE(clip) << "OpenAL loopback rendering is needed";
    ASSERT_EQ(clip->Channels(), 2);
    ASSERT_EQ(clip->FrameCount(), size_t(40 * kFrame));
    const auto& s = clip->Samples();
    auto left = [&](size_t i) { return double(s[2 * i]); };
    // Silent (but for dither) before frame 10; the level from the first samples of frame 10.
    for (size_t i = 0; i < size_t(10 * kFrame); i += 97) EXPECT_LE(std::abs(left(i)), 2) << i;
    size_t onset = 0;
    while (onset < clip->FrameCount() && std::abs(left(onset)) < 1000) ++onset;
    EXPECT_GE(onset, size_t(10 * kFrame));
    EXPECT_LE(onset, size_t(10 * kFrame + 64)) << "within 1.5 ms of its frame";
    // Half the volume, then half the listener volume: the level halves each time (measured in
    // the middle of a frame, after OpenAL's short gain ramp).
    const double full = left(size_t(15 * kFrame)), half = left(size_t(25 * kFrame)),
                 quarter = left(size_t(35 * kFrame));
    EXPECT_GT(full, 1000);
    EXPECT_NEAR(half / full, 0.5, 0.02);
    EXPECT_NEAR(quarter / full, 0.25, 0.02);
}

TEST(CaptureDevice, APausedSourceResumesWhereItStopped) {
    double paused = 0, resumed = 0;
    auto clip = Record([&](AudioDevice& device) {
        auto source = device.CreateSource();
        source->SetClip(Level(8000));
        source->Play();
        for (int frame = 0; frame < 6; ++frame) device.Update(1.0 / 60);
        source->Pause();
        paused = source->Time();
        for (int frame = 0; frame < 6; ++frame) device.Update(1.0 / 60);
        EXPECT_FALSE(source->IsPlaying());
        source->Play();
        resumed = source->Time();
        for (int frame = 0; frame < 6; ++frame) device.Update(1.0 / 60);
    });
    ASSERT_TRUE(clip) << "OpenAL loopback rendering is needed";
    EXPECT_NEAR(paused, 0.1, 0.01);
    EXPECT_NEAR(resumed, paused, 0.01);
    const auto& s = clip->Samples();
    EXPECT_LE(std::abs(s[2 * size_t(9 * kFrame)]), 2) << "quiet while paused";
    EXPECT_GT(std::abs(s[2 * size_t(15 * kFrame)]), 1000) << "heard again after";
}

}  // namespace
}  // namespace apo::audio
