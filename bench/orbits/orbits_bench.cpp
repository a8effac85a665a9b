// Speed of the on-rails work done every frame: Kepler solves, one conic evaluation, and
// building a full chain of three conics with its encounter searches.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "orbits/kepler.h"
#include "orbits/orbit.h"
#include "orbits/solar_system.h"

namespace {

using apo::orbits::CelestialBodyData;
using apo::orbits::Double3;
using apo::orbits::Kepler;
using apo::orbits::Orbit;
using apo::orbits::SolarSystem;

struct Pair {
    double M, e;
};

std::vector<Pair> Pairs(double eLow, double eHigh) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> M(-1e4, 1e4), e(eLow, eHigh);
    std::vector<Pair> pairs(4096);
    for (auto& p : pairs) p = {M(rng), e(rng)};
    return pairs;
}

// Kepler's equation solved for mean anomalies and eccentricities drawn from [eLow, eHigh].
void Solve(benchmark::State& state, double eLow, double eHigh) {
    auto pairs = Pairs(eLow, eHigh);
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 4095];
        benchmark::DoNotOptimize(Kepler::GetEccentricAnomaly(p.M, p.e));
    }
}

void BM_EllipticalSolve(benchmark::State& state) {
    Solve(state, 0, 0.999);
}
BENCHMARK(BM_EllipticalSolve)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_HyperbolicSolve(benchmark::State& state) {
    Solve(state, 1.001, 50);
}
BENCHMARK(BM_HyperbolicSolve)->Repetitions(9)->ReportAggregatesOnly(true);

const SolarSystem& System() {
    static auto system = [] {
        std::string error;
        return SolarSystem::LoadFile(SolarSystem::FilePath(), &error);
    }();
    return *system;
}

void BM_ConicEvaluation(benchmark::State& state) {
    const CelestialBodyData* earth = System().Find("Earth");
    Orbit o({715000, 0}, {0, 1400}, 0, earth, nullptr);
    double t = 0;
    for (auto _ : state) {
        t += 37.25;  // a new time each call, so the cache never answers
        benchmark::DoNotOptimize(o.GetPosOut(t));
        benchmark::DoNotOptimize(o.GetVelOut(t));
    }
}
BENCHMARK(BM_ConicEvaluation)->Repetitions(9)->ReportAggregatesOnly(true);

// Three conics, each searching bands: Moon escape, Earth escape, then the star's orbit with
// every planet's band to test.
void BM_ThreeConicChain(benchmark::State& state) {
    const CelestialBodyData* moon = System().Find("Moon");
    Double3 pos(-661512.64698463958, 437208.30227189447);
    Double3 vel(-43.424980038828593, -406.72147442576244);
    for (auto _ : state) {
        auto chain = Orbit::CalculateOrbits(pos, vel, moon, 0);
        benchmark::DoNotOptimize(chain.data());
        if (chain.size() != 3) state.SkipWithError("expected three conics");
    }
}
BENCHMARK(BM_ThreeConicChain)->Unit(benchmark::kMicrosecond);

// A transfer that meets the Moon: the encounter search steps through a long pass.
void BM_EncounterChain(benchmark::State& state) {
    const CelestialBodyData* earth = System().Find("Earth");
    const CelestialBodyData* moon = System().Find("Moon");
    const double mu = earth->mass, R = moon->orbitData.orbitHeightM();
    const double rp = earth->radius + 400e3, a = (rp + R) / 2;
    const double transfer = M_PI * std::sqrt(a * a * a / mu), vp = std::sqrt(mu * (2 / rp - 1 / a));
    const double theta = moon->orbitData._meanMotion * transfer + M_PI + 0.004;
    Double3 pos(rp * std::cos(theta), rp * std::sin(theta));
    Double3 vel(vp * std::sin(theta), -vp * std::cos(theta));
    for (auto _ : state) {
        auto chain = Orbit::CalculateOrbits(pos, vel, earth, 0);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_EncounterChain)->Unit(benchmark::kMicrosecond);

// The search for chains worst case: many random departures from low Earth orbit, the slowest
// of which is what a frame can meet.
void BM_RandomChains(benchmark::State& state) {
    const CelestialBodyData* earth = System().Find("Earth");
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<Double3, Double3>> states;
    for (int i = 0; i < 256; ++i) {
        double r = earth->radius + 400e3, angle = unit(rng) * 2 * M_PI;
        double speed = std::sqrt(earth->mass / r) * (1.35 + 0.1 * unit(rng));
        states.push_back({{r * std::cos(angle), r * std::sin(angle)},
                          {-speed * std::sin(angle), speed * std::cos(angle)}});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = states[i++ & 255];
        auto chain = Orbit::CalculateOrbits(s.first, s.second, earth, 0);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_RandomChains)->Unit(benchmark::kMicrosecond);

// The costliest single conic: a closed orbit of the star that crosses every planet's band
// twice a period, so each pass is stepped through.
void BM_StarOrbitThroughEveryBand(benchmark::State& state) {
    const CelestialBodyData* sun = System().root();
    const double rp = 3e9, ra = 1.2e11, a = (rp + ra) / 2;
    const double vp = std::sqrt(sun->mass * (2 / rp - 1 / a));
    int passes = 0;
    for (auto _ : state) {
        auto chain = Orbit::CalculateOrbits({rp, 0}, {0, -vp}, sun, 0);
        benchmark::DoNotOptimize(chain.data());
        passes = static_cast<int>(chain.size());
    }
    state.counters["conics"] = passes;
}
BENCHMARK(BM_StarOrbitThroughEveryBand)->Unit(benchmark::kMicrosecond);

}  // namespace
