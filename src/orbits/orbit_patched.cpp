// How a conic ends: spheres of influence left or entered, the encounter search, chains of
// conics and the time at which time warp must stop.

#include <algorithm>
#include <cmath>

#include "orbits/kepler.h"
#include "orbits/orbit.h"
#include "platform/log/log.h"

namespace apo::orbits {

namespace {

// Tests only the two components in the orbital plane; the Orbit constructor's own check covers z
// as well.
bool Finite(const Double3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The search stops when the craft is this close to a satellite's sphere of influence, m.
constexpr double kEncounterGap = 5;
// A pass that needs more steps than this is reported as Unfinished with the time reached.
constexpr int kMaxPassSteps = 51;

}  // namespace

// Returns seconds, not an angle: the unsigned time between periapsis and the crossing of `height`,
// equal on the inbound and outbound sides. It is NaN where the conic never reaches that height, so
// callers compare with the apsides first.
double Orbit::GetPassAnomaly(double height) const {
    double v = Kepler::GetTrueAnomalyAtRadius(height, semiLatusRectum, eccentricity);
    return std::fabs(Kepler::GetMeanAnomaly(eccentricity, v) / meanMotion);
}

// Tests whether the conic's radial range overlaps the satellite's band at all. It ignores where
// the satellite is, so true only means a search is worthwhile.
bool Orbit::CanPasSOI(double orbitHeight, double SOI) const {
    return periapsis < orbitHeight + SOI && apoapsis > orbitHeight - SOI;
}

// Needs the shape, mean motion and periapsis time already set, as the constructor does. It first
// settles how the conic ends without satellites, then lets ProcessPasses replace that with an
// encounter.
void Orbit::GetOrbitType(double timeIn_, const CelestialBodyData* lastPlanet) {
    orbitType = Type::Eternal;
    orbitEndTime = kInfinity;
    calculatePassesTime = kInfinity;
    nextPlanet = nullptr;
    const double soi = PlanetSOI();
    double cutEnd = 0;
    // An open conic's infinite apoapsis does not exceed the star's infinite sphere, so the
    // eccentricity is tested too.
    if (apoapsis > soi || eccentricity > 1) {
        if (std::isinf(soi)) {
            // Open around the star: it never ends; it heads out along the asymptote.
            orbitEndTime = kInfinity;
            // The radius grows without bound where 1 + e cos v reaches 0; for e = 2 that is
            // acos(-0.5), about 2.094 rad.
            endTrueAnomaly = std::acos(-1 / eccentricity) * Sign(meanMotion);
        } else {
            // The exit is on the outbound side, hence periapsis time plus the travel time to the
            // sphere's edge.
            orbitEndTime = periapsisPassageTime + GetPassAnomaly(soi);
            if (!std::isnan(meanMotion))
                endTrueAnomaly =
                    Kepler::GetTrueAnomalyAtRadius(soi, semiLatusRectum, eccentricity) *
                    Sign(meanMotion);
        }
        orbitType = Type::Escape;
        nextPlanet = planet->parentBody;
        cutEnd = kInfinity;
    } else {
        cutEnd = 0.995 * _period + timeIn_;
    }
    std::vector<Pass> passes;
    for (const CelestialBodyData* satellite : planet->satellites) {
        if (!CanPasSOI(satellite->orbitData.orbitHeightM(), satellite->orbitData.SOI)) continue;
        double delay = 0;
        // The craft starts at the edge of the satellite it just left and would meet it again at
        // once. An infinite delay leaves an escaping conic no window for it; a closed one skips a
        // twentieth of a period.
        if (satellite == lastPlanet) delay = orbitType == Type::Escape ? kInfinity : 0.05 * _period;
        auto more = CreatePasses(orbitType == Type::Escape, timeIn_ + delay, cutEnd, satellite);
        passes.insert(passes.end(), more.begin(), more.end());
        // Set only when some satellite can be reached; otherwise it stays infinite and UpdatePass
        // has nothing to do.
        if (orbitType == Type::Eternal) calculatePassesTime = cutEnd;
    }
    SortPasses(passes);
    ProcessPasses(passes);
}

// Turns the radial band from B to A into time intervals, using the symmetry of the conic about
// periapsis. The cases differ by which apsides lie inside the band.
std::vector<Orbit::Pass> Orbit::CreatePasses(bool isEscape, double cutStart, double cutEnd,
                                             const CelestialBodyData* satellite) const {
    std::vector<Pass> passes;
    const double A = satellite->orbitData.orbitHeightM() + satellite->orbitData.SOI;
    const double B = satellite->orbitData.orbitHeightM() - satellite->orbitData.SOI;
    const double P = _period;
    // A conic without a period passes its periapsis once.
    if (!(P > 0)) isEscape = true;
    double T = periapsisPassageTime;
    if (!isEscape) {
        double first = periapsisPassageTime - P;
        // T becomes the last periapsis at or before cutStart. With P = 100, a passage at 50 and
        // cutStart 270, first is -50, 3.2 truncates to 3 and T is 250.
        T = first + P * std::trunc((cutStart - first) / P);
    }
    // The band lies between the apsides, so it is crossed twice per turn: inbound before the next
    // periapsis and outbound after T. With P = 0 both lie around the single periapsis.
    if (B > periapsis && A < apoapsis) {
        double tA = GetPassAnomaly(A), tB = GetPassAnomaly(B);
        CreatePass(passes, T - tA + P, T - tB + P, cutStart, cutEnd, isEscape, satellite);
        CreatePass(passes, T + tB, T + tA, cutStart, cutEnd, isEscape, satellite);
    } else if (B < periapsis && periapsis < A && A < apoapsis) {
        double tA = GetPassAnomaly(A);
        // Past the half period the craft is already inbound, so the interval around the next
        // periapsis is the one that matters.
        if (cutStart < T + P / 2)
            CreatePass(passes, T - tA, T + tA, cutStart, cutEnd, isEscape, satellite);
        else
            CreatePass(passes, T - tA + P, T + tA + P, cutStart, cutEnd, isEscape, satellite);
    } else if (!isEscape) {
        // Apoapsis lies inside the band, giving one interval centred on it.
        if (A > apoapsis && B < apoapsis && B > periapsis) {
            double tB = GetPassAnomaly(B);
            CreatePass(passes, T + tB, T + P - tB, cutStart, cutEnd, false, satellite);
        } else if (A > apoapsis && B < periapsis) {
            // The whole orbit stays within the band, so the entire window has to be searched.
            passes.emplace_back(cutStart, cutEnd, satellite);
        }
    }
    return passes;
}

// Clips the interval to the window and, for a closed conic, does the same one period later. With P
// = 100, interval 20 to 30 and window 25 to 124.5, it adds 25 to 30 and 120 to 124.5.
void Orbit::CreatePass(std::vector<Pass>& passes, double s, double e, double cutStart,
                       double cutEnd, bool isEscape, const CelestialBodyData* satellite) const {
    if (e > cutStart && s < cutEnd)
        passes.emplace_back(cutStart < s ? s : cutStart, e < cutEnd ? e : cutEnd, satellite);
    if (isEscape) return;
    const double P = _period;
    if (cutStart < e + P && cutEnd > s + P)
        passes.emplace_back(cutStart < s + P ? s + P : cutStart, e + P < cutEnd ? e + P : cutEnd,
                            satellite);
}

void Orbit::SortPasses(std::vector<Pass>& passes) {
    // Stable, so passes with equal start times (overlapping bands) keep their list order and
    // none is dropped; start times at or below 0 sort like any other.
    std::stable_sort(passes.begin(), passes.end(),
                     [](const Pass& a, const Pass& b) { return a.startTime < b.startTime; });
}

// Tries the passes in the order given, so they must be sorted first; the first one that yields an
// encounter ends the conic.
bool Orbit::ProcessPasses(const std::vector<Pass>& passes) {
    for (const Pass& pass : passes) {
        PassResult result = ProcessPasss(pass);
        if (result.kind == PassResult::Kind::Encounter) {
            orbitEndTime = result.time;
            // Evaluating at the encounter time refreshes trueAnomalyOut, which is read just below
            // and later starts the next conic.
            UpdateDynamicVariables(result.time);
            orbitType = Type::Encounter;
            endTrueAnomaly = trueAnomalyOut;
            calculatePassesTime = kInfinity;
            nextPlanet = pass.passPlanet;
            return true;
        }
        // Resume at the earliest unfinished point, not at a later pass's.
        if (result.kind == PassResult::Kind::Unfinished && std::isfinite(calculatePassesTime))
            calculatePassesTime = std::min(calculatePassesTime, result.time);
    }
    return false;
}

// Steps through the pass, each time by an estimate of how long the gap needs to close, so steps
// shrink near the satellite.
Orbit::PassResult Orbit::ProcessPasss(const Pass& pass) {
    const CelestialBodyData& s = *pass.passPlanet;
    const double inner = s.orbitData.orbitHeightM() - s.orbitData.SOI;
    // The body's pull at the band's inner edge, the strongest the craft meets within the band.
    const double g = planet->mass / (inner * inner);
    double t = pass.startTime;
    for (int i = 0; i < kMaxPassSteps; ++i) {
        if (!(t < pass.endTime)) return {PassResult::Kind::None, 0};
        Double3 d = s.GetPosOut(t) - GetPosOut(t);
        double distance = d.magnitude2d();
        double gap = distance - s.orbitData.SOI;
        // Also true when the craft is already inside the sphere, so the root below is taken with a
        // positive gap.
        if (gap < kEncounterGap) return {PassResult::Kind::Encounter, t};
        Double3 u = s.GetVelOut(t) - GetVelOut(t);
        double closing = -Double3::Dot(u, d) / distance;  // positive while the gap shrinks
        // Time for the gap to close at this closing speed growing at 2g: the positive root
        // of g dt^2 + c dt - gap = 0, in the form without cancellation.
        double root = std::sqrt(closing * closing + 4 * g * gap);
        // With g = 1 and gap = 100, closing at 15 gives root 25 and a step of 200 / 40 = 5;
        // receding at 15 gives 40 / 2 = 20.
        double step = closing >= 0 ? 2 * gap / (closing + root) : (root - closing) / (2 * g);
        if (!(step > 0) || !std::isfinite(step)) return {PassResult::Kind::None, 0};
        t += step;
    }
    log::Info("Could not calculate till the end");
    return {PassResult::Kind::Unfinished, t};
}

bool Orbit::UpdatePass(double now) {
    if (orbitType != Type::Eternal || !std::isfinite(calculatePassesTime) || !(_period > 0))
        return false;
    const double P = _period;
    const double cutEnd = now + 0.995 * P;
    std::vector<Pass> passes;
    // The pass geometry covers about one period from its start, so a late call (a long frame
    // at high warp) searches its window in pieces rather than skipping part of it. A window
    // of absurd length is searched in part; the rest is left for the next call.
    double start = calculatePassesTime;
    for (int piece = 0; start < cutEnd && piece < 1000; ++piece) {
        // For P = 100, a search that stopped at 100 and now = 200, the pieces are 100 to 190, 190
        // to 280 and 280 to 299.5.
        double end = std::min(cutEnd, start + 0.9 * P);
        for (const CelestialBodyData* satellite : planet->satellites) {
            if (!CanPasSOI(satellite->orbitData.orbitHeightM(), satellite->orbitData.SOI)) continue;
            auto more = CreatePasses(false, start, end, satellite);
            passes.insert(passes.end(), more.begin(), more.end());
        }
        start = end;
    }
    // Must be stored before ProcessPasses, which may pull it back to an unfinished point or set it
    // to infinity on an encounter.
    calculatePassesTime = start;
    SortPasses(passes);
    return ProcessPasses(passes);
}

double Orbit::GetStopTimeWarpTime() const {
    if (!evaluable_) return timeIn;
    const double H = planet->radius + planet->minTimewarpHeightKm * 1000;
    // Written as a negation so that a NaN periapsis also gives no stop time.
    if (!(periapsis + 10 < H)) return kInfinity;
    double v = Kepler::GetTrueAnomalyAtRadius(H, semiLatusRectum, eccentricity);
    // The whole conic lies below the minimum height: stop warping at once.
    if (std::isnan(v)) return timeIn;
    // Next crossing of the height at this anomaly. A conic without a period crosses once, so a
    // crossing before timeIn counts as never.
    auto next = [&](double anomaly) {
        double t = GetLastTrueAnomalyPassageTime(timeIn, anomaly) + _period;
        if (t < timeIn) t += _period;
        return t < timeIn ? kInfinity : t;
    };
    return std::min(next(v), next(-v));
}

Orbit::Chain Orbit::CalculateOrbits(const Double3& posIn, const Double3& velIn,
                                    const CelestialBodyData* initialPlanet, double globalTime) {
    Chain chain;
    if (initialPlanet == nullptr || !Finite(posIn) || !Finite(velIn) || !std::isfinite(globalTime))
        return chain;
    // Finite but huge components can overflow to infinity minus infinity, which is NaN.
    if (std::isnan(posIn.x * velIn.y - posIn.y * velIn.x)) return chain;
    Orbit first(posIn, velIn, globalTime, initialPlanet, nullptr);
    if (!first.CanEvaluate()) return chain;
    chain.push_back(std::move(first));
    return CalculateOrbits(chain);
}

Orbit::Chain& Orbit::CalculateOrbits(Chain& orbits) {
    while (!orbits.empty() && orbits.size() < static_cast<std::size_t>(maxPatchConics)) {
        // This reference is invalid once push_back reallocates, so it is taken afresh on each
        // turn.
        const Orbit& last = orbits.back();
        const double e = last.eccentricity;
        const double end = last.orbitEndTime;
        if (last.orbitType == Type::Eternal || last.nextPlanet == nullptr || !std::isfinite(end))
            break;
        const double v = last.endTrueAnomaly;
        const double E = Kepler::GetEccentricAnomalyFromTrueAnomaly(v, e);
        Double3 pos, vel;
        const CelestialBodyData* lastPlanet = nullptr;
        // Entering a satellite's sphere: subtracting its state at that time moves the craft into
        // the satellite's frame.
        if (last.orbitType == Type::Encounter) {
            if (orbits.size() >= 2 && orbits[orbits.size() - 2].planet == last.nextPlanet) break;
            double r = Kepler::GetRadius(last.semiLatusRectum, e, v);
            pos = Kepler::GetPosition(r, v, last.argumentOfPeriapsis) -
                  last.nextPlanet->GetPosOut(end);
            vel = Kepler::GetVelocity(last.semiMajorAxis, r, last.meanMotion, E, v, e,
                                      last.argumentOfPeriapsis) -
                  last.nextPlanet->GetVelOut(end);
        } else {
            // The exit after a predicted encounter is not followed yet; the chain can grow past it
            // once the conic before it has been removed.
            if (orbits.size() >= 2 && orbits[orbits.size() - 2].orbitType == Type::Encounter) break;
            double soi = last.planet->orbitData.SOI;
            // Leaving a sphere is the reverse: the body's own state is added to reach its parent's
            // frame, at a radius of exactly the SOI.
            pos =
                Kepler::GetPosition(soi, v, last.argumentOfPeriapsis) + last.planet->GetPosOut(end);
            vel = Kepler::GetVelocity(last.semiMajorAxis, soi, last.meanMotion, E, v, e,
                                      last.argumentOfPeriapsis) +
                  last.planet->GetVelOut(end);
            lastPlanet = last.planet;
        }
        if (!Finite(pos) || !Finite(vel) || std::isnan(pos.x * vel.y - pos.y * vel.x)) break;
        Orbit next(pos, vel, end, last.nextPlanet, lastPlanet);
        if (!next.CanEvaluate()) break;
        orbits.push_back(std::move(next));
    }
    return orbits;
}

}  // namespace apo::orbits
