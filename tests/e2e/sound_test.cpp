// What the player hears, measured in the real mix: the game binary records its OpenAL mix in
// step with its frames (--audio-out, 44.1 kHz stereo, 735 samples per 1/60 s frame) and these
// tests read the samples back. The engine's roar follows the throttle law (volume = 0.6 x
// lever^1.6) and stops at cut-off, a tapped button clicks within 50 ms of its frame, the menu
// music fades in, and the music and sound toggles act at once and persist.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_process.h"
#include "platform/audio/audio_clip.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kPerFrame = kRate / 60;
// OpenAL dithers its 16-bit output: silence reads as an RMS of about 0.5.
constexpr double kSilence = 3;

struct Sound : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-sound-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game headless with this script and returns the recorded mix, left channel.
    std::vector<int16_t> Play(const std::string& script, int frames,
                              std::vector<std::string> extra = {}) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        const std::string wav = (dir / "mix.wav").string();
        std::vector<std::string> args{
            "--headless",  "--data-dir",           (dir / "data").string(),
            "--frames",    std::to_string(frames), "--script",
            file.string(), "--audio-out",          wav};
        args.insert(args.end(), extra.begin(), extra.end());
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.timeoutSeconds = 180;
        const auto r = apo::e2e::RunProcess(APOAPSIS_BIN, args, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto clip = apo::audio::AudioClip::LoadWav(wav);
        EXPECT_TRUE(clip);
        if (!clip) return {};
        EXPECT_EQ(clip->SampleRate(), kRate);
        EXPECT_EQ(clip->Channels(), 2);
        EXPECT_EQ(clip->FrameCount(), static_cast<size_t>(frames) * kPerFrame);
        std::vector<int16_t> left;
        for (size_t i = 0; i < clip->Samples().size(); i += 2) left.push_back(clip->Samples()[i]);
        return left;
    }

    // RMS over frames first..last (from 1, both included).
    static double Rms(const std::vector<int16_t>& s, int first, int last) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = size_t(first - 1) * kPerFrame; i < size_t(last) * kPerFrame && i < s.size();
             ++i, ++n)
            sum += double(s[i]) * s[i];
        return n ? std::sqrt(sum / double(n)) : 0;
    }
    // First sample at or after frame `from` whose magnitude exceeds the level; -1 if none.
    static long Onset(const std::vector<int16_t>& s, int from, int level) {
        for (size_t i = size_t(from - 1) * kPerFrame; i < s.size(); ++i)
            if (std::abs(int(s[i])) > level) return long(i);
        return -1;
    }
};

// Build scene with the hopper: tap Launch (frame 12), then in flight ignite (space, 30), throttle
// on (t, 35) at the launch lever 0.65, cut to 0 (x, 60), raise it by 0.01 a frame with w to
// 0.30 (70-99) and 0.65 (120-154), full (z, 178), cut (x, 202).
constexpr const char* kLaunch =
    "10 down 1 660 62\n12 up 1 660 62\n20 key return down\n21 key return up\n"
    "30 key space down\n31 key space up\n35 key t down\n36 key t up\n"
    "60 key x down\n61 key x up\n70 key w down\n100 key w up\n120 key w down\n155 key w up\n"
    "178 key z down\n179 key z up\n202 key x down\n203 key x up\n";

TEST_F(Sound, EngineFollowsTheThrottleAndAButtonClicksOnItsFrame) {
    const auto mix = Play(kLaunch, 230, {"--design", APOAPSIS_CONTENT_DIR "/designs/hopper.json"});
    ASSERT_FALSE(mix.empty());

    // The Launch button is released in frame 12: its click starts within 50 ms of that frame.
    const long click = Onset(mix, 11, 4000);
    ASSERT_GE(click, 0);
    const double clickMs = (double(click) - 11.0 * kPerFrame) * 1000.0 / kRate;
    EXPECT_GE(clickMs, -1.0);
    EXPECT_LE(clickMs, 50.0) << "click " << clickMs << " ms after the start of its frame";

    // On the pad with the throttle off nothing sounds (the music waits for space).
    EXPECT_LT(Rms(mix, 22, 34), kSilence);
    EXPECT_GT(Rms(mix, 37, 59), 1000) << "lever 0.65 once the throttle is on";
    // Cut-off at 60: silence at once.
    EXPECT_LT(Rms(mix, 62, 69), kSilence);
    EXPECT_LT(Rms(mix, 204, 230), kSilence);

    // Loudness with the lever at 0.30, 0.65 and 1: proportional to lever^1.6.
    const double low = Rms(mix, 101, 119), mid = Rms(mix, 156, 177), full = Rms(mix, 181, 201);
    EXPECT_GT(full, 1000);
    EXPECT_LT(low, mid);
    EXPECT_LT(mid, full);
    EXPECT_NEAR(mid / full, std::pow(0.65, 1.6), 0.15) << low << " " << mid << " " << full;
    EXPECT_NEAR(low / full, std::pow(0.30, 1.6), 0.08) << low << " " << mid << " " << full;
}

