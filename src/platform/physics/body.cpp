/*
 * Wraps an engine body so that its mass, motion and colliders stay under the caller's control. A
 * collider is built once into shapes its fixture keeps; the engine fixtures made from them can be
 * dropped and remade, which is how colliders leave and re-enter the broad phase. Those engine
 * fixtures carry no density, so a change of colliders, type or mass ends in ApplyOwnMass, which
 * works out the inertia and hands the stored mass to the engine. The reach circle and joined
 * filter bits are refreshed when colliders or filters change, for the world's test of what can
 * touch the body.
 */
#include "platform/physics/body.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "platform/log/log.h"
#include "platform/physics/shape_builder.h"
#include "platform/physics/world.h"

namespace apo::physics {
namespace {

using engine::kDegToRad;
using engine::kRadToDeg;

b2BodyType ToB2(Body::Type t) {
    switch (t) {
        case Body::Type::Static:
            return b2_staticBody;
        case Body::Type::Kinematic:
            return b2_kinematicBody;
        case Body::Type::Dynamic:
            return b2_dynamicBody;
    }
    // Reached only by a value outside the enum, which becomes a static body.
    return b2_staticBody;
}

// Grows bounds (empty until *any) by every child of a shape placed at `at`.
void AddLocalBounds(const b2Shape& shape, const b2Transform& at, b2AABB* bounds, bool* any) {
    // A chain has one child per edge, so the bounds must join them all.
    for (int32 child = 0; child < shape.GetChildCount(); ++child) {
        b2AABB box;
        shape.ComputeAABB(&box, at, child);
        if (*any) {
            bounds->Combine(box);
        } else {
            *bounds = box;
        }
        *any = true;
    }
}

// Area, first and second moments of area of shapes at unit density, summed in double.
struct ShapeSums {
    double area = 0, mx = 0, my = 0, originInertia = 0;
    void Add(const std::vector<std::unique_ptr<b2Shape>>& shapes) {
        for (const auto& shape : shapes) {
            b2MassData md;
            shape->ComputeMass(&md, 1.0f);
            area += md.mass;
            mx += double(md.mass) * md.center.x;
            my += double(md.mass) * md.center.y;
            originInertia += md.I;
        }
    }
};

void ApplyFilter(b2Fixture* f, const Collider& c) {
    b2Filter filter;
    filter.categoryBits = c.category;
    filter.maskBits = c.mask;
    f->SetFilterData(filter);
}

}  // namespace

Fixture::Fixture(Body* body, Collider collider) : body_(body), collider_(std::move(collider)) {}
// Defined here because the header only forward-declares b2Shape, and destroying geometry_ needs
// the complete type.
Fixture::~Fixture() = default;

void Fixture::SetFilter(std::uint16_t category, std::uint16_t mask) {
    collider_.category = category;
    collider_.mask = mask;
    // A parked fixture has no engine fixtures, so the loop does nothing; CreateShapes reads the
    // new bits from collider_ later.
    for (b2Fixture* f : shapes_) ApplyFilter(f, collider_);
    body_->UpdateReach();
}

void Fixture::SetSensor(bool sensor) {
    collider_.sensor = sensor;
    for (b2Fixture* f : shapes_) f->SetSensor(sensor);
}

Fixture::AreaMoments Fixture::ComputeAreaMoments() const {
    ShapeSums sums;
    sums.Add(geometry_);
    AreaMoments m;
    m.area = float(sums.area);
    // A 2 x 1 box centred at (3, 0) has area 2 and mx 6, so its centroid is at x = 3. Chains have
    // no area and leave the centroid at its default.
    if (sums.area > 0) m.centroid = {float(sums.mx / sums.area), float(sums.my / sums.area)};
    m.secondMoment = float(sums.originInertia);
    return m;
}

// body_ is a raw pointer, so destroying a Body does not destroy the engine body.
Body::~Body() = default;

Fixture* Body::AddCollider(const Collider& collider) {
    BuiltShapes built = BuildShapes(collider);
    if (built.shapes.empty()) {
        log::Warning("physics: collider refused: " + built.error);
        return nullptr;
    }
    // The constructor is private and Body is its friend, so std::make_unique could not call it.
    auto fixture = std::unique_ptr<Fixture>(new Fixture(this, collider));
    fixture->geometry_ = std::move(built.shapes);
    b2Transform identity;
    identity.SetIdentity();
    b2AABB bounds{};
    bool any = false;
    for (const auto& shape : fixture->geometry_) AddLocalBounds(*shape, identity, &bounds, &any);
    // Measured once at the identity transform; UpdateParking turns this box into world space
    // instead of measuring the shapes again.
    fixture->boxCenter_ = {bounds.GetCenter().x, bounds.GetCenter().y};
    fixture->boxHalf_ = {bounds.GetExtents().x, bounds.GetExtents().y};
    // While the body is parked or shapes are held, the fixture has only its geometry, and its
    // engine fixtures are made when it is let back in.
    if (!parked_ && world_->shapeHolds_ == 0) CreateShapes(*fixture);
    fixtures_.push_back(std::move(fixture));
    if (!holdMass_) UpdateReach();
    ApplyOwnMass();
    return fixtures_.back().get();
}

void Body::CreateShapes(Fixture& fixture) {
    const Collider& collider = fixture.collider_;
    for (const auto& shape : fixture.geometry_) {
        b2FixtureDef def;
        def.shape = shape.get();
        def.density = 0;  // the body's mass comes from SetMassData
        def.friction = collider.friction;
        def.restitution = collider.restitution;
        def.isSensor = collider.sensor;
        def.filter.categoryBits = collider.category;
        def.filter.maskBits = collider.mask;
        // The engine keeps this address, so the Fixture must not move in memory; fixtures_ holds
        // pointers and may grow freely.
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&fixture);
        fixture.shapes_.push_back(body_->CreateFixture(&def));
        world_->NoteMovedProxies(std::size_t(shape->GetChildCount()));
    }
}

