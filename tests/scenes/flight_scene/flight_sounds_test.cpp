// The flight's sounds in a headless engine: engine voices follow the throttle and stop with
// their part, a separation, a break-up and a parachute are each heard once, everything pauses
// under the map, the music is wanted only above the atmosphere; and in the real OpenAL mix
// (rendered in step with the frames) the map silences the engines and the music fades in over
// 10 s in orbit, measured from the recorded samples.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "orbits/celestial_body_data.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/parachute_module.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_sounds.h"
#include "ui/msg_controller.h"
#include "ui/soundtrack.h"

namespace apo::game {
namespace {

namespace fs = std::filesystem;
using orbits::Double3;

// Runs the flight scene with an audio device chosen by the test: a silent one to count voices in
// the mixer, a capturing one to measure recorded samples. Launch must come first in a test, since
// it fills the pointers the other helpers use. Sixty frames make one second of the virtual clock,
// which is how the recorded tests turn frame counts into times.
class FlightSoundsTest : public ::testing::Test {
  protected:
    // Launch itself runs one frame, so a test's own frames start about 0.017 s into a recording. A
    // failed ASSERT here leaves only this function; the test body still goes on.
    void Launch(std::unique_ptr<audio::AudioDevice> audio) {
        device = std::move(audio);
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        std::ifstream in(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json");
        std::stringstream design;
        design << in.rdbuf();
        Ref::SaveJsonString(design.str(), saving::SaveKey::ToLaunch);
        MsgController::main = &messages;
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        auto& services = engine->GetServices();
        services.Set(&input);
        services.Set(&options);
        services.Set(&camera);
        services.Set(device.get());
        services.Set(&clips);
        engine->GetHooks().frameStart = [this] { input.BeginFrame(); };
        // The device advances by the frame's virtual time, not by real time, so a recording's
        // length depends only on the number of frames run.
        engine->GetHooks().frameEnd = [this] { device->Update(engine->Time().deltaTime); };
        // The callback runs during LoadNow, so music is null until the scene has been loaded. The
        // wanted callback holds the scene's controller by plain pointer and must not be called
        // after the scene is gone.
        engine->Registry().Register("Game", [this](engine::Scene& s) {
            music = s.CreateNode("Music")->AddComponent<Soundtrack>();
            Controller* c = PopulateFlightScene(s);
            music->wanted = [c] { return flight::FlightMusicWanted(*c); };
        });
        // Set before the load, so the scene starts as if entered from the build scene, with the
        // design stored under ToLaunch.
        Ref::lastScene = SceneType::Build;
        ASSERT_TRUE(engine->LoadNow("Game"));
        engine->RunFrame();
        controller = FindFlightController(*engine);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->MainFlight(), nullptr);
        sounds =
            engine->CurrentScene()->FindNode("Flight Sounds")->GetComponent<flight::FlightSounds>();
        ASSERT_NE(sounds, nullptr);
    }
    // The engine goes before the device, because its services and its frame-end hook refer to the
    // device. The recorded tests have already unloaded the engine and dropped the device by now,
    // and a Launch that failed early may have left no engine.
    void TearDown() override {
        if (engine) engine->Unload();
        engine.reset();
        device.reset();
        MsgController::main = nullptr;
        Ref::lastScene = SceneType::MainMenu;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    void PlaceInOrbit(double height) {
        const orbits::CelestialBodyData& earth = *controller->loadedPlanet;
        const Double3 p{0, earth.radius + height, 0};
        // Speed of a circular orbit, the square root of mass over distance from the centre; mass
        // serves here as the gravitational parameter, with no separate constant. The craft sits on
        // the y axis and moves along x, at right angles to the radius.
        const double v = std::sqrt(earth.mass / p.y);
        auto& main = *controller->MainFlight();
        // With the frame at rest, the velocity given to the body below is also its global
        // velocity.
        controller->State().velocityOffset = Double3::zero;
        controller->World()->ReCenterOrigin(p);
        controller->World()->PlaceBodyAt(main.GetVessel(), p);
        main.GetVessel().Body()->SetLinearVelocity({float(v), 0});
    }

    MsgController messages;
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    audio::ClipLibrary clips{APOAPSIS_CONTENT_DIR};
    // Members are destroyed in reverse order, so the services declared above the engine outlive it
    // even without TearDown.
    std::unique_ptr<audio::AudioDevice> device;
    std::unique_ptr<engine::Engine> engine;
    // These three point into the loaded scene, which owns them; they dangle once the engine
    // unloads.
    Controller* controller = nullptr;
    flight::FlightSounds* sounds = nullptr;
    Soundtrack* music = nullptr;
};

TEST_F(FlightSoundsTest, EnginesFollowTheThrottleAndPauseUnderTheMap) {
    Launch(audio::AudioDevice::Silent());
    EXPECT_FALSE(flight::FlightMusicWanted(*controller)) << "on the pad, in the air";
    Frames(2);
    EXPECT_FALSE(music->IsPlaying());
    controller->ActivateStage();  // ignites the first stage
    controller->ToggleThrottle();
    Frames(2);
    ASSERT_NE(sounds->Mixer(), nullptr);
    // Taken as the baseline for the later checks, so the test doesn't depend on how many engines
    // the design has. Requiring at least one keeps those comparisons from passing as zero equals
    // zero.
    const std::size_t engines = sounds->Mixer()->PlayingCount();
    EXPECT_GE(engines, 1u);
    controller->mapView = true;
    Frames(2);
    // Paused voices don't count as playing, which is why the count drops to zero and later returns
    // to the same number.
    EXPECT_EQ(sounds->Mixer()->PlayingCount(), 0u);
    controller->mapView = false;
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->PlayingCount(), engines);
    controller->SetThrottleLevel(0);
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->PlayingCount(), 0u) << "cut-off silences the engines";
    controller->SetThrottleLevel(1);
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->PlayingCount(), engines);
    // The next stage separates: one bang, and none again while the map hides the flight.
    EXPECT_EQ(sounds->Mixer()->OneShotsPlaying(), 0u);
    controller->ActivateStage();
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->OneShotsPlaying(), 1u);
    controller->mapView = true;
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->OneShotsPlaying(), 0u);
    controller->mapView = false;
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->OneShotsPlaying(), 1u) << "the bang goes on where it paused";
    // A part that is gone takes its sound with it.
    parts::Fleet& fleet = controller->World()->GetFleet();
    parts::Part* burning = nullptr;
    // Serves only as a key for asking the mixer about the voice, and is never dereferenced, since
    // the part is destroyed before the second query. The name hides the fixture's engine, but
    // Frames still runs the member.
    const void* engine = nullptr;
    for (parts::Part* p : fleet.AllParts())
        for (auto& m : p->modules)
            if (auto* e = dynamic_cast<parts::EngineModule*>(m.get()); e && e->soundPlaying) {
                burning = p;
                engine = e;
            }
    ASSERT_NE(burning, nullptr);
    EXPECT_TRUE(sounds->Mixer()->Voiced(engine));
    // Counted before the break-up because the separation bang may still be playing; the next
    // checks look at the increase, and need the earlier sounds to last through these few frames.
    const std::size_t shots = sounds->Mixer()->OneShotsPlaying();
    fleet.DestroyParts({burning}, true, false);
    Frames(2);
    EXPECT_FALSE(sounds->Mixer()->Voiced(engine));
    EXPECT_EQ(sounds->Mixer()->OneShotsPlaying(), shots + 1) << "it broke up with a crash";
    // A parachute opening snaps once.
    for (parts::Part* p : fleet.AllParts())
        for (auto& m : p->modules)
            if (auto* chute = dynamic_cast<parts::ParachuteModule*>(m.get()))
                chute->DeployParachute(1, false);
    Frames(2);
    EXPECT_EQ(sounds->Mixer()->OneShotsPlaying(), shots + 2);
}

