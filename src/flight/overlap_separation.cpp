#include "flight/overlap_separation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "design/part_data.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

using orbits::Double3;

constexpr double kClearance = 1;  // metres between two separated vessels

struct Placed {
    Double3 centre;
    double radius = 0;
};

// A circle round the centre of mass holding every part's grid areas.
double Reach(const Vessel& vessel) {
    const physics::Body* body = vessel.Body();
    double reach = 0;
    for (const Part* part : vessel.partsManager.parts) {
        if (!part || !part->active) continue;
        double extent = 1;
        if (part->partData)
            for (const auto& area : part->partData->areas)
                extent = std::max({extent, double(area.start.Length()),
                                   double((area.start + area.size).Length())});
        const double d = (body->LocalToWorld(part->localPosition) - body->WorldCenter()).Length();
        reach = std::max(reach, d + extent);
    }
    return reach;
}

}  // namespace

int SeparateOverlappingVessels(FlightWorld& world) {
    std::vector<VesselFlight*> order;
    for (VesselFlight* f : world.Flights())
        if (f && f->state == VesselFlight::State::RealTime && f->GetVessel().Body())
            order.push_back(f);
    std::stable_partition(order.begin(), order.end(), [&](VesselFlight* f) {
        return &f->GetVessel() == world.State().mainVessel;
    });
    if (order.size() < 2) return 0;

    std::vector<Placed> wanted;
    double largest = 0;
    for (VesselFlight* f : order) {
        wanted.push_back({f->GetGlobalPosition(), Reach(f->GetVessel())});
        largest = std::max(largest, wanted.back().radius);
    }
    // Placed vessels by grid cell: two that overlap are at most one cell apart.
    const double cell = 2 * largest + kClearance;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> grid;
    auto key = [cell](const Double3& p, int dx, int dy) {
        const auto cx = std::int64_t(std::floor(p.x / cell)) + dx;
        const auto cy = std::int64_t(std::floor(p.y / cell)) + dy;
        return (cx << 32) ^ (cy & 0xffffffff);
    };
    std::vector<Placed> placed;
    placed.reserve(order.size());
    // `deep`: the centres closer than half the smaller circle, as for craft saved on one spot;
    // craft that merely touch (a stage just dropped) keep their places.
    auto firstHit = [&](const Placed& me, bool deep) -> const Placed* {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                auto it = grid.find(key(me.centre, dx, dy));
                if (it == grid.end()) continue;
                for (std::size_t i : it->second) {
                    const Placed& p = placed[i];
                    const double d = (me.centre - p.centre).magnitude2d();
                    if (deep ? d < 0.5 * std::min(me.radius, p.radius) : d < me.radius + p.radius)
                        return &p;
                }
            }
        return nullptr;
    };

    int moved = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        Placed me = wanted[k];
        const Double3 start = me.centre;
        // Each move clears one more vessel; no more are needed than there are vessels placed.
        const bool stacked = firstHit(me, true) != nullptr;
        for (std::size_t tries = 0; stacked && tries <= placed.size(); ++tries) {
            const Placed* hit = firstHit(me, false);
            if (!hit) break;
            // Just past the vessel it touches, further along the ground at its own height.
            const double r = me.centre.magnitude2d();
            const double step = hit->radius + me.radius + kClearance;
            if (r > step) {
                const double turn = std::atan2(hit->centre.y, hit->centre.x) + step / r;
                me.centre = {std::cos(turn) * r, std::sin(turn) * r, 0};
            } else {
                me.centre.x = hit->centre.x + step;
            }
        }
        if (me.centre.x != start.x || me.centre.y != start.y) {
            const double turnDeg =
                (std::atan2(me.centre.y, me.centre.x) - std::atan2(start.y, start.x)) *
                57.29577951308232;
            Vessel& vessel = order[k]->GetVessel();
            physics::Body* body = vessel.Body();
            body->SetTransform(body->Position(), body->AngleDeg() + float(turnDeg));
            world.PlaceBodyAt(vessel, me.centre);
            ++moved;
        }
        grid[key(me.centre, 0, 0)].push_back(placed.size());
        placed.push_back(me);
    }
    if (moved > 0)
        log::Warning("flight: ", moved, " saved vessels overlapped others and were moved apart");
    return moved;
}

}  // namespace apo::parts
