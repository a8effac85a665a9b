// The frame loop's own cost with many behaviours and timers.

#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/node.h"

namespace apo::engine {
namespace {

// Times whole engine frames over a scene of nodes that each carry one tiny behaviour, some with a
// repeating timer, so the loop's own dispatch makes up most of the work.
struct Spinner : Behaviour {
    float angle = 0;
    void FixedUpdate() override { angle += 0.1f; }
    void Update() override { GetNode()->localRotation = angle; }
};

void BM_FrameWithBehaviours(benchmark::State& state) {
    Engine engine(std::make_unique<VirtualClock>());
    const int count = static_cast<int>(state.range(0));
    engine.Registry().Register("S", [count](Scene& scene) {
        for (int i = 0; i < count; ++i) {
            auto* b = scene.CreateNode("n")->AddComponent<Spinner>();
            // Indices 0, 10, 20 and so on get a timer, so 100 behaviours carry 10 timers and 2000
            // carry 200.
            if (i % 10 == 0) b->InvokeRepeating(0.1, 0.5, [b] { b->angle = 0; });
        }
    });
    engine.LoadNow("S");
    for (auto _ : state) engine.RunFrame();
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace apo::engine
