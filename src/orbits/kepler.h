#pragma once
// Two-body functions on planar conics. Angles in radians; `mass` and `planetMass` are the
// body's gravitational parameter (m^3/s^2). e is the eccentricity, l the semi-latus rectum,
// p the periapsis radius, sma the semi-major axis (negative for hyperbolas). The anomaly E is
// eccentric for e < 1, hyperbolic for e > 1, and tan(v/2) for e = 1.

#include "orbits/double3.h"

namespace apo::orbits {

class CelestialBodyData;

// -1, 0 or 1 with the sign of v.
inline double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

struct Kepler {
    static constexpr double Tau = 6.283185307179586;
    static constexpr int maxIterations = 50;
    static constexpr double tolerance = 1e-5;

    static double GetSemiLatusRectum(double p, double e);
    static double GetPeriod(double e, double sma, double mass);
    static double GetMeanMotion(double period, double e, double planetMass, double sma);
    static double GetTrueAnomaly(double E, double e);
    static double GetRadius(double l, double e, double v);
    // Unsigned v in [0, pi] at radius r; NaN where the conic never reaches r.
    static double GetTrueAnomalyAtRadius(double r, double l, double e);
    static Double3 GetVelocity(double a, double r, double n, double E, double v, double e,
                               double arg);
    static double GetEccentricAnomaly(double M, double e);
    static double GetEccentricAnomalyFromTrueAnomaly(double trueAnomaly, double e);
    // Negated mean anomaly of posIn, signed by its side of the periapsis line (orbit building).
    static double GetMeanAnomaly(double e, double trueAnomaly, const Double3& posIn, double arg);
    static double GetMeanAnomaly(double e, double trueAnomaly);
    static double GetSemiMajorAxis(double p, double e);
    static double NewtonElliptical(double M, double e, int count);
    static double NewtonHyperbolic(double M, double e);
    static double NewtonParabolic(double M, double e, int count);
    static Double3 GetPosition(double r, double v, double arg);
    static double GetPhaseAngle(double currentSma, double destinationSma);
    static double GetPhaseAngle(const CelestialBodyData& departurePlanet,
                                const CelestialBodyData& destinationBody);
    static double GetEjectionAngle(double escapeVelocity, double targetPeriapsis, double mass,
                                   double SOI);
};

}  // namespace apo::orbits