// Leaves geometry_ alone, so CreateShapes can rebuild the same collider.
void Body::DestroyShapes(Fixture& fixture) {
    if (!fixture.shapes_.empty()) world_->SettleMovedProxies();
    for (b2Fixture* f : fixture.shapes_) body_->DestroyFixture(f);
    fixture.shapes_.clear();
}

void Body::Park() {
    if (parked_) return;
    // Set before ParkColliders, which would otherwise mark the body as only partly parked.
    parked_ = true;
    someParked_ = false;
    std::vector<Fixture*> all;
    for (auto& fixture : fixtures_) all.push_back(fixture.get());
    ParkColliders(all);
}

// Also completes a partly parked body, since UnparkCollider passes over fixtures that still have
// their engine fixtures.
void Body::Unpark() {
    if (!parked_ && !someParked_) return;
    parked_ = false;
    someParked_ = false;
    clearSteps_ = 0;
    if (world_->shapeHolds_ > 0) return;  // they come with the hold's end
    for (auto& fixture : fixtures_) UnparkCollider(*fixture);
}

void Body::ParkColliders(const std::vector<Fixture*>& fixtures) {
    // Removing a fixture makes the engine recompute the mass from densities and shift the
    // velocity with the centre; put our own mass and the exact motion back.
    const b2Vec2 v = body_->GetLinearVelocity();
    const float w = body_->GetAngularVelocity();
    bool removed = false;
    for (Fixture* fixture : fixtures) {
        fixture->clearSteps_ = 0;
        if (fixture->shapes_.empty()) continue;
        DestroyShapes(*fixture);
        removed = true;
    }
    if (!removed) return;
    if (!parked_) someParked_ = true;
    // Mass goes first: setting the centre of mass changes the linear velocity again, so the saved
    // motion must be written last.
    ApplyOwnMass();
    body_->SetLinearVelocity(v);
    body_->SetAngularVelocity(w);
}

void Body::UnparkCollider(Fixture& fixture) {
    // Restarts the count even for a collider that is already in, so only an unbroken run of clear
    // steps can park it.
    fixture.clearSteps_ = 0;
    if (fixture.alive_ && fixture.shapes_.empty() && world_->shapeHolds_ == 0)
        CreateShapes(fixture);
}

std::size_t Body::ParkedColliders() const {
    std::size_t parked = 0;
    for (const auto& fixture : fixtures_)
        if (fixture->alive_ && fixture->shapes_.empty()) ++parked;
    return parked;
}

