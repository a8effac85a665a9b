/*
 * Finds the two ends of the closest approach line and scales them for drawing. Against a body, the
 * craft's conic is tested where it crosses the target's circular orbit, or at the apsis nearest to
 * it. Against another craft, a numeric search over direction angles finds where the two orbits
 * come closest. Either way the craft's next passage time at the chosen point is worked out first,
 * and the target is then placed at that same time.
 */
#include "orbits/closest_approach.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "orbits/kepler.h"

namespace apo::orbits {

namespace {

constexpr double kPi = std::numbers::pi;

// Left squared because the callers only compare distances, which needs no root.
double PlanarSquare(const Double3& a, const Double3& b) {
    double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

std::optional<ClosestApproach::Line> ClosestApproach::DrawClosestApproachPlanet(
    Orbit::Chain& orbits, const CelestialBodyData* target, double globalTime) {
    if (!target) return std::nullopt;
    for (Orbit& conic : orbits) {
        if (conic.orbitType == Orbit::Type::Encounter) continue;
        // Already orbiting the target: the line runs from periapsis (true anomaly 0) to the body's
        // centre.
        if (conic.planet == target)
            return Line{Kepler::GetPosition(conic.periapsis, 0, conic.argumentOfPeriapsis),
                        Double3::zero, target};
        if (target->parentBody && conic.planet == target->parentBody) {
            if (auto line = CalculateClosestApproach(conic, target, globalTime)) return line;
        }
    }
    return std::nullopt;
}

std::optional<ClosestApproach::Line> ClosestApproach::DrawClosestApproachVessel(
    Orbit::Chain& orbits, Orbit::Chain& targetOrbits, double globalTime) {
    // The first pair around the same body that yields a line wins, so earlier conics of the craft
    // take precedence.
    for (Orbit& a : orbits)
        for (Orbit& b : targetOrbits)
            if (a.planet == b.planet)
                if (auto line = CalculateClosestApproach(a, b, globalTime)) return line;
    return std::nullopt;
}

std::optional<ClosestApproach::Line> ClosestApproach::CalculateClosestApproach(
    Orbit& orbit, const CelestialBodyData* target, double globalTime) {
    const double h = target->orbitData.orbitHeightMm * 1000000;
    std::vector<double> candidates;
    // The orbit crosses the target's circle twice, at the same angle before and after periapsis,
    // hence v and -v. Both are timed, since the target may be near only one of them.
    if (orbit.periapsis < h && h < orbit.apoapsis) {
        double v = Kepler::GetTrueAnomalyAtRadius(h, orbit.semiLatusRectum, orbit.eccentricity);
        candidates = {v, -v};
    } else if (orbit.CanPasSOI(h, target->mapData.showClosestApproachDistance)) {
        // Without a crossing, an orbit below the circle is nearest to it at apoapsis, and
        // otherwise at periapsis.
        candidates = {orbit.apoapsis < h ? 3.1415927410125732 : 0.0};
    } else {
        return std::nullopt;
    }
    Line line{Double3::zero, Double3::zero, target->parentBody};
    double best = std::numeric_limits<double>::infinity();
    for (double v : candidates) {
        double t = orbit.GetNextTrueAnomalyPassageTime(globalTime, v);
        // Also skips a NaN passage time (an unreachable anomaly), which compares false.
        if (!(t >= globalTime)) continue;
        Double3 P =
            Kepler::GetPosition(Kepler::GetRadius(orbit.semiLatusRectum, orbit.eccentricity, v), v,
                                orbit.argumentOfPeriapsis);
        Double3 Q = target->GetPosOut(t);
        double d2 = PlanarSquare(P, Q);
        if (d2 <= best) {  // a later candidate wins a tie
            best = d2;
            line.posA = P;
            line.posB = Q;
        }
    }
    return line;
}

std::optional<ClosestApproach::Line> ClosestApproach::CalculateClosestApproach(Orbit& A, Orbit& B,
                                                                               double time) {
    // The search samples a full turn, which an open or cut-off conic does not offer.
    if (A.orbitType != Orbit::Type::Eternal || B.orbitType != Orbit::Type::Eternal)
        return std::nullopt;
    // With equal periods B counts as the longer one.
    Orbit& longer = A._period > B._period ? A : B;
    Orbit& shorter = &longer == &A ? B : A;
    double g = GetIntersectTrueAnomalyGlobal(longer, shorter, time, 15);
    // g is measured from +x and so holds for both orbits; taking off the argument of periapsis
    // makes it A's true anomaly. For g = 2.0 and an argument of 0.5, v is 1.5.
    double v = g - A.argumentOfPeriapsis;
    Line line{Double3::zero, Double3::zero, A.planet};
    double t = A.GetNextTrueAnomalyPassageTime(time, v);
    if (!(t >= time)) return line;
    line.posA = Kepler::GetPosition(Kepler::GetRadius(A.semiLatusRectum, A.eccentricity, v), v,
                                    A.argumentOfPeriapsis);
    line.posB = B.GetPosOut(t);
    return line;
}

double ClosestApproach::GetIntersectTrueAnomalyGlobal(Orbit& A, Orbit& B, double time,
                                                      int maxIterations) {
    double a = A.GetTrueAnomalyOut(time);
    double theta = a + 0.39269908169872414;
    double best = std::numeric_limits<double>::infinity();
    // Eight samples 45 degrees apart cover the turn, so that the refinement starts near the lowest
    // of them. A NaN distance compares false and is passed over.
    for (int c = 0; c < 8; ++c) {
        double candidate = a + c * kPi * 0.25 + 0.39269908169872414;
        double d = GetDistanceSqrtAtHeight(A, B, time, candidate);
        if (d < best) {
            best = d;
            theta = candidate;
        }
    }
    double step = kPi / 4;
    for (int i = 0; i < maxIterations; ++i) {
        // Halved before use, so the first move is 22.5 degrees. Theta moves on each pass, and 15
        // passes bring the step down to about 0.000024 rad.
        step /= 2;
        double up = GetDistanceSqrtAtHeight(A, B, time, theta + step);
        double down = GetDistanceSqrtAtHeight(A, B, time, theta - step);
        theta = up < down ? theta + step : theta - step;
    }
    return theta;
}

// Returns the squared distance between A at direction theta and B at the time A next gets there.
// Theta already includes A's argument of periapsis, so the position is built with an argument of
// 0.
double ClosestApproach::GetDistanceSqrtAtHeight(Orbit& A, Orbit& B, double time, double theta) {
    double v = theta - A.argumentOfPeriapsis;
    double t = A.GetNextTrueAnomalyPassageTime(time, v);
    Double3 P =
        Kepler::GetPosition(Kepler::GetRadius(A.semiLatusRectum, A.eccentricity, v), theta, 0);
    return PlanarSquare(P, B.GetPosOut(t));
}

ClosestApproach::LineGeometry ClosestApproach::SetLine(const Double3& posA, const Double3& posB,
                                                       double zoom) {
    LineGeometry g;
    g.pointA = (posA / 10000).toVector3();
    g.pointB = (posB / 10000).toVector3();
    double length = (posA - posB).magnitude2d() / 10000;
    // A camera at distance 0 (or a broken one) would give infinite dashes.
    float repeat = zoom > 0 ? static_cast<float>(length / zoom * 80) + 0.6f : 1.6f;
    // A line of 1,000,000 m is 100 map units; at zoom 1000 it repeats 100 / 1000 * 80 + 0.6 = 8.6
    // times. Short or distant lines stay at 1.6.
    g.dashRepeat = {std::max(1.6f, std::isfinite(repeat) ? repeat : 1.6f), 1};
    return g;
}

}  // namespace apo::orbits
