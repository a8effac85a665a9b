/*
 * Turns a craft's chain of conics, and the bodies' circular orbits, into point lists for drawing.
 * CalculateOrbitLines goes through up to three conics, sending escapes and encounters to ConicArc
 * and the rest to ConicEllipse, then hides the lines that got nothing this time. The pack is
 * reused between calls, so its flags and points have to be brought up to date on each one. Point
 * order matters, because the fade runs along it.
 */
#include "map/orbit_lines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/map_view.h"
#include "orbits/kepler.h"

namespace apo::map {
namespace {

using orbits::Double3;
using orbits::Orbit;

constexpr double kTau = 2 * std::numbers::pi;

double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

void Hide(OrbitLine& line) {
    line.shown = false;
    line.points.clear();
}

}  // namespace

void OrbitLinesPack::HideAll() {
    // The flag spares repeated clearing; CalculateOrbitLines resets it whenever a chain is
    // present.
    if (hidden) return;
    hidden = true;
    Hide(elliptical);
    for (OrbitLine& line : procedual) Hide(line);
}

std::vector<Double3> ConicArc(const Orbit& o, double from, double to, int resolution) {
    resolution = std::clamp(resolution, 1, 100000);
    // fmod keeps the sign of to - from, which sets the drawing direction. A difference of exactly
    // one turn gives a span of 0, so a closed conic needs ConicEllipse.
    const double span = std::fmod(to - from, kTau);
    std::vector<Double3> points;
    points.reserve(std::size_t(resolution) + 1);
    for (int i = 0; i <= resolution; ++i) {
        const double v = span / resolution * i + from;
        const double r = orbits::Kepler::GetRadius(o.semiLatusRectum, o.eccentricity, v);
        // Beyond the asymptote the conic equation gives a negative radius: no such point.
        if (!(r > 0) || !std::isfinite(r)) continue;
        points.push_back(orbits::Kepler::GetPosition(r, v, o.argumentOfPeriapsis) / kMapScale);
    }
    return points;
}

std::vector<Double3> ConicEllipse(const Orbit& o, double startE, int resolution) {
    resolution = std::clamp(resolution, 3, 100000);
    const double e = o.eccentricity;
    const double a = o.semiMajorAxis / kMapScale;
    const double root = 1 - e * e;
    // A conic that is not an ellipse would need the root of a negative number; it collapses to a
    // flat line instead of giving NaN.
    const double b = root > 0 ? a * std::sqrt(root) : 0;
    const double s = Sign(o.meanMotion);
    const double c = std::cos(o.argumentOfPeriapsis), sn = std::sin(o.argumentOfPeriapsis);
    std::vector<Double3> points;
    points.reserve(std::size_t(resolution) + 1);
    for (int i = 0; i <= resolution; ++i) {
        // Against the motion, so the line's start sits where the craft entered the conic.
        const double E =
            i == resolution ? startE : startE - (s == 0 ? 1 : s) * kTau * i / resolution;
        // Measured from the focus, where the body is: at E = 0, x is a * (1 - e), the periapsis
        // distance. The line below turns this by the argument of periapsis.
        const double x = a * (std::cos(E) - e), y = b * std::sin(E);
        points.push_back({x * c - y * sn, x * sn + y * c, 0});
    }
    return points;
}

void CalculateOrbitLines(OrbitLinesPack& pack, Orbit::Chain& orbits, double globalTime) {
    if (orbits.empty()) {
        pack.HideAll();
        return;
    }
    pack.hidden = false;
    bool procedualActive[3] = {false, false, false};
    bool ellipticalActive = false;
    const std::size_t count = std::min<std::size_t>(orbits.size(), 3);
    for (std::size_t k = 0; k < count; ++k) {
        Orbit& o = orbits[k];
        // Nearly parabolic conics are skipped, which leaves their slot inactive and has it cleared
        // at the end.
        if (o.eccentricity > 0.9999999 && o.eccentricity <= 1) continue;
        if (!o.CanEvaluate()) continue;
        const double s = Sign(o.meanMotion);
        if (o.orbitType == Orbit::Type::Escape || o.orbitType == Orbit::Type::Encounter) {
            OrbitLine& line = pack.procedual[k];
            line.body = o.planet;
            line.endAlpha = 0.2f;
            if (o.orbitType == Orbit::Type::Escape) {
                // The arc is symmetric about periapsis, so it also covers the part the craft has
                // already passed.
                line.points = ConicArc(o, -o.endTrueAnomaly, o.endTrueAnomaly, kArcResolution);
                line.startAlpha = 0.05f;
            } else {
                // A conic in progress is drawn from the craft's present place, a future one from
                // its entry.
                const double from = o.GetTrueAnomalyOut(std::max(globalTime, o.timeIn));
                // Adds about two turns along the motion so that the difference takes the motion's
                // sign; ConicArc's fmod removes whole turns again. Going from 3 to 1 with positive
                // motion, 1 + 12.566 - 3 = 10.566 reduces to 4.283, onwards through 2 pi, where a
                // plain 1 - 3 would run backwards.
                const double to = o.endTrueAnomaly + s * 12.566370964050293;
                line.points = ConicArc(o, from, to, kArcResolution);
                line.startAlpha = k == 0 ? 0.05f : 0.2f;
            }
            // A line needs two points, and ConicArc may have dropped some.
            procedualActive[k] = line.points.size() >= 2;
        } else {
            OrbitLine& line = pack.elliptical;
            line.body = o.planet;
            line.startAlpha = 0.2f;
            line.endAlpha = 0.2f;
            double startE = 0;
            if (k > 0 && orbits[k - 1].orbitType == Orbit::Type::Escape) {
                // The faint start of the line sits at the entry point.
                line.startAlpha = 0.05f;
                startE = o.GetEccentricAnomalyOut(orbits[k - 1].orbitEndTime);
            } else {
                // The faint start trails the craft.
                startE = o.GetEccentricAnomalyOut(globalTime);
            }
            // A failed anomaly just moves the start of the loop to periapsis; the ellipse itself
            // stays whole.
            if (!std::isfinite(startE)) startE = 0;
            line.points = ConicEllipse(o, startE, kEllipseResolution);
            ellipticalActive = true;
        }
    }
    pack.elliptical.shown = ellipticalActive;
    if (!ellipticalActive) pack.elliptical.points.clear();
    for (int k = 0; k < 3; ++k) {
        // Slots follow the chain index, so one unused in this call may still hold points from an
        // earlier one.
        pack.procedual[k].shown = procedualActive[k];
        if (!procedualActive[k]) pack.procedual[k].points.clear();
    }
}

double BodyAngle(const orbits::CelestialBodyData& body, double globalTime) {
    return std::fmod(globalTime * body.orbitData._meanMotion, kTau);
}

std::vector<Double3> BodyOrbitLine(const orbits::CelestialBodyData& body, double globalTime,
                                   int resolution) {
    resolution = std::clamp(resolution, 3, 100000);
    const double r = body.orbitData.orbitHeightM() / kMapScale;
    const double start = BodyAngle(body, globalTime);
    // Back along the path: against the body's motion.
    const double dir = body.orbitData._meanMotion > 0 ? -1.0 : 1.0;
    std::vector<Double3> points;
    points.reserve(std::size_t(resolution) + 1);
    for (int i = 0; i <= resolution; ++i) {
        // The last step uses 0, repeating the first angle exactly so that the circle closes.
        const double a = start + dir * kTau * (i == resolution ? 0 : i) / resolution;
        points.push_back({std::cos(a) * r, std::sin(a) * r, 0});
    }
    return points;
}

}  // namespace apo::map