// The circle is drawn round the joined box: half extents of 3 and 4 give a radius of 5. The joined
// bits can match where no single collider would, so they serve only to rule bodies out.
void Body::UpdateReach() {
    b2AABB bounds;
    bool any = false;
    std::uint16_t categories = 0, masks = 0;
    b2Transform identity;
    identity.SetIdentity();
    for (const auto& fixture : fixtures_) {
        if (!fixture->alive_) continue;
        categories |= fixture->collider_.category;
        masks |= fixture->collider_.mask;
        for (const auto& shape : fixture->geometry_)
            AddLocalBounds(*shape, identity, &bounds, &any);
    }
    const b2Vec2 center = any ? bounds.GetCenter() : b2Vec2_zero;
    reachCenter_ = {center.x, center.y};
    reach_ = any ? bounds.GetExtents().Length() : 0;
    categories_ = categories;
    masks_ = masks;
}

void Body::RemoveCollider(Fixture* fixture) {
    auto it = std::find_if(fixtures_.begin(), fixtures_.end(),
                           [&](const auto& f) { return f.get() == fixture; });
    // Only addresses are compared, so a pointer this body does not own is ignored without being
    // read.
    if (it == fixtures_.end()) return;
    if (world_->delivering_) {
        // Other contacts of this step may still name it; it goes when delivery ends.
        if (fixture->alive_) world_->deadFixtures_.push_back(fixture);
        fixture->alive_ = false;
        return;
    }
    // Engine fixtures hold the Fixture's address, so they must go before erase frees it.
    DestroyShapes(**it);
    fixtures_.erase(it);
    if (!holdMass_) UpdateReach();
    ApplyOwnMass();
}

Body::Type Body::GetType() const {
    switch (body_->GetType()) {
        case b2_staticBody:
            return Type::Static;
        case b2_kinematicBody:
            return Type::Kinematic;
        case b2_dynamicBody:
            return Type::Dynamic;
    }
    return Type::Static;
}

void Body::SetType(Type type) {
    if (type == Type::Static) Unpark();  // the still ground is always in the broad phase
    body_->SetType(ToB2(type));
    // A type change makes the engine recompute mass, and ApplyOwnMass acts only on dynamic bodies,
    // so it has to follow the change.
    ApplyOwnMass();
}

bool Body::Enabled() const {
    return body_->IsEnabled();
}
void Body::SetEnabled(bool enabled) {
    body_->SetEnabled(enabled);
}

Vec2 Body::Position() const {
    return {body_->GetPosition().x, body_->GetPosition().y};
}
float Body::AngleDeg() const {
    return body_->GetAngle() * kRadToDeg;
}

void Body::SetTransform(Vec2 position, float angleDeg) {
    if (!IsFinite(position) || !std::isfinite(angleDeg)) {
        log::Warning("physics: transform refused: not a finite number");
        return;
    }
    body_->SetTransform({position.x, position.y}, angleDeg * kDegToRad);
    std::size_t proxies = 0;
    // Parked colliders are not in the engine's list and so are not counted.
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        proxies += std::size_t(f->GetShape()->GetChildCount());
    world_->NoteMovedProxies(proxies);
}