// Main menu (portrait): the music toggle at (190, 550). The whole 10 s fade is measured in
// orbit by the flight scene's tests; here the first seconds of it and the toggle.
TEST_F(Sound, MenuMusicFadesInAndStopsAtItsToggle) {
    const auto mix = Play("250 down 1 190 550\n252 up 1 190 550\n", 300);
    ASSERT_FALSE(mix.empty());
    // Heard within its first second and growing: 10 % of its volume a second in, 40 % at four.
    const double first = Rms(mix, 31, 90), fourth = Rms(mix, 211, 249);
    EXPECT_GT(first, kSilence);
    EXPECT_LT(first, 0.6 * fourth) << first << " " << fourth;
    EXPECT_GT(fourth, 100);
    // The toggle stops it in the frame it is tapped (the click itself aside).
    EXPECT_LT(Rms(mix, 256, 300), kSilence);

    auto store = apo::prefs::PreferenceStore::Open(
        (dir / "data" / apo::prefs::PreferenceStore::kFileName).string());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("disableMusic", 0), 1);
}

// The sound toggle at (530, 550) mutes at once; then the Build scene and a launch stay silent,
// and the next run starts silent too.
TEST_F(Sound, TheSoundToggleSilencesEverythingAndIsKept) {
    const auto mix = Play(
        "30 down 1 530 550\n32 up 1 530 550\n"
        "40 down 1 360 947\n42 up 1 360 947\n",  // Build
        100);
    ASSERT_FALSE(mix.empty());
    EXPECT_GT(Rms(mix, 1, 29), kSilence);  // the menu music was playing
    EXPECT_LT(Rms(mix, 34, 100), kSilence);

    const auto again =
        Play(kLaunch, 140, {"--design", APOAPSIS_CONTENT_DIR "/designs/hopper.json"});
    ASSERT_FALSE(again.empty());
    EXPECT_LT(Rms(again, 1, 140), kSilence) << "click, music and engine all muted";
}

// The same game through OpenAL Soft's own file-writing backend (its wave driver, playing in
// real time as a sound card would): the engine is heard after ignition and cut to silence.
TEST_F(Sound, TheWaveDriverHearsTheEngineThroughTheSoundDevice) {
    const fs::path conf = dir / "alsoft.conf", wav = dir / "wave.wav";
    std::ofstream(conf) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n"
                           "frequency = 44100\n[wave]\nfile = "
                        << wav.string() << "\n";
    // Launch, ignite, throttle on at 35 and off at 100, then two seconds of game at rest.
    std::ofstream(dir / "script.txt")
        << "10 down 1 660 62\n12 up 1 660 62\n20 key return down\n21 key return up\n"
           "30 key space down\n31 key space up\n35 key t down\n36 key t up\n"
           "100 key x down\n101 key x up\n";
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.env["ALSOFT_CONF"] = conf.string();
    options.env["ALSOFT_DRIVERS"] = "wave";
    options.timeoutSeconds = 120;
    const auto r =
        apo::e2e::RunProcess(APOAPSIS_BIN,
                             {"--headless", "--sound-device", "--data-dir", (dir / "data").string(),
                              "--frames", "200", "--script", (dir / "script.txt").string(),
                              "--design", APOAPSIS_CONTENT_DIR "/designs/hopper.json"},
                             options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto clip = apo::audio::AudioClip::LoadWav(wav.string());
    ASSERT_TRUE(clip) << r.err;
    ASSERT_EQ(clip->Channels(), 2);
    // Quarter-second windows in the order they were played.
    std::vector<double> windows;
    const auto& s = clip->Samples();
    const size_t window = size_t(clip->SampleRate()) / 4 * 2;
    for (size_t at = 0; at + window <= s.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += double(s[i]) * s[i];
        windows.push_back(std::sqrt(sum / double(window)));
    }
    size_t loud = 0;
    while (loud < windows.size() && windows[loud] < 800) ++loud;
    ASSERT_LT(loud, windows.size()) << "the engine was never heard";
    bool silentAfter = false;
    for (size_t i = loud; i < windows.size(); ++i)
        silentAfter = silentAfter || windows[i] < kSilence;
    std::string levels;
    for (double w : windows) levels += " " + std::to_string(static_cast<int>(w));
    EXPECT_TRUE(silentAfter) << "cut-off falls silent; quarter-second levels:" << levels;
}

}  // namespace
