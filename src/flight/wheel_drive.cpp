/*
 * Turns the player's turn axis into wheel spin, and wheel contact into forces on rigid bodies.
 * DriveWheels walks the wheel modules of the whole fleet and hands each a turn value, while
 * GripWheels takes the contacts of each craft flying in real time, asks the touching wheel for a
 * force and applies it to the craft. The two passes are linked through the WheelModule objects,
 * which both of them call.
 */
#include "flight/wheel_drive.h"

#include <algorithm>
#include <vector>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "parts/wheel_module.h"
#include "platform/physics/body.h"
#include "platform/physics/contact.h"
#include "platform/physics/fixture.h"
#include "platform/physics/world.h"

namespace apo::parts {
namespace {

// The kind is compared before the cast because UserData carries no type of its own; a fixture of
// another kind yields null and the caller skips it.
const Part::ColliderTag* TagOf(const physics::Fixture* f) {
    if (!f || f->UserKind() != Part::kColliderKind) return nullptr;
    return static_cast<const Part::ColliderTag*>(f->UserData());
}

}  // namespace

void DriveWheels(FlightWorld& world, float dt) {
    Fleet& fleet = world.GetFleet();
    for (const auto& v : fleet.Vessels()) {
        // Craft that are not driven still reach Drive, with a turn of 0, so their wheels keep
        // being updated after control is lost or moves to another craft.
        const bool driven = v.get() == fleet.MainVessel() && v->controlAuthority;
        const float turn = driven ? world.input.turnAxis : 0.0f;
        for (Part* p : v->partsManager.parts)
            for (const auto& m : p->modules)
                if (auto* wheel = dynamic_cast<WheelModule*>(m.get())) wheel->Drive(turn, dt);
    }
}

void GripWheels(FlightWorld& world, float dt) {
    const orbits::CelestialBodyData* planet = world.LoadedPlanet();
    if (!planet) return;
    const float gravity = float(planet->surfaceGravity);
    for (const auto& v : world.GetFleet().Vessels()) {
        physics::Body* body = v->Body();
        VesselFlight* flight = world.FlightOf(v.get());
        if (!body || !flight || flight->state != VesselFlight::State::RealTime) continue;
        const float mass = body->Mass();
        // One grip per wheel and touched collider (a tyre on two ground segments grips once).
        std::vector<std::pair<const Part*, const physics::Fixture*>> done;
        for (const physics::Contact& c : world.Physics().TouchingContacts(*body)) {
            const Part::ColliderTag* tag = TagOf(c.a);
            if (!tag || !tag->part || !tag->part->active) continue;
            WheelModule* wheel = tag->part->GetModule<WheelModule>();
            if (!wheel) continue;
            // The first contact of a pair decides the grip: three contacts, two with one fixture
            // and one with another, give two grips.
            const std::pair<const Part*, const physics::Fixture*> key{tag->part, c.b};
            if (std::find(done.begin(), done.end(), key) != done.end()) continue;
            done.push_back(key);
            // The normal into the wheel, and the ground's velocity relative to the tyre.
            const Vec2 force = wheel->Grip(-c.normal, c.relativeVelocity, mass, gravity, dt);
            const Part& part = *tag->part;
            // The part's centre of mass is rotated into the craft's frame, added to the part's
            // position and then taken to world space. Pushing there rather than at the contact
            // point sets the lever arm of the torque on the craft.
            const Vec2 hub = body->LocalToWorld(
                part.localPosition +
                Apply(part.orientation, Vec2{part.centerOfMass.x, part.centerOfMass.y}));
            body->ApplyForce(force, hub);
            physics::Body& other = c.b->GetBody();
            // The equal and opposite push goes in at the contact point. The first test keeps a
            // craft from pushing back on itself when its wheel touches one of its own parts.
            if (&other != body && other.GetType() == physics::Body::Type::Dynamic)
                other.ApplyForce(-force, c.point);
        }
    }
}

}  // namespace apo::parts