Vec2 Body::LinearVelocity() const {
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::SetLinearVelocity(Vec2 velocity) {
    if (!IsFinite(velocity)) {
        log::Warning("physics: velocity refused: not a finite number");
        return;
    }
    body_->SetLinearVelocity({velocity.x, velocity.y});
}

float Body::AngularVelocityDeg() const {
    return body_->GetAngularVelocity() * kRadToDeg;
}

void Body::SetAngularVelocityDeg(float degreesPerSecond) {
    if (!std::isfinite(degreesPerSecond)) {
        log::Warning("physics: angular velocity refused: not a finite number");
        return;
    }
    body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Body::SetMassData(float mass, Vec2 localCenter) {
    if (!std::isfinite(mass) || mass <= 0 || !IsFinite(localCenter)) {
        log::Warning("physics: mass refused: mass " + std::to_string(mass) +
                     " must be positive and the centre finite");
        return;
    }
    // Stored for every body type; a static or kinematic body hands it to the engine once it
    // becomes dynamic.
    mass_ = mass;
    localCenter_ = localCenter;
    ApplyOwnMass();
}

void Body::SetInertia(float inertia) {
    if (!std::isfinite(inertia) || inertia <= 0) {
        log::Warning("physics: inertia refused: must be a positive number");
        return;
    }
    inertia_ = inertia;
    ApplyOwnMass();
}

float Body::Mass() const {
    return mass_;
}
Vec2 Body::LocalCenter() const {
    return localCenter_;
}

Vec2 Body::WorldCenter() const {
    // Uses the stored centre, so it also holds for static bodies and while mass updates are held.
    return LocalToWorld(localCenter_);
}

float Body::Inertia() const {
    // The engine reports inertia about the body origin; taking off the mass times the squared
    // centre distance undoes the shift made in ApplyOwnMass.
    if (body_->GetType() == b2_dynamicBody)
        return body_->GetInertia() - mass_ * localCenter_.SqrLength();
    return 0;
}

void Body::HoldMassUpdates(bool hold) {
    // Cleared before the updates below, as ApplyOwnMass returns early while the flag is set.
    holdMass_ = hold;
    if (hold) return;
    UpdateReach();
    ApplyOwnMass();
}

void Body::ApplyOwnMass() {
    if (holdMass_ || body_->GetType() != b2_dynamicBody) return;
    float inertia = 0;
    if (inertia_) {
        inertia = *inertia_;
    } else {
        // Shape areas give the mass distribution's form; scaled to the body's mass.
        ShapeSums sums;
        for (const auto& fixture : fixtures_)
            if (fixture->alive_) sums.Add(fixture->geometry_);
        if (sums.area > 1e-9) {
            // Take mass 4 centred on the origin and a 2 x 1 box at (1, 0): area 2, origin inertia
            // 2.83, s = 2. About the box's centroid that leaves 5.67 - 4 = 1.67, and moving to the
            // mass centre adds 4 x 1, giving 5.67.
            const double s = mass_ / sums.area;
            const double cx = sums.mx / sums.area, cy = sums.my / sums.area;
            const double own = s * sums.originInertia - mass_ * (cx * cx + cy * cy);
            const double dx = cx - localCenter_.x, dy = cy - localCenter_.y;
            // The subtraction can round to just below zero for a small shape far from the origin,
            // hence the clamp.
            inertia = float(std::max(own, 0.0) + mass_ * (dx * dx + dy * dy));
        }
        if (!(inertia > 0)) inertia = mass_;  // a body without area turns like a 1 m ring
    }
    b2MassData data;
    data.mass = mass_;
    data.center = {localCenter_.x, localCenter_.y};
    // The engine expects inertia about the body origin: mass 2 at (3, 0) with inertia 5 is passed
    // as 5 + 18 = 23.
    data.I = inertia + mass_ * localCenter_.SqrLength();
    body_->SetMassData(&data);
}

Vec2 Body::LocalToWorld(Vec2 local) const {
    const b2Vec2 w = body_->GetWorldPoint({local.x, local.y});
    return {w.x, w.y};
}

Vec2 Body::WorldToLocal(Vec2 world) const {
    const b2Vec2 l = body_->GetLocalPoint({world.x, world.y});
    return {l.x, l.y};
}

Vec2 Body::PointVelocity(Vec2 worldPoint) const {
    const b2Vec2 v = body_->GetLinearVelocityFromWorldPoint({worldPoint.x, worldPoint.y});
    return {v.x, v.y};
}

void Body::ApplyForce(Vec2 force, Vec2 worldPoint) {
    // Non-finite input is dropped without a log line, unlike in the setters; the final true wakes
    // a sleeping body.
    if (!IsFinite(force) || !IsFinite(worldPoint)) return;
    body_->ApplyForce({force.x, force.y}, {worldPoint.x, worldPoint.y}, true);
}

void Body::ApplyForceToCenter(Vec2 force) {
    if (!IsFinite(force)) return;
    body_->ApplyForceToCenter({force.x, force.y}, true);
}

void Body::ApplyTorque(float torque) {
    if (!std::isfinite(torque)) return;
    body_->ApplyTorque(torque, true);
}

}  // namespace apo::physics
