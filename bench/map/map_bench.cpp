// One frame of the map's game work with two crafts: a fresh chain for each (a Moon transfer
// and a low orbit, as for crafts flying in real time), both orbit-line packs, the closest
// approach to the Moon and between the crafts, both transfer-window bands, and every draw item
// of bodies, lines and markers. Against it, the raw orbit library building the two chains alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "map/map_draw.h"
#include "map/map_markers.h"
#include "map/map_view.h"
#include "map/orbit_lines.h"
#include "orbits/solar_system.h"
#include "orbits/transfer_window.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "terrain/terrain_catalogue.h"

namespace {

using namespace apo;
using orbits::Double3;
using orbits::Orbit;

// Works out two departure states once, then times the same pair of orbit chains with the map's
// work around them and without it. Both benchmarks fetch the shared static through Get() before
// their loops, so loading the content stays untimed. Both step the same clock from 100 in
// sixtieths, which makes the difference between them the cost of the map layer. In the map frame
// the chains come first, lines and markers are derived from them into a MapFrame, and Draw turns
// that into items.
struct Setup {
    std::unique_ptr<orbits::SolarSystem> system;
    std::unique_ptr<terrain::TerrainCatalogue> terrains;
    const orbits::CelestialBodyData* earth = nullptr;
    const orbits::CelestialBodyData* moon = nullptr;
    Double3 r1, v1, r2, v2;

    Setup() {
        std::string error;
        system = orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(APOAPSIS_CONTENT_DIR),
                                               &error);
        terrains = terrain::TerrainCatalogue::Load(*system, APOAPSIS_CONTENT_DIR);
        earth = system->Find("Earth");
        moon = system->Find("Moon");
        const double r0 = earth->radius + 100000, rm = moon->orbitData.orbitHeightM();
        const double a = (r0 + rm) / 2;
        // Half the period of the transfer ellipse, whose long axis is r0 + rm. mass serves
        // directly as the gravitational parameter, here and in the speeds below, so no constant G
        // appears.
        const double T = 3.141592653589793 * std::sqrt(a * a * a / earth->mass);
        // The far end of the ellipse lies half a turn from the start, hence the pi taken from the
        // angle the Moon sweeps in T. The last term shifts the aim by 0.3 SOI along the Moon's
        // orbit, off its centre.
        const double theta =
            moon->orbitData._meanMotion * T - 3.141592653589793 - 0.3 * moon->orbitData.SOI / rm;
        const double s = std::sqrt(earth->mass * (2 / r0 - 1 / a));
        // Velocity is square to the radius and clockwise: theta = 0 would give (r0, 0) and (0,
        // -s), the same sense as the low orbit below.
        r1 = {r0 * std::cos(theta), r0 * std::sin(theta), 0};
        v1 = {s * std::sin(theta), -s * std::cos(theta), 0};
        r2 = {r0, 0, 0};
        v2 = {0, -std::sqrt(earth->mass / r0), 0};
    }
};

Setup& Get() {
    static Setup setup;
    return setup;
}

void BM_MapFrameTwoChains(benchmark::State& state) {
    Setup& s = Get();
    map::MapView view(*s.system);
    view.InitializeMap(s.earth);
    view.UpdateMapPosition({0, 0, 0});
    view.UpdateMapZoom(5000);
    view.targetPlanet = s.moon;
    view.transferWindowData = orbits::TransferWindow::Data::GetTransferType(s.earth, s.moon);
    map::MapDrawing drawing(view, s.terrains.get());
    render::Camera camera;
    camera.position = {0, 0, -5000};
    render::DrawList list;
    double t = 100;
    for (auto _ : state) {
        t += 1.0 / 60;
        view.BeginFrame(t);
        // The list outlives the loop, so without this each frame would add its items to the last
        // one's.
        list.Clear();
        Orbit::Chain a = Orbit::CalculateOrbits(s.r1, s.v1, s.earth, t);
        Orbit::Chain b = Orbit::CalculateOrbits(s.r2, s.v2, s.earth, t);
        map::MapFrame frame;
        map::CalculateOrbitLines(frame.mainLines, a, t);
        map::CalculateOrbitLines(frame.selectedLines, b, t);
        frame.closestApproachPlanet = map::ClosestApproachToPlanet(a, s.moon, t, view.Zoom());
        frame.closestApproachVessel = map::ClosestApproachToVessel(b, a, t, view.Zoom());
        frame.transferWindowPlanet = map::PlanetMarker(view.transferWindowData, t, view.Zoom());
        frame.transferWindowOrbit = map::OrbitMarker(b, view.transferWindowData, t);
        drawing.Draw(list, view, frame, camera, {720, 1280});
        benchmark::DoNotOptimize(list.Size());
    }
}
BENCHMARK(BM_MapFrameTwoChains)->Unit(benchmark::kMicrosecond);

void BM_RawTwoChains(benchmark::State& state) {
    Setup& s = Get();
    double t = 100;
    for (auto _ : state) {
        t += 1.0 / 60;
        Orbit::Chain a = Orbit::CalculateOrbits(s.r1, s.v1, s.earth, t);
        Orbit::Chain b = Orbit::CalculateOrbits(s.r2, s.v2, s.earth, t);
        benchmark::DoNotOptimize(a.size() + b.size());
    }
}
BENCHMARK(BM_RawTwoChains)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main(), which has to stand at global scope, so it follows the closing of the
// namespace.
BENCHMARK_MAIN();
