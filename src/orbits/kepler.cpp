#include "orbits/kepler.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "orbits/celestial_body_data.h"

namespace apo::orbits {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// How far (l/r - 1) may pass +-e through rounding alone and still count as the apsis.
constexpr double kApsisSlack = 1e-12;

// Hyperbolic anomaly from an unsigned true anomaly. Same value as ln(c + sqrt(c^2 - 1)) with
// c = (cos v + e) / (e cos v + 1), without the cancellation near periapsis.
double UnsignedHyperbolicAnomaly(double e, double v) {
    return 2 * std::atanh(std::fabs(std::tan(v / 2)) * std::sqrt((e - 1) / (e + 1)));
}

double EllipticResidual(double E, double e, double M) {
    return E - e * std::sin(E) - M;
}
double HyperbolicResidual(double H, double e, double M) {
    return e * std::sinh(H) - H - M;
}

// Root of E - e sin E = M inside [M - e, M + e], where the function changes sign.
double BisectElliptical(double M, double e) {
    double lo = M - e, hi = M + e;
    for (int i = 0; i < 200 && lo < hi; ++i) {
        double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        if (EllipticResidual(mid, e, M) < 0)
            lo = mid;
        else
            hi = mid;
    }
    return lo + (hi - lo) / 2;
}

struct RawSolve {
    double value;
    bool converged;
    double s, c;  // sin and cos (or sinh and cosh) at value
};

// The plain iteration with its restarts at M nudged up by 1e-5.
RawSolve RawElliptical(double M, double e, int count) {
    for (;;) {
        double E = M;
        double s = std::sin(E), c = std::cos(E);
        // The first iteration is taken from sin 0, cos 0 and returns M itself.
        if (std::fabs(E - e * s - M) < Kepler::tolerance) return {E, true, s, c};
        int budget = count * Kepler::maxIterations - 1;
        for (int i = 0; i < budget; ++i) {
            E = E - (E - e * s - M) / (1 - e * c);
            s = std::sin(E);
            c = std::cos(E);
            if (std::fabs(E - e * s - M) < Kepler::tolerance) return {E, true, s, c};
        }
        if (count > 3) return {E, false, s, c};
        M += 0.00001;
        ++count;
    }
}

// sinh and cosh from one exponential.
void SinhCosh(double H, double& sh, double& ch) {
    if (std::fabs(H) < 0.5) {
        sh = std::sinh(H);  // the exponential form cancels near 0
        ch = std::cosh(H);
        return;
    }
    double x = std::exp(H), inv = 1 / x;
    sh = (x - inv) / 2;
    ch = (x + inv) / 2;
}

// Below this slope a Newton step from the tolerance is not yet precise enough.
constexpr double kFlatSlope = 0.3;

}  // namespace

double Kepler::GetSemiLatusRectum(double p, double e) {
    if (e == 0) return p;
    if (e == 1) return 2 * p;
    if (e < 1) return (1 - e * e) * p / (1 - e);
    return (e * e - 1) * p / (e - 1);
}

double Kepler::GetPeriod(double, double sma, double mass) {
    return Tau * std::sqrt(std::pow(sma, 3) / mass);
}

double Kepler::GetMeanMotion(double period, double e, double planetMass, double sma) {
    if (e < 1) return Tau / period;
    return std::sqrt(planetMass / std::pow(-sma, 3));
}

double Kepler::GetTrueAnomaly(double E, double e) {
    if (e < 1)
        return 2 *
               std::atan2(std::sqrt(1 + e) * std::sin(E / 2), std::sqrt(1 - e) * std::cos(E / 2));
    if (e > 1)
        return 2 *
               std::atan2(std::sqrt(e + 1) * std::sinh(E / 2), std::sqrt(e - 1) * std::cosh(E / 2));
    if (e == 1) return 2 * std::atan(E);
    return E;
}

double Kepler::GetRadius(double l, double e, double v) {
    return l / (e * std::cos(v) + 1);
}

double Kepler::GetTrueAnomalyAtRadius(double r, double l, double e) {
    double q = l / r - 1;  // e cos v at radius r
    // Apsis and circular states land a rounding error past +-e; those are the apsides.
    if (q > e) return q - e <= kApsisSlack ? 0 : kNaN;
    if (q < -e) return -e - q <= kApsisSlack ? kPi : kNaN;
    if (e == 0) return 0;  // a circle reaches its radius everywhere
    return std::acos(q / e);
}

