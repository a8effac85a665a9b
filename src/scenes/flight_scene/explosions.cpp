#include "scenes/flight_scene/explosions.h"

#include <algorithm>
#include <cmath>

namespace apo::game::flight {
namespace {

// A small, fixed generator: the same burst draws the same sparks in every run.
float Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
}

render::Color Mix(render::Color a, render::Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

void Explosions::Add(const orbits::Double3& at, float scale, double now) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    if (!std::isfinite(scale) || scale <= 0) scale = 0.5f;
    nextStart_ = nextStart_ * 747796405u + 2891336453u;
    bursts_.push_back({at, std::min(scale, 20.0f), now, nextStart_});
    ++newCount_;
    // A pile-up of wreckage stays bounded.
    if (bursts_.size() > 64) bursts_.erase(bursts_.begin());
}

void Explosions::Expire(double now) {
    std::erase_if(
        bursts_, [now](const Burst& b) { return now - b.born > kLifetimeSeconds || now < b.born; });
}

int Explosions::TakeNewCount() {
    const int n = newCount_;
    newCount_ = 0;
    return n;
}

std::vector<Explosions::Spark> Explosions::Sparks(const orbits::Double3& offset, double now) const {
    std::vector<Spark> sparks;
    const render::Color hot{1, 0.95f, 0.7f, 1};
    const render::Color fire{1, 0.55f, 0.12f, 0.95f};
    const render::Color smoke{0.25f, 0.22f, 0.2f, 0};
    for (const Burst& b : bursts_) {
        const double age = now - b.born;
        if (age < 0 || age > kVisibleSeconds) continue;
        const float t = float(age / kVisibleSeconds);  // 0..1 over the visible time
        const engine::Vec2 centre{float(b.at.x - offset.x), float(b.at.y - offset.y)};
        std::uint32_t state = b.start;
        for (int i = 0; i < kSparks; ++i) {
            const float angle = Next(state) * 6.2831853f;
            // Heavier parts burst wider, but not in proportion to their mass.
            const float speed = (3 + Next(state) * 7) * std::sqrt(b.scale);  // m/s
            const float grow = 0.5f + Next(state);
            // Thrown out fast, slowed by the air: the distance levels off.
            const float travel = speed * float(age) * (1 - 0.5f * t);
            Spark s;
            s.position = {centre.x + std::cos(angle) * travel, centre.y + std::sin(angle) * travel};
            s.size = 0.16f * std::sqrt(b.scale) * grow * (0.4f + 1.1f * t);
            s.color = t < 0.3f ? Mix(hot, fire, t / 0.3f) : Mix(fire, smoke, (t - 0.3f) / 0.7f);
            sparks.push_back(s);
        }
        // The flash at the heart of the burst, gone within a fifth of the visible time.
        if (t < 0.2f) {
            Spark flash;
            flash.position = centre;
            flash.size = 0.9f * std::sqrt(b.scale) * (0.6f + 2 * t);
            flash.color = hot.WithAlpha(1 - t / 0.2f);
            sparks.push_back(flash);
        }
    }
    return sparks;
}

void Explosions::Draw(render::DrawList& list, const orbits::Double3& offset, double now,
                      int layer) const {
    const std::vector<Spark> sparks = Sparks(offset, now);
    if (sparks.empty()) return;
    render::Mesh m;
    m.space = render::Space::World;
    m.sorting = {layer, 0};
    // Each spark a small disc, bright in the middle and clear at the rim.
    constexpr int kRim = 8;
    for (const Spark& s : sparks) {
        const int base = int(m.vertices.size());
        m.vertices.push_back({s.position, s.color, {}});
        for (int k = 0; k < kRim; ++k) {
            const float a = float(k) * 6.2831853f / kRim;
            m.vertices.push_back(
                {{s.position.x + std::cos(a) * s.size, s.position.y + std::sin(a) * s.size},
                 s.color.WithAlpha(0),
                 {}});
        }
        for (int k = 0; k < kRim; ++k) {
            m.indices.push_back(base);
            m.indices.push_back(base + 1 + k);
            m.indices.push_back(base + 1 + (k + 1) % kRim);
        }
    }
    list.Add(std::move(m));
}

}  // namespace apo::game::flight