// RMS of the left channel over seconds [from, to) of a recording.
double Rms(const audio::AudioClip& clip, double from, double to) {
    const auto& s = clip.Samples();
    double sum = 0;
    size_t n = 0;
    // Samples are interleaved left and right, so the frame number is doubled after rounding, which
    // keeps the index even and on the left channel. At 44100 Hz, 0.2 s is frame 8820, index 17640.
    // A range past the end is cut short, and an empty one gives 0.
    for (size_t i = size_t(from * clip.SampleRate()) * 2;
         i < size_t(to * clip.SampleRate()) * 2 && i < s.size(); i += 2, ++n)
        sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

TEST_F(FlightSoundsTest, TheMapPausesTheEnginesInTheRecordedMix) {
    // The process id keeps test runs going on at the same time from writing to one file.
    const fs::path wav =
        fs::temp_directory_path() / ("apoapsis-map-pause-" + std::to_string(::getpid()) + ".wav");
    Launch(audio::AudioDevice::OpenCapture(wav.string()));
    ASSERT_FALSE(device->IsSilent()) << "OpenAL loopback rendering is needed";
    controller->ActivateStage();
    controller->ToggleThrottle();
    Frames(60);  // 0-1 s: engines
    controller->mapView = true;
    Frames(60);  // 1-2 s: the map
    controller->mapView = false;
    Frames(60);  // 2-3 s: engines again
    engine->Unload();
    // The recording is written when the device is destroyed, so this has to precede loading the
    // file.
    device.reset();
    auto clip = audio::AudioClip::LoadWav(wav.string());
    fs::remove(wav);
    ASSERT_TRUE(clip);
    // With Launch's frame, the map opens at 61 frames, about 1.02 s, and closes at about 2.03 s.
    // The windows start a little after each change to leave out the transitions, and the run of
    // 181 frames lasts just past 3.0 s.
    const double before = Rms(*clip, 0.2, 1.0), map = Rms(*clip, 1.05, 2.0),
                 after = Rms(*clip, 2.2, 3.0);
    EXPECT_GT(before, 300);
    EXPECT_LT(map, 3) << "nothing of the flight is heard under the map";
    EXPECT_NEAR(after / before, 1.0, 0.3);
    std::cout << "engine RMS before the map " << before << ", under it " << map << ", after "
              << after << "\n";
}

TEST_F(FlightSoundsTest, MusicFadesInOverTenSecondsInOrbitInTheRecordedMix) {
    const fs::path wav =
        fs::temp_directory_path() / ("apoapsis-orbit-music-" + std::to_string(::getpid()) + ".wav");
    Launch(audio::AudioDevice::OpenCapture(wav.string()));
    ASSERT_FALSE(device->IsSilent()) << "OpenAL loopback rendering is needed";
    Frames(60);  // a second on the pad: no music
    PlaceInOrbit(100000);
    Frames(2);
    EXPECT_TRUE(flight::FlightMusicWanted(*controller));
    // In all 1 + 60 + 2 + 720 = 783 frames, about 13.05 s, enough to cover the last window ending
    // at 13.0 s.
    Frames(60 * 12);
    engine->Unload();
    device.reset();  // writes the recording
    auto clip = audio::AudioClip::LoadWav(wav.string());
    fs::remove(wav);
    ASSERT_TRUE(clip);
    const auto& s = clip->Samples();
    auto rms = [&](double from, double to) {  // seconds of the run
        double sum = 0;
        size_t n = 0;
        for (size_t i = size_t(from * 44100) * 2; i < size_t(to * 44100) * 2 && i < s.size();
             i += 2, ++n)
            sum += double(s[i]) * s[i];
        return n ? std::sqrt(sum / double(n)) : 0.0;
    };
    EXPECT_LT(rms(0.1, 1.0), 3) << "no music on the pad";
    // The piece starts a second after the craft is above the air and then grows for 10 s.
    const double early = rms(2.2, 3.2), middle = rms(6.5, 7.5), late = rms(12.2, 13.0);
    // Shows the music has already begun; without this, a late start would also satisfy the upper
    // bound below.
    EXPECT_GT(early, 3);
    EXPECT_LT(early, 0.35 * late) << early << " " << middle << " " << late;
    EXPECT_LT(middle, 0.85 * late) << early << " " << middle << " " << late;
    EXPECT_GT(middle, 0.25 * late) << early << " " << middle << " " << late;
    std::cout << "orbit music RMS: 2.2-3.2 s " << early << ", 6.5-7.5 s " << middle
              << ", 12.2-13 s " << late << "\n";
}

}  // namespace
}  // namespace apo::game
