#include "platform/audio/clip_synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace apo::audio::synth {
namespace {

double Peak(const AudioClip& c) {
    double peak = 0;
    for (int16_t s : c.Samples()) peak = std::max(peak, std::abs(s / 32768.0));
    return peak;
}

// Sign changes per second: a crude but independent measure of how high a sound is pitched.
double ZeroCrossingsPerSecond(const AudioClip& c) {
    const auto& s = c.Samples();
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings / c.LengthSeconds();
}

double MeanStep(const AudioClip& c) {
    const auto& s = c.Samples();
    double sum = 0;
    for (size_t i = 1; i < s.size(); ++i) sum += std::abs(s[i] - s[i - 1]);
    return sum / double(s.size() - 1);
}

TEST(ClipSynthTest, EveryBuiltInSoundIsUsable) {
    struct Case {
        const char* name;
        double seconds;
    };
    // A soundtrack piece lasts its melody steps times its beat, and 2 s of dying away.
    const std::vector<Case> cases = {{"engine", 2.0},
                                     {"rcs", 0.25},
                                     {"click", 0.03},
                                     {"separation", 0.8},
                                     {"parachute", 0.6},
                                     {"crash", 1.2},
                                     {"music_orbit", 16 * 3 * 0.6 + 2},
                                     {"music_drift", 16 * 2 * 0.75 + 2},
                                     {"music_dawn", 16 * 4 * 0.5 + 2}};
    for (const auto& c : cases) {
        auto clip = ByName(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_EQ(clip->Name(), c.name);
        EXPECT_NEAR(clip->LengthSeconds(), c.seconds, 1.0 / kSynthRate) << c.name;
        EXPECT_GT(Peak(*clip), 0.3) << c.name;   // audible
        EXPECT_LT(Peak(*clip), 0.95) << c.name;  // never clipped
        EXPECT_EQ(ByName(c.name)->Samples(), clip->Samples()) << c.name << " is not repeatable";
    }
    EXPECT_EQ(ByName("trumpet"), nullptr);
}

TEST(ClipSynthTest, TheEngineLoopHasNoSeamAndEachSoundHasItsCharacter) {
    // Across the loop point the engine's roar jumps no more than it does between any two
    // samples.
    {
        const auto clip = EngineRumble();
        const auto& s = clip->Samples();
        double seam = std::abs(s.front() - s.back());
        EXPECT_LT(seam, 4 * MeanStep(*clip) + 50);
    }
    // The hiss of a thruster is far higher than the roar of an engine.
    EXPECT_GT(ZeroCrossingsPerSecond(*RcsPuff()), 10 * ZeroCrossingsPerSecond(*EngineRumble()));
    // A click is a 2 kHz tone: about 4000 sign changes a second.
    EXPECT_NEAR(ZeroCrossingsPerSecond(*Click()), 4000, 400);
    // One-shot sounds and the soundtrack's pieces fade out by their end.
    for (auto clip : {RcsPuff(), Click(), SeparationBang(), SoundtrackOrbit(), SoundtrackDrift(),
                      SoundtrackDawn()}) {
        EXPECT_LT(std::abs(clip->Samples().back()), 0.05 * 32768) << clip->Name();
    }
}

}  // namespace
}  // namespace apo::audio::synth
