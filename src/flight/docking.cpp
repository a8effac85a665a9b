#include "flight/docking.h"

#include <cmath>
#include <vector>

#include "design/part_data.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "parts/docking_port_module.h"
#include "parts/fleet.h"
#include "parts/joint.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

// The docking face: the middle of the part's first attachment surface (the port's own origin
// when it has none), in the part's unoriented frame.
Vec2 Face(const Part& part) {
    if (!part.partData || part.partData->attachmentSurfaces.empty()) return {0, 0};
    const auto& s = part.partData->attachmentSurfaces.front();
    return s.start + s.size * 0.5f;
}

// Where the face is in the world.
Vec2 WorldFace(const Part& part) {
    const physics::Body* body = part.vessel ? part.vessel->Body() : nullptr;
    if (!body) return part.WorldPosition();
    return body->LocalToWorld(part.localPosition + part.orientation.Apply(Face(part)));
}

bool Flying(FlightWorld& world, const Vessel* v) {
    const VesselFlight* f = world.FlightOf(v);
    return f && f->state == VesselFlight::State::RealTime && v->Body();
}

}  // namespace

void PullDockingPorts(FlightWorld& world, float dt) {
    Fleet& fleet = world.GetFleet();
    // A snapshot: docking changes the fleet and switches ports off while this runs.
    std::vector<DockingPortModule*> ports;
    for (const auto& v : fleet.Vessels())
        for (Part* p : v->partsManager.parts)
            if (auto* port = p->GetModule<DockingPortModule>(); port && port->enabled)
                ports.push_back(port);
    for (DockingPortModule* p : ports) {
        for (DockingPortModule* q : ports) {
            if (!p->enabled) break;
            if (q == p || !q->enabled) continue;
            Vessel* v = p->part->vessel;
            Vessel* w = q->part->vessel;
            if (!v || !w || v == w || w == fleet.MainVessel()) continue;
            if (!Flying(world, v) || !Flying(world, w)) continue;
            // Ports meet face to face: their distance is that of their faces.
            const Vec2 at = WorldFace(*p->part);
            const Vec2 d = at - WorldFace(*q->part);
            const float d2 = d.SqrLength();
            if (d2 > p->pullDistance * p->pullDistance) continue;
            const float length = std::sqrt(d2);
            if (length > 0) v->Body()->ApplyForce(d * (-p->pullForce * dt / length), at);
            if (d2 < p->dockDistance * p->dockDistance) Dock(world, *p, *q);
        }
    }
}

void Dock(FlightWorld& world, DockingPortModule& port, DockingPortModule& other) {
    Part* mine = port.part;
    Part* theirs = other.part;
    if (!mine || !theirs || !mine->vessel || !theirs->vessel || mine->vessel == theirs->vessel)
        return;
    Vessel* otherVessel = theirs->vessel;
    VesselFlight* flight = world.FlightOf(mine->vessel);
    if (!flight) return;
    // The quarter turns from the other port's frame to this one's, ports facing each other.
    const Vec2 up{0, 1};
    const Vec2 ua = mine->orientation.Apply(up);
    const Vec2 ub = theirs->orientation.Apply(up);
    const double a = std::atan2(ua.y, ua.x) * 57.29578;
    const double b = std::atan2(ub.y, ub.x) * 57.29578;
    const double z = double(int(a - b) + 180);
    const Orientation turn(1, 1, int(std::nearbyint(z / 90)) * 90);
    for (Part* p : otherVessel->partsManager.parts) {
        p->orientation = p->orientation + turn;
        for (const auto& joint : p->joints)
            if (joint->fromPart == p) joint->anchor = turn.Apply(joint->anchor);
    }
    // The faces meet: this port's face, less the other's in its new orientation.
    const Vec2 anchor =
        mine->orientation.Apply(Face(*mine)) - theirs->orientation.Apply(Face(*theirs));
    Part::Joint::Create(anchor, mine, theirs, 0, 0, false);
    port.SetEnabled(false);
    other.SetEnabled(false);
    flight->MergeVessel(otherVessel);
    world.SyncFlights();
}

}  // namespace apo::parts
