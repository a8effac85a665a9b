// The flight's sound work per frame with 20 burning engines: the game's mixer (voices found
// from the fleet, volume and position from each engine, the listener on the camera) against the
// same 20 OpenAL sources updated directly. Both play through OpenAL's loopback device, which
// mixes only when asked, so the numbers are the cost of the calls and not of a sound card.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "flight/flight_world.h"
#include "game/ref.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/clip_library.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_sounds.h"

namespace {

using namespace apo;

constexpr int kEngines = 20;

// Twenty engines, each under its own tank, side by side on the pad.
std::string TwentyEngines() {
    json::Json parts = json::Json::array();
    auto part = [&](const char* name, double x, double y) {
        parts.push_back({{"partName", name},
                         {"position", {{"x", x}, {"y", y}}},
                         {"orientation", {{"x", 1}, {"y", 1}, {"z", 0}}}});
    };
    for (int i = 0; i < kEngines; ++i) {
        part("EngineLifter", 3.0 * i, 0);
        part("TankSmall", 3.0 * i, 1.5);
    }
    part("PodCapsule", 0, 2.5);
    return json::Dump(json::Json{{"saveName", "Twenty"}, {"parts", parts}, {"rotation", 0}});
}

struct Pad {
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    std::unique_ptr<audio::AudioDevice> device = audio::AudioDevice::OpenCapture("/dev/null");
    audio::ClipLibrary clips{APOAPSIS_CONTENT_DIR};
    std::unique_ptr<engine::Engine> engine;
    game::Controller* controller = nullptr;
    int burning = 0;

    Pad() {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        game::Ref::SaveJsonString(TwentyEngines(), saving::SaveKey::ToLaunch);
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        auto& services = engine->GetServices();
        services.Set(&input);
        services.Set(&options);
        services.Set(&camera);
        engine->Registry().Register("Game", [](engine::Scene& s) { game::PopulateFlightScene(s); });
        game::Ref::lastScene = game::SceneType::Build;
        engine->LoadNow("Game");
        engine->RunFrame();
        controller = game::FindFlightController(*engine);
        for (const auto& vessel : controller->World()->GetFleet().Vessels()) {
            for (parts::EngineModule* e : vessel->partsManager.engineModules)
                e->engineOn.boolValue = true;
            parts::SetThrottle(*vessel, parts::MakeThrottle(true, 1));
        }
        for (parts::Part* p : controller->World()->GetFleet().AllParts())
            for (auto& m : p->modules)
                if (auto* e = dynamic_cast<parts::EngineModule*>(m.get()); e && e->soundPlaying)
                    ++burning;
    }
    ~Pad() { engine->Unload(); }
};

void BM_FlightSounds20Engines(benchmark::State& state) {
    Pad pad;
    game::flight::FlightMixer mixer(*pad.device, pad.clips);
    const parts::Fleet& fleet = pad.controller->World()->GetFleet();
    for (auto _ : state) mixer.Update(fleet, false, {0, 10, -23});
    state.counters["engines"] = pad.burning;
    state.counters["voices"] = double(mixer.PlayingCount());
}
BENCHMARK(BM_FlightSounds20Engines)->Unit(benchmark::kMicrosecond);

// The floor: the audio layer's 20 sources given a gain and a position each frame directly,
// with nothing to find.
void BM_RawOpenAl20Sources(benchmark::State& state) {
    auto device = audio::AudioDevice::OpenCapture("/dev/null");
    audio::ClipLibrary clips{APOAPSIS_CONTENT_DIR};
    std::vector<std::unique_ptr<audio::AudioSource>> sources;
    for (int i = 0; i < kEngines; ++i) {
        sources.push_back(device->CreateSource());
        sources.back()->SetClip(clips.Get("engine"));
        sources.back()->SetLoop(true);
        sources.back()->Play();
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.001f;
        device->SetListenerPosition(0, 10, 23);
        for (int i = 0; i < kEngines; ++i) {
            sources[size_t(i)]->SetVolume(0.6f - t * 1e-6f);
            sources[size_t(i)]->SetPosition(3.0f * i, t, 0);
            benchmark::DoNotOptimize(sources[size_t(i)]->IsPlaying());
        }
    }
    state.counters["voices"] = kEngines;
}
BENCHMARK(BM_RawOpenAl20Sources)->Unit(benchmark::kMicrosecond);

}  // namespace