Double3 Kepler::GetVelocity(double a, double r, double n, double E, double v, double e,
                            double arg) {
    double s = a * a * n / r;
    Double3 direction;
    if (e < 1) {
        direction = {-std::sin(E), std::cos(E) * std::sqrt(1 - e * e)};
    } else if (e > 1) {
        direction = {-std::sinh(E), std::cosh(E) * std::sqrt(e * e - 1)};
    } else {
        direction = Double3(-std::sin(v) / (std::cos(v) + 1), 1).normalized2d();
        s = std::sqrt(2 / r * (n * n * a * a * a));
    }
    Double3 w = direction * s;
    double c = std::cos(arg), sn = std::sin(arg);
    return {c * w.x - sn * w.y, sn * w.x + c * w.y, 0};
}

double Kepler::GetEccentricAnomaly(double M, double e) {
    if (e < 1) return NewtonElliptical(M, e, 1);
    if (e > 1) return NewtonHyperbolic(M, e);
    if (e == 1) return NewtonParabolic(M, e, 1);
    return M;
}

double Kepler::GetEccentricAnomalyFromTrueAnomaly(double trueAnomaly, double e) {
    if (e < 1) return 2 * std::atan(std::tan(trueAnomaly / 2) / std::sqrt((1 + e) / (1 - e)));
    if (e >= 1) return UnsignedHyperbolicAnomaly(e, trueAnomaly) * Sign(trueAnomaly);
    return 0;
}

double Kepler::GetMeanAnomaly(double e, double trueAnomaly, const Double3& posIn, double arg) {
    double M = 0;
    if (e < 1) {
        double E = 2 * std::atan(std::tan(trueAnomaly / 2) / std::sqrt((1 + e) / (1 - e)));
        M = E - e * std::sin(E);
    } else if (e >= 1) {
        double H = UnsignedHyperbolicAnomaly(e, trueAnomaly);
        M = e * std::sinh(H) - H;
    }
    double phi = std::atan2(posIn.y, posIn.x) - arg;
    if (phi > kPi) phi -= Tau;
    if (phi < -kPi) phi += Tau;
    return phi > 0 ? -M : M;
}

double Kepler::GetMeanAnomaly(double e, double trueAnomaly) {
    if (e < 1) {
        double E = 2 * std::atan(std::tan(trueAnomaly / 2) / std::sqrt((1 + e) / (1 - e)));
        return E - e * std::sin(E);
    }
    double H = UnsignedHyperbolicAnomaly(e, trueAnomaly);
    return (e * std::sinh(H) - H) * Sign(trueAnomaly);
}

double Kepler::GetSemiMajorAxis(double p, double e) {
    if (e > 1) return -p / (e - 1);
    if (e < 1) return p / (1 - e);
    if (e == 1) return kInf;
    return kNaN;
}

double Kepler::NewtonElliptical(double M, double e, int count) {
    RawSolve raw = RawElliptical(M, e, count);
    if (!(e >= 0 && e < 1) || !std::isfinite(M)) return raw.value;
    // The root lies within e of M; a nudged restart can wander outside, so bisect there.
    double lo = M - e, hi = M + e;
    double E = raw.value, s = raw.s, c = raw.c;
    if (!raw.converged || !(E >= lo && E <= hi)) {
        E = BisectElliptical(M, e);
        s = std::sin(E);
        c = std::cos(E);
    }
    // Finish past the tolerance, which alone leaves metres of error on large orbits: one
    // Halley step (cubic) from where the solve stopped, and in the flat region near
    // periapsis at e close to 1 further checked Newton steps.
    double f = E - e * s - M;
    if (f == 0) return E;
    double slope = 1 - e * c;
    if (slope > kFlatSlope) {
        double next = E - 2 * f * slope / (2 * slope * slope - f * e * s);
        return (next >= lo && next <= hi) ? next : E;
    }
    for (int i = 0; i < 8 && f != 0; ++i) {
        double next = E - f / (1 - e * std::cos(E));
        if (!(next >= lo && next <= hi)) break;
        double fNext = EllipticResidual(next, e, M);
        if (!(std::fabs(fNext) < std::fabs(f))) break;
        E = next;
        f = fNext;
    }
    return E;
}

