#include "orbits/orbit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbits/kepler.h"
#include "platform/log/log.h"

namespace apo::orbits {

namespace {

constexpr double kPi = std::numbers::pi;

bool Finite(const Double3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Angular momentum this small against |r||v| is a radial state: no conic to speak of.
constexpr double kRadialRatio = 1e-12;

}  // namespace

const char* Orbit::TypeName(Type type) {
    switch (type) {
        case Type::Eternal:
            return "Eternal";
        case Type::Encounter:
            return "Encounter";
        case Type::Escape:
            return "Escape";
    }
    return "Eternal";
}

double Orbit::PlanetSOI() const {
    // The star has no parent to escape to: its sphere never ends.
    if (planet == nullptr || planet->parentBody == nullptr) return kInfinity;
    return planet->orbitData.SOI;
}

// Elements shared by the full and the light orbit.
void Orbit::ComputeShape(const Double3& r, const Double3& v) {
    const double mu = planet->mass;
    Double3 h = Double3::Cross2d(r, v);
    Double3 ecc = Double3::Cross(v, h) / mu - r.normalized2d();
    eccentricity = ecc.magnitude2d();
    argumentOfPeriapsis = std::atan2(ecc.y, ecc.x);
    semiMajorAxis = -mu / ((std::pow(v.magnitude2d(), 2) / 2 - mu / r.magnitude2d()) * 2);
    // The eccentricity from the vector and the axis from the energy can fall on different
    // sides of 1 by rounding (and a radial state has e = 1 exactly); take the branch from the
    // energy so period and mean motion stay finite.
    if (semiMajorAxis > 0 && !(eccentricity < 1)) {
        eccentricity = std::nextafter(1.0, 0.0);
    } else if (!(semiMajorAxis > 0) && !(eccentricity > 1) && std::isfinite(eccentricity)) {
        eccentricity = std::nextafter(1.0, 2.0);
    }
    if (std::isinf(semiMajorAxis)) {
        // Exactly the escape energy: the parabola as a hyperbola a hair above e = 1.
        double l = h.z * h.z / mu;
        semiMajorAxis = l / (1 - eccentricity * eccentricity);
    }
    periapsis = (1 - eccentricity) * semiMajorAxis;
    apoapsis = eccentricity < 1 ? (1 + eccentricity) * semiMajorAxis : kInfinity;
    semiLatusRectum = periapsis * (1 + eccentricity);  // l = p (1 + e), without dividing
}

Orbit::Orbit(const Double3& posIn, const Double3& velIn, double timeIn_,
             const CelestialBodyData* planet_, const CelestialBodyData* lastPlanet)
    : planet(planet_), timeIn(timeIn_), posOut(posIn), velOut(velIn) {
    // posOut and velOut start as the state itself: an evaluation that fails keeps the craft
    // there instead of at the body's centre.
    lastCalculationTime = -1;
    if (planet == nullptr) {
        evaluable_ = false;
        stopTimeWarpTime = timeIn;
        return;
    }
    ComputeShape(posIn, velIn);
    const double mu = planet->mass;
    const double e = eccentricity;
    double hz = Double3::Cross2d(posIn, velIn).z;
    _period = Kepler::GetPeriod(e, semiMajorAxis, mu);
    meanMotion = Kepler::GetMeanMotion(_period, e, mu, semiMajorAxis) * Sign(hz);

    // The true anomaly from the angle to the periapsis line, not from the radius: at an apsis
    // or on a circle the radius form takes acos of a value rounded past +-1.
    double phi = std::atan2(posIn.y, posIn.x) - argumentOfPeriapsis;
    if (phi > kPi) phi -= Kepler::Tau;
    if (phi < -kPi) phi += Kepler::Tau;
    double M = Kepler::GetMeanAnomaly(e, std::fabs(phi), posIn, argumentOfPeriapsis);

    double shift = 0;
    if (apoapsis > PlanetSOI() || e >= 1)
        _period = 0;
    else
        shift = 10 * _period;
    periapsisPassageTime = M / meanMotion + timeIn - shift;

    double scale = posIn.magnitude2d() * velIn.magnitude2d();
    evaluable_ = std::fabs(hz) > kRadialRatio * scale && std::isfinite(meanMotion) &&
                 meanMotion != 0 && std::isfinite(periapsisPassageTime) &&
                 std::isfinite(semiLatusRectum) && Finite(posIn) && Finite(velIn);
    if (!evaluable_) {
        // Nothing to follow: the craft stays at its state, and time warp stops at once.
        meanMotion = std::isfinite(meanMotion) ? meanMotion : 0;
        periapsisPassageTime = timeIn;
        _period = 0;
        orbitType = Type::Eternal;
        orbitEndTime = kInfinity;
        calculatePassesTime = kInfinity;
        stopTimeWarpTime = timeIn;
        return;
    }
    CacheEvaluationTerms();
    GetOrbitType(timeIn, lastPlanet);
    stopTimeWarpTime = GetStopTimeWarpTime();
}

void Orbit::CacheEvaluationTerms() {
    const double e = eccentricity;
    sqrtEPlus1_ = std::sqrt(1 + e);
    sqrtEMinus1_ = std::sqrt(std::fabs(1 - e));
    sqrtShape_ = std::sqrt(std::fabs(1 - e * e));
    cosArg_ = std::cos(argumentOfPeriapsis);
    sinArg_ = std::sin(argumentOfPeriapsis);
}

Orbit::Orbit(const Double3& posIn, const Double3& velIn, const CelestialBodyData* planet_)
    : planet(planet_), posOut(posIn), velOut(velIn) {
    lastCalculationTime = -1;
    evaluable_ = false;
    if (planet == nullptr) return;
    ComputeShape(posIn, velIn);
    Double3 h = Double3::Cross(posIn, velIn);
    meanMotion = h.z;
    orbitType = (eccentricity < 1 && apoapsis <= PlanetSOI()) ? Type::Eternal : Type::Escape;
    if (std::isnan(h.z)) log::Info("mean motion is nan 1");
}

void Orbit::UpdateDynamicVariables(double newTime) {
    if (lastCalculationTime == newTime) return;
    lastCalculationTime = newTime;
    if (!evaluable_) return;
    double E =
        Kepler::GetEccentricAnomaly((newTime - periapsisPassageTime) * meanMotion, eccentricity);
    if (std::isnan(E)) return;
    const double e = eccentricity, a = semiMajorAxis;
    double v;
    Double3 pos, vel;
    if (e < 1 || e > 1) {
        // The same values as GetTrueAnomaly, GetRadius, GetPosition and GetVelocity, from the
        // half-angle functions of E alone: one solve and one trigonometric pair per time.
        double half = E / 2, sh, ch, sinE, cosE;
        if (e < 1) {
            sh = std::sin(half);
            ch = std::cos(half);
            v = 2 * std::atan2(sqrtEPlus1_ * sh, sqrtEMinus1_ * ch);
            sinE = 2 * sh * ch;
            cosE = 1 - 2 * sh * sh;
        } else {
            sh = std::sinh(half);
            ch = std::cosh(half);
            v = 2 * std::atan2(sqrtEPlus1_ * sh, sqrtEMinus1_ * ch);
            sinE = 2 * sh * ch;
            cosE = 1 + 2 * sh * sh;
        }
        // In the periapsis frame: position a (cos E - e, sqrt(1 - e^2) sin E) for an ellipse,
        // a (cosh H - e, -sqrt(e^2 - 1) sinh H) for a hyperbola (a < 0).
        double px = a * (cosE - e), py = (e < 1 ? a : -a) * sqrtShape_ * sinE;
        double r = a * (1 - e * cosE);
        double speed = a * a * meanMotion / r;
        double wx = -sinE * speed, wy = cosE * sqrtShape_ * speed;
        pos = {cosArg_ * px - sinArg_ * py, sinArg_ * px + cosArg_ * py, 0};
        vel = {cosArg_ * wx - sinArg_ * wy, sinArg_ * wx + cosArg_ * wy, 0};
    } else {
        v = Kepler::GetTrueAnomaly(E, e);
        double r = Kepler::GetRadius(semiLatusRectum, e, v);
        pos = Kepler::GetPosition(r, v, argumentOfPeriapsis);
        vel = Kepler::GetVelocity(a, r, meanMotion, E, v, e, argumentOfPeriapsis);
    }
    // Far out on a hyperbola cosh can overflow; keep the last good state then.
    if (!Finite(pos) || !Finite(vel)) return;
    eccentricAnomnalyOut = E;
    trueAnomalyOut = v;
    posOut = pos;
    velOut = vel;
}

Double3 Orbit::GetPosOut(double newTime) {
    UpdateDynamicVariables(newTime);
    return posOut;
}

Double3 Orbit::GetVelOut(double newTime) {
    UpdateDynamicVariables(newTime);
    return velOut;
}

double Orbit::GetTrueAnomalyOut(double newTime) {
    UpdateDynamicVariables(newTime);
    return trueAnomalyOut;
}

double Orbit::GetEccentricAnomalyOut(double newTime) {
    UpdateDynamicVariables(newTime);
    return eccentricAnomnalyOut;
}

double Orbit::GetLastTrueAnomalyPassageTime(double referenceTime, double trueAnomaly) const {
    double T =
        periapsisPassageTime + Kepler::GetMeanAnomaly(eccentricity, trueAnomaly) / meanMotion;
    // An open conic (also one that ends in an encounter) passes each anomaly once.
    if (orbitType == Type::Escape || !(_period > 0)) return T;
    // Whole periods, counted in double: no 32-bit limit on long games.
    return T + _period * std::trunc((referenceTime - T) / _period);
}

double Orbit::GetNextTrueAnomalyPassageTime(double referenceTime, double trueAnomaly) const {
    return GetLastTrueAnomalyPassageTime(referenceTime, trueAnomaly) + _period;
}

std::vector<Vector3f> Orbit::GenerateOrbitLinePoints(double fromTrueAnomaly, double toTrueAnomaly,
                                                     int resolution) const {
    // A line needs at least one segment; a runaway count would only exhaust memory.
    resolution = std::clamp(resolution, 1, 100000);
    double span = std::fmod(toTrueAnomaly - fromTrueAnomaly, Kepler::Tau);
    std::vector<Vector3f> points;
    points.reserve(static_cast<std::size_t>(resolution) + 1);
    for (int i = 0; i <= resolution; ++i) {
        double v = span / resolution * i + fromTrueAnomaly;
        double r = Kepler::GetRadius(semiLatusRectum, eccentricity, v);
        points.push_back(Kepler::GetPosition(r, v, argumentOfPeriapsis).toVector3());
    }
    return points;
}

}  // namespace apo::orbits
