/*
 * Checks which device Open picks and how sources keep time, clamp settings and change state,
 * mostly on the silent device, where time moves only through Update. A source is made by a device,
 * given a clip, played, and then advanced by the frame times the test passes in, so the expected
 * positions can be worked out exactly. The last test repeats the basics on OpenAL, where playback
 * runs in real time and only bounds or an eventual end can be checked. ALSOFT_DRIVERS steers
 * OpenAL Soft and has to be set before Open.
 */
#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "platform/audio/clip_synth.h"

namespace apo::audio {
namespace {

using Backend = AudioDevice::Backend;

// 1000 mono samples at 1000 Hz, so positions in the tests read directly as parts of one second.
ClipPtr OneSecond() {
    return AudioClip::FromSamples("tone", 1000, 1, std::vector<int16_t>(1000, 100));
}

TEST(AudioDeviceTest, TheSilentDeviceIsChosenWhenAskedOrHeadless) {
    struct Case {
        const char* name;
        AudioDevice::Options options;
        const char* drivers;  // ALSOFT_DRIVERS, nullptr for unset
    };
    // The first two rows leave the driver open and must be silent through their options alone; the
    // third asks for neither and is silent because of the driver.
    const std::vector<Case> cases = {
        {"silent asked for", {Backend::Silent, false}, nullptr},
        {"headless", {Backend::Auto, true}, nullptr},
        {"null driver", {Backend::Auto, false}, "null"},
    };
    const char* saved = std::getenv("ALSOFT_DRIVERS");
    // Copied because the setenv calls in the loop may invalidate the pointer.
    std::string savedValue = saved ? saved : "";
    for (const auto& c : cases) {
        if (c.drivers) {
            setenv("ALSOFT_DRIVERS", c.drivers, 1);
        } else {
            unsetenv("ALSOFT_DRIVERS");
        }
        auto device = AudioDevice::Open(c.options);
        ASSERT_NE(device, nullptr) << c.name;
        EXPECT_TRUE(device->IsSilent()) << c.name;
        EXPECT_EQ(device->Name(), "silent");
    }
    if (saved) {
        setenv("ALSOFT_DRIVERS", savedValue.c_str(), 1);
    } else {
        unsetenv("ALSOFT_DRIVERS");
    }
}

TEST(AudioDeviceTest, SilentSourcesKeepTimeLikePlayingOnes) {
    auto device = AudioDevice::Silent();
    auto source = device->CreateSource();
    source->Play();  // no clip: nothing to play
    EXPECT_FALSE(source->IsPlaying());

    source->SetClip(OneSecond());
    // Each row: what is done, then the frame time that passes, then what must be seen.
    struct Step {
        const char* action;
        double frame;
        bool playing;
        double time;
    };
    // Stopping first puts each run back at time 0, whatever the previous run left. A step acts,
    // lets the frame pass and then checks; an action that matches nothing, such as "", only lets
    // time pass.
    auto run = [&](float pitch, bool loop, const std::vector<Step>& steps) {
        source->Stop();
        source->SetPitch(pitch);
        source->SetLoop(loop);
        for (const auto& s : steps) {
            std::string a = s.action;
            if (a == "play") source->Play();
            if (a == "stop") source->Stop();
            if (a == "seek 0.5") source->SetTime(0.5);
            device->Update(s.frame);
            EXPECT_EQ(source->IsPlaying(), s.playing) << a << " pitch " << pitch;
            EXPECT_NEAR(source->Time(), s.time, 1e-9) << a << " pitch " << pitch;
        }
    };
    run(1.0f, false,
        {{"play", 0.25, true, 0.25},
         {"", 0.5, true, 0.75},
         {"", 0.5, false, 0.0},  // ran off the end
         {"play", 0.1, true, 0.1},
         {"play", 0.2, true, 0.2},  // playing again restarts
         {"stop", 0.3, false, 0.0}});
    // Clip time moves by frame time multiplied by pitch: 0.25 s at pitch 2 gives 0.5, and 0.3 s
    // more adds 0.6, which passes the end, so the source stops and returns to 0.
    run(2.0f, false, {{"play", 0.25, true, 0.5}, {"", 0.3, false, 0.0}});
    // 1.5 s at half pitch gives 0.75. The next 0.5 s adds 0.25 and lands exactly on the end at
    // 1.0, which must wrap to 0.0 and go on playing; 0.3 s more then gives 0.15.
    run(0.5f, true, {{"play", 1.5, true, 0.75}, {"", 0.5, true, 0.0}, {"", 0.3, true, 0.15}});
    // Seeking does not start a stopped source, but Play then begins from there: 0.5 + 0.25 = 0.75.
    // Play on a source that is already playing goes back to 0 instead, as in the first run.
    run(1.0f, true, {{"seek 0.5", 0.0, false, 0.5}, {"play", 0.25, true, 0.75}});
}

TEST(AudioDeviceTest, SettingsAreClampedAndNonsenseIsRefused) {
    auto device = AudioDevice::Silent();
    auto source = device->CreateSource();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        float volume;  // expected after SetVolume(in), starting from 0.5
        float pitch;   // expected after SetPitch(in), starting from 1
    };
    // 2.0 is too loud but a legal pitch, so the two ranges differ. NaN has no nearest limit, so it
    // leaves the old value in place.
    const std::vector<Case> cases = {
        {0.3f, 0.3f, 0.3f},
        {-1.0f, 0.0f, AudioSource::kMinPitch},
        {7.0f, 1.0f, AudioSource::kMaxPitch},
        {nan, 0.5f, 1.0f},
        {2.0f, 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        // Known values before every row, so the NaN row shows that these were kept and not what
        // the row before left.
        source->SetVolume(0.5f);
        source->SetPitch(1.0f);
        source->SetVolume(c.in);
        source->SetPitch(c.in);
        EXPECT_FLOAT_EQ(source->Volume(), c.volume) << c.in;
        EXPECT_FLOAT_EQ(source->Pitch(), c.pitch) << c.in;
        device->SetListenerVolume(0.5f);
        device->SetListenerVolume(c.in);
        EXPECT_FLOAT_EQ(device->ListenerVolume(), c.volume) << c.in;
    }
    source->SetClip(OneSecond());
    // NaN leaves the position at 0, while 5.0 is cut to the clip's length of 1 second.
    source->SetTime(std::nan(""));
    EXPECT_EQ(source->Time(), 0.0);
    source->SetTime(5.0);
    EXPECT_EQ(source->Time(), 1.0);
    // Nothing is expected afterwards: the calls only have to return with a NaN or negative frame
    // time.
    device->Update(std::nan(""));
    device->Update(-1.0);
}

TEST(AudioDeviceTest, ANewClipStopsTheSource) {
    auto device = AudioDevice::Silent();
    auto source = device->CreateSource();
    source->SetClip(OneSecond());
    source->Play();
    device->Update(0.2);
    // Swapped while playing at 0.2 s: neither the playing state nor the position may carry over to
    // the new clip.
    source->SetClip(synth::Click());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0.0);
    EXPECT_EQ(source->Clip()->Name(), "click");
}

TEST(AudioDeviceTest, SourcesMayOutliveTheirDevice) {
    auto device = AudioDevice::Silent();
    auto source = device->CreateSource();
    source->SetClip(OneSecond());
    // From here only the source is left, and Play has to work with no device behind it.
    device.reset();
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
}

// The real backend on OpenAL's own null output, where the machine has it.
TEST(AudioDeviceTest, OpenAlSourcesTrackTheirState) {
    // With OpenAL asked for by name, the null driver gives a real OpenAL device without output;
    // under Auto the same setting leads to the silent device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto device = AudioDevice::Open({Backend::OpenAl, false});
    // Open falls back to the silent device instead of returning null, so a missing OpenAL shows up
    // here.
    if (device->IsSilent()) GTEST_SKIP() << "no OpenAL device here";
    auto source = device->CreateSource();
    source->SetClip(synth::EngineRumble());
    source->SetLoop(true);
    source->SetVolume(0.25f);
    source->SetPitch(1.5f);
    source->SetTime(0.5);
    EXPECT_NEAR(source->Time(), 0.5, 1e-6);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // Sound time runs by itself now, so there is only a lower bound, with a little room below the
    // 0.5 that was set.
    EXPECT_GE(source->Time(), 0.49);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0.0);
    // Stop resets the position but not the settings.
    EXPECT_FLOAT_EQ(source->Volume(), 0.25f);

    // A short clip that is not looped ends by itself.
    auto click = device->CreateSource();
    click->SetClip(synth::Click());
    click->Play();
    // Waits for at least 200 * 5 ms, about one second, before giving up, and leaves early once the
    // click has ended. The bound turns a source that never ends into a failed check instead of a
    // hang.
    for (int i = 0; i < 200 && click->IsPlaying(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        device->Update(0.005);
    }
    EXPECT_FALSE(click->IsPlaying());
    // These calls only have to be accepted by a live OpenAL device; no result is read back.
    device->SetListenerVolume(0.0f);
    device->SetListenerPosition(0, 0, -1000);
    source->SetPosition(10, 0, 0);
}

}  // namespace
}  // namespace apo::audio
