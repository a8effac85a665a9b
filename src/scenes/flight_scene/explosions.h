#pragma once
// Short bursts of particles where parts break on impact. A burst is kept in global coordinates
// (the floating origin moves under it) and in flight time (it stands still while the flight is
// paused); its sparks fly out and fade within kVisibleSeconds, and the burst is forgotten after
// kLifetimeSeconds, as the explosion effect object is.

#include <cstdint>
#include <vector>

#include "orbits/double3.h"
#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"

namespace apo::game::flight {

class Explosions {
  public:
    static constexpr double kVisibleSeconds = 1.6;
    static constexpr double kLifetimeSeconds = 8;
    static constexpr int kSparks = 40;

    struct Burst {
        orbits::Double3 at;  // global position, m
        float scale = 1;     // part mass x 1.8 + 0.5
        double born = 0;     // flight time, s
        std::uint32_t start = 0;
    };

    void Add(const orbits::Double3& at, float scale, double now);
    // Forgets the bursts older than the lifetime.
    void Expire(double now);
    const std::vector<Burst>& Bursts() const { return bursts_; }
    // Bursts added since the last call (for the crash message), then forgets that count.
    int TakeNewCount();

    struct Spark {
        engine::Vec2 position;  // scene coordinates
        float size = 0;         // half side, m
        render::Color color;
    };
    // The sparks (and the first flash) of every visible burst at this flight time, in scene
    // coordinates.
    std::vector<Spark> Sparks(const orbits::Double3& positionOffset, double now) const;
    // World-space quads of the sparks on the given sorting layer.
    void Draw(render::DrawList& list, const orbits::Double3& positionOffset, double now,
              int layer) const;

  private:
    std::vector<Burst> bursts_;
    std::uint32_t nextStart_ = 0x9e3779b9u;
    int newCount_ = 0;
};

}  // namespace apo::game::flight
