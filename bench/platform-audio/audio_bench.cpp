// Start-up cost of the built-in sounds, and a frame's worth of silent-device bookkeeping for a
// large rocket's engine and thruster sources.
#include <benchmark/benchmark.h>

#include "platform/audio/audio_device.h"
#include "platform/audio/clip_synth.h"

namespace {

void BM_SynthesiseAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* name : {"engine", "rcs", "click", "separation"}) {
            benchmark::DoNotOptimize(apo::audio::synth::ByName(name));
        }
    }
}
BENCHMARK(BM_SynthesiseAllSounds)->Unit(benchmark::kMillisecond);

void BM_SilentFrameWithSources(benchmark::State& state) {
    auto device = apo::audio::AudioDevice::Silent();
    auto clip = apo::audio::synth::EngineRumble();
    std::vector<std::unique_ptr<apo::audio::AudioSource>> sources;
    for (int i = 0; i < state.range(0); ++i) {
        sources.push_back(device->CreateSource());
        sources.back()->SetClip(clip);
        sources.back()->SetLoop(true);
        sources.back()->Play();
    }
    for (auto _ : state) {
        for (auto& s : sources) s->SetVolume(0.6f);
        device->Update(1.0 / 60);
    }
}
BENCHMARK(BM_SilentFrameWithSources)->Arg(200);

}  // namespace