double Kepler::NewtonHyperbolic(double M, double e) {
    // e sinh H - H is odd: solve for |M| from the positive side, where Newton cannot run
    // into the flat region around 0 and overflow.
    if (M < 0) return -NewtonHyperbolic(-M, e);
    double H = std::log(2 * M / e + 1.8);
    double sh, ch;
    SinhCosh(H, sh, ch);
    double next = 0;
    bool converged = false;
    for (int i = 0; i < 20 * maxIterations; ++i) {
        next = H - (e * sh - H - M) / (e * ch - 1);
        SinhCosh(next, sh, ch);
        H = next;
        if (std::fabs(e * sh - next - M) < tolerance) {
            converged = true;
            break;
        }
    }
    if (!(e > 1) || !std::isfinite(M)) return next;
    double hi = std::asinh(M / (e - 1));  // e sinh H - H >= (e - 1) sinh H
    if (!converged || !(next >= 0 && next <= hi)) {
        double lo = 0;
        for (int i = 0; i < 200 && lo < hi; ++i) {
            double mid = lo + (hi - lo) / 2;
            if (mid <= lo || mid >= hi) break;
            if (HyperbolicResidual(mid, e, M) < 0)
                lo = mid;
            else
                hi = mid;
        }
        next = lo + (hi - lo) / 2;
        SinhCosh(next, sh, ch);
    }
    double f = e * sh - next - M;
    if (f == 0) return next;
    double slope = e * ch - 1;
    if (slope > kFlatSlope) {
        double polished = next - 2 * f * slope / (2 * slope * slope - f * e * sh);
        return std::isfinite(polished) ? polished : next;
    }
    for (int i = 0; i < 8 && f != 0; ++i) {
        double polished = next - f / (e * std::cosh(next) - 1);
        double fPolished = HyperbolicResidual(polished, e, M);
        if (!(std::fabs(fPolished) < std::fabs(f))) break;
        next = polished;
        f = fPolished;
    }
    return next;
}

double Kepler::NewtonParabolic(double M, double, int count) {
    double D = M;
    double next = M;
    bool converged = std::fabs(D + D * D * D / 3 - M) < tolerance;
    for (int i = 1; i < count * maxIterations && !converged; ++i) {
        next = D - (D + D * D * D / 3 - M) / (D * D + 1);
        converged = std::fabs(next + next * next * next / 3 - M) < tolerance;
        D = next;
    }
    // Barker's equation has a closed form; it rescues the rare unconverged case.
    if (!converged && std::isfinite(M)) next = 2 * std::sinh(std::asinh(1.5 * M) / 3);
    double f = next + next * next * next / 3 - M;
    for (int i = 0; i < 8 && f != 0; ++i) {
        double polished = next - f / (next * next + 1);
        double fPolished = polished + polished * polished * polished / 3 - M;
        if (!(std::fabs(fPolished) < std::fabs(f))) break;
        next = polished;
        f = fPolished;
    }
    return next;
}

Double3 Kepler::GetPosition(double r, double v, double arg) {
    return {r * std::cos(v + arg), r * std::sin(v + arg), 0};
}

double Kepler::GetPhaseAngle(double currentSma, double destinationSma) {
    double transfer = (currentSma + destinationSma) / 2;
    return kPi - kPi / std::sqrt(std::pow(destinationSma, 3) / std::pow(transfer, 3));
}

double Kepler::GetPhaseAngle(const CelestialBodyData& departurePlanet,
                             const CelestialBodyData& destinationBody) {
    return GetPhaseAngle(departurePlanet.orbitData.orbitHeightM(),
                         destinationBody.orbitData.orbitHeightM());
}

double Kepler::GetEjectionAngle(double escapeVelocity, double targetPeriapsis, double mass,
                                double SOI) {
    Double3 r(SOI, 0, 0);
    double theta = 0.7853981633974483, step = 0.39269908169872414;
    for (int i = 0; i < 16; ++i) {
        Double3 u(std::cos(theta) * escapeVelocity, std::sin(theta) * escapeVelocity, 0);
        Double3 h = Double3::Cross2d(r, u);
        Double3 ecc = Double3::Cross(u, h) / mass - r.normalized2d();
        double eccentricity = ecc.magnitude2d();
        double a = -mass / ((u.sqrMagnitude2d() / 2 - mass / r.magnitude2d()) * 2);
        double periapsis = (1 - eccentricity) * a;
        if (i == 15) return theta - std::atan2(ecc.y, ecc.x);
        theta -= step * Sign(periapsis - targetPeriapsis);
        step /= 2;
    }
    return theta;
}

}  // namespace apo::orbits
