#pragma once
// An independent reference for orbit tests: the craft integrated numerically (classic
// Runge-Kutta in long double, steps sized from the distance to the attracting body) under the
// gravity of one body at a time, with the bodies on their circles. Crossing a sphere of
// influence switches the attracting body, as the patched model does.

#include <cmath>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"

namespace apo::orbits::testing {

struct State {
    long double x = 0, y = 0, vx = 0, vy = 0;
    Double3 pos() const { return {double(x), double(y)}; }
    Double3 vel() const { return {double(vx), double(vy)}; }
};

inline State Derivative(const State& s, long double mu) {
    long double r2 = s.x * s.x + s.y * s.y;
    long double k = -mu / (r2 * std::sqrt(r2));
    return {s.vx, s.vy, k * s.x, k * s.y};
}

inline State Add(const State& s, const State& d, long double h) {
    return {s.x + d.x * h, s.y + d.y * h, s.vx + d.vx * h, s.vy + d.vy * h};
}

inline State RungeKuttaStep(const State& s, long double mu, long double h) {
    State k1 = Derivative(s, mu);
    State k2 = Derivative(Add(s, k1, h / 2), mu);
    State k3 = Derivative(Add(s, k2, h / 2), mu);
    State k4 = Derivative(Add(s, k3, h), mu);
    return {s.x + h / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x),
            s.y + h / 6 * (k1.y + 2 * k2.y + 2 * k3.y + k4.y),
            s.vx + h / 6 * (k1.vx + 2 * k2.vx + 2 * k3.vx + k4.vx),
            s.vy + h / 6 * (k1.vy + 2 * k2.vy + 2 * k3.vy + k4.vy)};
}

// Step length: a fixed fraction of the local dynamical time sqrt(r^3 / mu).
inline long double StepFor(const State& s, long double mu, long double fraction) {
    long double r2 = s.x * s.x + s.y * s.y;
    return fraction * std::sqrt(r2 * std::sqrt(r2) / mu);
}

// Pure two-body propagation over `duration` seconds.
inline State Propagate(State s, long double mu, long double duration,
                       long double fraction = 2e-3L) {
    long double done = 0;
    while (done < duration) {
        long double h = std::min(StepFor(s, mu, fraction), duration - done);
        s = RungeKuttaStep(s, mu, h);
        done += h;
    }
    return s;
}

// The craft in the patched model, relative to `body`.
class PatchedIntegrator {
  public:
    PatchedIntegrator(const CelestialBodyData* body, const State& s, double time)
        : body_(body), state_(s), time_(time) {}

    const CelestialBodyData* body() const { return body_; }
    const State& state() const { return state_; }
    long double time() const { return time_; }

    // Integrates until the craft first sinks below `radius` from the body's centre, or to
    // `until`; returns the crossing time (to ~1e-6 s), or NaN if there was none.
    long double TimeBelow(long double radius, long double until, long double fraction = 1e-3L) {
        auto below = [&](const State& s) { return s.x * s.x + s.y * s.y < radius * radius; };
        while (time_ < until) {
            long double h = std::min(StepFor(state_, body_->mass, fraction), until - time_);
            State next = RungeKuttaStep(state_, body_->mass, h);
            if (below(next)) {
                long double lo = 0, hi = h;
                while (hi - lo > 1e-7L) {
                    long double mid = (lo + hi) / 2;
                    (below(RungeKuttaStep(state_, body_->mass, mid)) ? hi : lo) = mid;
                }
                state_ = RungeKuttaStep(state_, body_->mass, hi);
                time_ += hi;
                return time_;
            }
            state_ = next;
            time_ += h;
        }
        return std::nanl("");
    }

    // Integrates to `until`, or to the first change of attracting body (which then happens).
    // Returns true if the body changed; time() is then the crossing time (to ~1e-6 s).
    bool Advance(long double until, long double fraction = 1e-3L) {
        while (time_ < until) {
            long double h = std::min(StepFor(state_, body_->mass, fraction), until - time_);
            State next = RungeKuttaStep(state_, body_->mass, h);
            if (Switching(next, time_ + h) != nullptr) {
                // Bisect the step length for the crossing.
                long double lo = 0, hi = h;
                while (hi - lo > 1e-7L) {
                    long double mid = (lo + hi) / 2;
                    if (Switching(RungeKuttaStep(state_, body_->mass, mid), time_ + mid))
                        hi = mid;
                    else
                        lo = mid;
                }
                State at = RungeKuttaStep(state_, body_->mass, hi);
                const CelestialBodyData* to = Switching(at, time_ + hi);
                time_ += hi;
                Reframe(at, to);
                return true;
            }
            state_ = next;
            time_ += h;
        }
        return false;
    }

  private:
    // The body the craft belongs to at this state, if it is not the current one.
    const CelestialBodyData* Switching(const State& s, long double t) const {
        long double r2 = s.x * s.x + s.y * s.y;
        if (body_->parentBody && r2 > sq(body_->orbitData.SOI)) return body_->parentBody;
        for (const CelestialBodyData* sat : body_->satellites) {
            Double3 p = sat->GetPosOut(double(t));
            long double dx = s.x - p.x, dy = s.y - p.y;
            if (dx * dx + dy * dy < sq(sat->orbitData.SOI)) return sat;
        }
        return nullptr;
    }

    void Reframe(const State& s, const CelestialBodyData* to) {
        double t = double(time_);
        if (to == body_->parentBody) {
            Double3 p = body_->GetPosOut(t), v = body_->GetVelOut(t);
            state_ = {s.x + p.x, s.y + p.y, s.vx + v.x, s.vy + v.y};
        } else {
            Double3 p = to->GetPosOut(t), v = to->GetVelOut(t);
            state_ = {s.x - p.x, s.y - p.y, s.vx - v.x, s.vy - v.y};
        }
        body_ = to;
    }

    static long double sq(double v) { return static_cast<long double>(v) * v; }

    const CelestialBodyData* body_;
    State state_;
    long double time_;
};

}  // namespace apo::orbits::testing
