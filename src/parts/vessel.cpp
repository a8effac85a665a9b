/*
 * Splits a craft into pieces or joins two into one so that the motion carries over. Both
 * operations read the old motion from the rigid body before the part lists change, and finish by
 * destroying the emptied or replaced vessel through the fleet. The main vessel is handed on before
 * that, so the fleet is not left pointing at a craft that is about to go.
 */
#include "parts/vessel.h"

#include <algorithm>
#include <cmath>

#include "parts/fleet.h"
#include "parts/part.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

constexpr double kRad = 0.017453292519943295;

}  // namespace

// Adds w cross r to the centre's velocity. At 90 deg/s w is about 1.571, so a point 2 m right of
// the centre gains about 3.14 m/s upwards.
Vec2 Vessel::Motion::VelocityAt(Vec2 point) const {
    const double w = angularVelocityDeg * kRad;
    const Vec2 r = point - center;
    return {float(velocity.x - w * r.y), float(velocity.y + w * r.x)};
}

Vessel::Motion Vessel::Motion::Of(const physics::Body& body) {
    return {body.LinearVelocity(), body.AngularVelocityDeg(), body.WorldCenter()};
}

Vessel::Vessel(Fleet* f) : fleet(f), partsManager(this) {}

Vessel::~Vessel() = default;

int& Vessel::ConnectionCounter() {
    return fleet->ConnectionCounter();
}

void Vessel::DisasembleVessel() {
    if (!fleet) return;
    // Copied by value before the parts are touched; without a body the pieces start from a zero
    // motion.
    const Motion motion = Body() ? Motion::Of(*Body()) : Motion{};
    partsManager.ResetsParts();
    std::vector<Part*> loose;
    for (Part* p : partsManager.parts)
        if (p->active) loose.push_back(p);
    const bool wasMain = fleet->MainVessel() == this;
    std::vector<Vessel*> pieces =
        fleet->CreateVesselsFromParts(loose, motion, throttle, vesselAchievements);
    if (wasMain && !pieces.empty()) {
        // The controllable piece is the one the player flies on.
        auto controlled = std::find_if(pieces.begin(), pieces.end(),
                                       [](Vessel* v) { return v->controlAuthority; });
        fleet->SetMainVessel(controlled != pieces.end() ? *controlled : pieces.front());
    }
    DestroyVessel();
}

void Vessel::MergeVessel(Vessel* other) {
    if (!other || other == this || !fleet || !Body() || !other->Body()) return;
    if (fleet->MainVessel() == other) fleet->SetMainVessel(this);
    if (fleet->State().selectedVessel == other) fleet->State().selectedVessel = this;
    // Momentum and angular momentum of both craft, about the world origin.
    struct Share {
        double m, I, w, cx, cy, vx, vy;
    };
    auto share = [](const physics::Body& b) {
        return Share{b.Mass(),
                     b.Inertia(),
                     b.AngularVelocityDeg() * kRad,
                     b.WorldCenter().x,
                     b.WorldCenter().y,
                     b.LinearVelocity().x,
                     b.LinearVelocity().y};
    };
    const Share a = share(*Body()), b = share(*other->Body());
    const double px = a.m * a.vx + b.m * b.vx, py = a.m * a.vy + b.m * b.vy;
    // Spin about the craft's own centre plus the share from its centre moving past the origin.
    auto spin = [](const Share& s) { return s.I * s.w + s.m * (s.cx * s.vy - s.cy * s.vx); };
    const double angular = spin(a) + spin(b);

    for (Part* p : other->partsManager.parts) {
        // The world pose is noted while the part still belongs to the other vessel.
        p->looseWorldPosition = p->WorldPosition();
        p->looseWorldRotationDeg = p->WorldRotationDeg();
        partsManager.parts.push_back(p);
    }
    other->partsManager.parts.clear();
    // The taken parts were added at the end, so this vessel's own first part stays the root.
    Part* root = partsManager.parts.empty() ? nullptr : partsManager.parts[0];
    partsManager.GetConnectedParts(root, this);

    const double m = Body()->Mass();
    const Vec2 c = Body()->WorldCenter();
    const double vx = px / m, vy = py / m;
    // Removing the moving centre's share leaves the spin about the new centre. Two craft of mass 1
    // at x = -1 and 1, with vy = -1 and 1 and no spin, give angular = 2 and own = 2; with an
    // inertia of 2 that is 1 rad/s, about 57.3 deg/s.
    const double own = angular - m * (double(c.x) * vy - double(c.y) * vx);
    Body()->SetLinearVelocity({float(vx), float(vy)});
    Body()->SetAngularVelocityDeg(float(own / Body()->Inertia() / kRad));

    for (const std::string& a : other->vesselAchievements)
        if (std::find(vesselAchievements.begin(), vesselAchievements.end(), a) ==
            vesselAchievements.end())
            vesselAchievements.push_back(a);
    other->DestroyVessel();
}

void Vessel::DestroyVessel() {
    if (fleet) fleet->DestroyVessel(this);
}

}  // namespace apo::parts
