/*
 * Builds the map's planning marks as plain vertices, with no drawing of its own. The wedge and the
 * burn arc each start from the transfer window data, take an angle from TransferWindow and fill a
 * Band. The closest-approach lines come from ClosestApproach in metres and pass through one shared
 * conversion to map units. Each entry point except the unit band returns nullopt when there is
 * nothing to show, so callers must test the result.
 */
#include "map/map_markers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/map_view.h"
#include "orbits/kepler.h"

namespace apo::map {
namespace {

using orbits::Double3;
using orbits::Orbit;
using orbits::TransferWindow;

std::optional<ApproachLine> ToApproach(const std::optional<orbits::ClosestApproach::Line>& line,
                                       double zoom) {
    // No line from the search means no mark, so both callers can pass their result on untested.
    if (!line) return std::nullopt;
    const auto g = orbits::ClosestApproach::SetLine(line->posA, line->posB, zoom);
    ApproachLine out;
    out.a = line->posA / kMapScale;
    out.b = line->posB / kMapScale;
    out.parent = line->markerParent;
    // Both ends matter: at least one dash keeps a short line visible, and 400 bounds the count
    // when the view is close to a long line.
    out.dashes = std::clamp(int(g.dashRepeat.x), 1, 400);
    // One NaN or infinity makes the whole sum non-finite, so a single test covers all four
    // coordinates.
    if (!std::isfinite(out.a.x + out.a.y + out.b.x + out.b.y)) return std::nullopt;
    return out;
}

}  // namespace

Band GenerateMeshPlanetTW(float widthPercent, float angularSize) {
    Band band;
    for (int k = 0; k < Band::kPairs; ++k) {
        const float angle = float(k) * angularSize;
        const Double3 outer{std::cos(angle), std::sin(angle), 0};
        band.vertices[2 * k] = outer;
        // widthPercent is a fraction: 0.05 puts the inner edge at 0.95 of the radius.
        band.vertices[2 * k + 1] = outer * (1 - widthPercent);
    }
    return band;
}

std::optional<Band> PlanetMarker(const TransferWindow::Data& data, double globalTime, double zoom) {
    const auto degrees = TransferWindow::PlanetMarkerDegrees(data, globalTime);
    if (!degrees || !data.firstNeighbour || !data.secondNeighbour) return std::nullopt;
    const double r1 = data.firstNeighbour->orbitData.orbitHeightM();
    const double r2 = data.secondNeighbour->orbitData.orbitHeightM();
    // A negative sy flips the wedge across the x axis when the second orbit is not the smaller
    // one. The flip must precede the turn below, or it would mirror the phase angle too.
    const double sx = r1 / kMapScale, sy = (r1 > r2 ? 1 : -1) * r1 / kMapScale;
    Band band = GenerateMeshPlanetTW(0.05f, 0.006f);
    const double a = double(*degrees) * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    for (Double3& v : band.vertices) {
        const double x = v.x * sx, y = v.y * sy;
        v = {x * c - y * s, x * s + y * c, 0};
    }
    band.parent = data.firstNeighbour->parentBody;
    // Full strength comes once the camera distance reaches half of r1. At a quarter of r1 the
    // ratio is 0.5, giving 0.5 * 0.2 + 0.05 = 0.15.
    band.alpha = std::clamp(float(zoom * kMapScale / (r1 * 0.5)), 0.0f, 1.0f) * 0.2f + 0.05f;
    return band;
}

std::optional<Band> GenerateMeshOrbitTW(float ejectionAngle, const Orbit& orbit) {
    const double e = orbit.eccentricity;
    const double l = orbits::Kepler::GetSemiLatusRectum(orbit.periapsis, e);
    const double s = orbit.meanMotion > 0 ? 1.0 : (orbit.meanMotion < 0 ? -1.0 : 0.0);
    const double soi = orbit.planet ? orbit.planet->orbitData.SOI : Orbit::kInfinity;
    for (double angle : {double(ejectionAngle), double(ejectionAngle) + 0.2 * s}) {
        const double r =
            std::fabs(orbits::Kepler::GetRadius(l, e, angle - orbit.argumentOfPeriapsis));
        // The negated comparison also rejects a NaN radius. The tested ends match the mesh below:
        // 20 steps of 0.01 make 0.2 rad.
        if (!(r <= soi) || r > 1.35 * orbit.periapsis) return std::nullopt;
    }
    Band band;
    for (int k = 0; k < Band::kPairs; ++k) {
        const float theta = float(k) * 0.01f * float(s) + ejectionAngle;
        const double r = orbits::Kepler::GetRadius(l, e, theta - orbit.argumentOfPeriapsis);
        const Double3 outer = Double3{std::cos(theta), std::sin(theta), 0} * (r / kMapScale);
        band.vertices[2 * k] = outer;
        band.vertices[2 * k + 1] = outer * 0.915;
    }
    band.parent = orbit.planet;
    band.alpha = 0.8f;
    return band;
}

std::optional<Band> OrbitMarker(const Orbit::Chain& orbits, const TransferWindow::Data& data,
                                double globalTime) {
    const auto marker = TransferWindow::PositionOrbitMarker(orbits, data, globalTime);
    if (!marker || orbits.empty()) return std::nullopt;
    return GenerateMeshOrbitTW(marker->angle, orbits.front());
}

std::optional<ApproachLine> ClosestApproachToPlanet(Orbit::Chain& orbits,
                                                    const orbits::CelestialBodyData* target,
                                                    double globalTime, double zoom) {
    return ToApproach(
        orbits::ClosestApproach::DrawClosestApproachPlanet(orbits, target, globalTime), zoom);
}

std::optional<ApproachLine> ClosestApproachToVessel(Orbit::Chain& orbits,
                                                    Orbit::Chain& targetOrbits, double globalTime,
                                                    double zoom) {
    return ToApproach(
        orbits::ClosestApproach::DrawClosestApproachVessel(orbits, targetOrbits, globalTime), zoom);
}

}  // namespace apo::map
