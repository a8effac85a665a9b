/*
 * Advances a Box2D world and passes its contacts to handlers once the solver has finished. Step
 * cuts the time into sub-steps, during which the listener only queues contacts in pending_.
 * Deliver then hands them out with delivering_ set, so a body destroyed by a handler is just
 * marked dead, and FinishDeferred removes it afterwards; step-end handlers run last. Ray casts ask
 * Box2D first, then test the colliders held outside its broad phase.
 */
#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "platform/log/log.h"

namespace apo::physics {
namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Keep each sub-step's turn well under the engine's quarter-turn cap.
constexpr float kSubStepTurn = 0.25f * b2_pi;
// Null when the fixture's user data was never set, so callers must test the result.
Fixture* Owner(b2Fixture* f) {
    return reinterpret_cast<Fixture*>(f->GetUserData().pointer);
}

}  // namespace

// Box2D is locked while it calls back, and bodies cannot be created or destroyed then. That is why
// contacts are copied to a queue here and no handler is called.
class World::Listener : public b2ContactListener {
  public:
    explicit Listener(World* world) : world_(world) {}

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Contact c;
        c.a = Owner(fa);
        c.b = Owner(fb);
        if (!c.a || !c.b) return;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const int count = contact->GetManifold()->pointCount;
        b2Vec2 point;
        if (count > 0) {
            point = wm.points[0];
            if (count > 1) point = 0.5f * (wm.points[0] + wm.points[1]);
            c.normal = {wm.normal.x, wm.normal.y};
        } else {
            // Sensor contacts have no manifold points. The midpoint between the two centres of
            // mass stands in, and the normal keeps its default.
            point = 0.5f * (fa->GetBody()->GetWorldCenter() + fb->GetBody()->GetWorldCenter());
        }
        c.point = {point.x, point.y};
        // Contacts begin before the solver runs, so these are the velocities before the impact.
        const b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(point);
        const b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(point);
        // Velocity of b as seen from a: if a moves at (3,0) and b stands still, this is (-3,0).
        c.relativeVelocity = {vb.x - va.x, vb.y - va.y};
        world_->pending_.push_back(c);
    }

  private:
    World* world_;
};

std::vector<Contact> World::TouchingContacts(const Body& body) const {
    std::vector<Contact> out;
    if (!body.body_) return out;
    for (b2ContactEdge* edge = body.body_->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (!contact->IsTouching() || !contact->IsEnabled()) continue;
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        const bool mineIsA = fa->GetBody() == body.body_;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        // This also leaves out sensors, which can be touching but have no manifold points.
        if (contact->GetManifold()->pointCount < 1) continue;
        Contact c;
        c.a = Owner(mineIsA ? fa : fb);
        c.b = Owner(mineIsA ? fb : fa);
        if (!c.a || !c.b) continue;
        const b2Vec2 point = wm.points[0];
        c.point = {point.x, point.y};
        // Box2D decides which fixture is A, and its normal runs from A to B, so it is turned round
        // when this body is B.
        c.normal = mineIsA ? Vec2{wm.normal.x, wm.normal.y} : Vec2{-wm.normal.x, -wm.normal.y};
        b2Body* mine = mineIsA ? fa->GetBody() : fb->GetBody();
        b2Body* other = mineIsA ? fb->GetBody() : fa->GetBody();
        const b2Vec2 va = mine->GetLinearVelocityFromWorldPoint(point);
        const b2Vec2 vb = other->GetLinearVelocityFromWorldPoint(point);
        c.relativeVelocity = {vb.x - va.x, vb.y - va.y};
        out.push_back(c);
    }
    return out;
}

World::World(Vec2 gravity)
    : world_(std::make_unique<b2World>(b2Vec2{gravity.x, gravity.y})),
      listener_(std::make_unique<Listener>(this)) {
    world_->SetContactListener(listener_.get());
    // Otherwise Box2D would drop the applied forces after the first sub-step; with four sub-steps
    // they would act for a quarter of the time. Step clears them itself after the last one.
    world_->SetAutoClearForces(false);
}

// listener_ is declared after world_ and so destroyed before it; detaching first keeps the engine
// from holding a dead pointer.
World::~World() {
    // Fixtures and bodies die with the engine world; our wrappers only hold pointers into it.
    world_->SetContactListener(nullptr);
    bodies_.clear();
}

Body* World::CreateBody(Body::Type type, Vec2 position, float angleDeg) {
    b2BodyDef def;
    switch (type) {
        case Body::Type::Static:
            def.type = b2_staticBody;
            break;
        case Body::Type::Kinematic:
            def.type = b2_kinematicBody;
            break;
        case Body::Type::Dynamic:
            def.type = b2_dynamicBody;
            break;
    }
    // A position or angle that is not finite is ignored, leaving the zero default of b2BodyDef.
    if (IsFinite(position)) def.position = {position.x, position.y};
    if (std::isfinite(angleDeg)) def.angle = angleDeg * b2_pi / 180;
    auto body = std::unique_ptr<Body>(new Body(this, world_->CreateBody(&def)));
    // The body lives on the heap, so this address stays good when bodies_ grows or shifts.
    body->body_->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(body.get());
    body->ApplyOwnMass();
    bodies_.push_back(std::move(body));
    return bodies_.back().get();
}

void World::DestroyBody(Body* body) {
    auto it = std::find_if(bodies_.begin(), bodies_.end(),
                           [&](const auto& b) { return b.get() == body; });
    // The search compares addresses only, so null or an already removed body is simply ignored.
    if (it == bodies_.end()) return;
    if (delivering_) {
        if (std::find(deadBodies_.begin(), deadBodies_.end(), body) == deadBodies_.end())
            deadBodies_.push_back(body);
        // Queued contacts still point at these fixtures, so the memory must outlive the delivery;
        // clearing alive_ makes Deliver pass over them.
        for (auto& f : body->fixtures_) f->alive_ = false;
        return;
    }
    SettleMovedProxies();
    world_->DestroyBody(body->body_);
    bodies_.erase(it);
}

void World::ReleaseShapeHold() {
    // Holds nest: with two alive, the first release only lowers the count to 1. Parked bodies are
    // skipped below, so their colliders stay out.
    if (--shapeHolds_ > 0) return;
    for (const auto& body : bodies_) {
        if (body->parked_) continue;
        for (auto& fixture : body->fixtures_) body->UnparkCollider(*fixture);
        body->someParked_ = false;
    }
}

void World::SettleMovedProxies() {
    // A short list costs less to scan than a pair search; inside Box2D's step nothing is run.
    constexpr std::size_t kFewMoved = 64;
    if (movedProxies_ <= kFewMoved || world_->IsLocked()) return;
    // The contact manager is the world's own (handed out read-only); the search is the one the
    // next step would make first, and it empties the list.
    const_cast<b2ContactManager&>(world_->GetContactManager()).FindNewContacts();
    movedProxies_ = 0;
}

// Takes the larger need of travel and turn over the awake, moving bodies. With dt 0.02, 140 m/s
// travels 2.8 m and asks for 3 sub-steps, while 150 rad/s turns 3 rad and asks for 4, so the
// result is 4.
int World::SubStepsFor(float dt) const {
    float travel = 0, turn = 0;
    for (const b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_staticBody || !b->IsEnabled() || !b->IsAwake()) continue;
        travel = std::max(travel, b->GetLinearVelocity().Length() * dt);
        turn = std::max(turn, std::fabs(b->GetAngularVelocity()) * dt);
    }
    const float n =
        std::max({1.0f, std::ceil(travel / kSubStepTravel), std::ceil(turn / kSubStepTurn)});
    // Infinity ends up here as well, since casting it to int would be undefined; the negated
    // comparison would catch NaN too.
    if (!(n <= float(kMaxSubSteps))) return kMaxSubSteps;
    return int(n);
}

void World::Step(float dt) {
    if (!std::isfinite(dt) || dt <= 0) return;
    const int n = SubStepsFor(dt);
    lastSubSteps_ = n;
    UpdateParking(dt);
    const float h = dt / float(n);
    for (int i = 0; i < n; ++i) world_->Step(h, kVelocityIterations, kPositionIterations);
    movedProxies_ = 0;  // each step ends with the pair search
    world_->ClearForces();
    Deliver();
    // delivering_ is false again by now, so DestroyBody called from one of these handlers acts at
    // once.
    for (std::size_t i = 0; i < stepEndHandlers_.size(); ++i) stepEndHandlers_[i]();
}

void World::Deliver() {
    std::vector<Contact> contacts;
    // Taking the queue into a local leaves pending_ empty for the next step.
    contacts.swap(pending_);
    delivering_ = true;
    for (const Contact& c : contacts) {
        for (std::size_t i = 0; i < contactHandlers_.size(); ++i) {
            // Tested before each handler, because an earlier one may have killed either fixture;
            // the remaining handlers then do not get this contact.
            if (!c.a->alive_ || !c.b->alive_) break;
            contactHandlers_[i](c);
        }
    }
    delivering_ = false;
    FinishDeferred();
}

void World::FinishDeferred() {
    std::vector<Fixture*> fixtures;
    fixtures.swap(deadFixtures_);
    std::vector<Body*> bodies;
    bodies.swap(deadBodies_);
    for (Fixture* f : fixtures) {
        // Fixtures of a dying body go with it in the last loop. The others are removed first,
        // while every body they refer to still exists.
        if (std::find(bodies.begin(), bodies.end(), f->body_) != bodies.end()) continue;
        f->alive_ = true;  // let RemoveCollider do the real work now
        f->body_->RemoveCollider(f);
    }
    for (Body* b : bodies) DestroyBody(b);
}

std::optional<RayHit> World::RayCast(Vec2 from, Vec2 to, std::uint16_t mask) const {
    if (!IsFinite(from) || !IsFinite(to) || (to - from).SqrLength() <= 0) return std::nullopt;
    struct Callback : b2RayCastCallback {
        std::uint16_t mask;
        std::optional<RayHit> hit;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            Fixture* owner = Owner(f);
            if (!owner || !owner->Alive() || f->IsSensor() ||
                (f->GetFilterData().categoryBits & mask) == 0)
                return -1;  // ignore and go on
            hit = RayHit{owner, {point.x, point.y}, {normal.x, normal.y}, fraction};
            // Returning the fraction shortens the ray to this hit. Box2D reports fixtures in no
            // set order, so this is what makes the last one accepted the closest.
            return fraction;
        }
    } callback;
    callback.mask = mask;
    world_->RayCast(&callback, {from.x, from.y}, {to.x, to.y});
    // Parked and held colliders are outside the broad phase: test their shapes directly.
    std::optional<RayHit> hit = callback.hit;
    const float lowX = std::min(from.x, to.x), highX = std::max(from.x, to.x);
    const float lowY = std::min(from.y, to.y), highY = std::max(from.y, to.y);
    for (const auto& body : bodies_) {
        if (!(body->parked_ || body->someParked_ || shapeHolds_ > 0) || !body->body_->IsEnabled())
            continue;
        const Vec2 p = body->LocalToWorld(body->reachCenter_);
        const float r = body->reach_;
        // Cheap rejection: the square around the body's reach_ circle must overlap the box spanned
        // by the ray.
        if (p.x + r < lowX || p.x - r > highX || p.y + r < lowY || p.y - r > highY) continue;
        const b2Transform& xf = body->body_->GetTransform();
        for (const auto& fixture : body->fixtures_) {
            const Collider& c = fixture->collider_;
            // Fixtures with entries in shapes_ are left to the engine's pass above.
            if (!fixture->alive_ || !fixture->shapes_.empty() || c.sensor ||
                (c.category & mask) == 0)
                continue;
            for (const auto& shape : fixture->geometry_) {
                // A chain has one child per edge, so each must be tested.
                for (int32 child = 0; child < shape->GetChildCount(); ++child) {
                    // The best fraction so far limits the search: after a hit at 0.4 on a 10 m
                    // ray, only the first 4 m are tested, so a later hit cannot be farther away.
                    b2RayCastInput input{
                        {from.x, from.y}, {to.x, to.y}, hit ? hit->fraction : 1.0f};
                    b2RayCastOutput output;
                    if (!shape->RayCast(&output, input, xf, child)) continue;
                    const Vec2 point = from + (to - from) * output.fraction;
                    hit = RayHit{
                        fixture.get(), point, {output.normal.x, output.normal.y}, output.fraction};
                }
            }
        }
    }
    return hit;
}

Vec2 World::Gravity() const {
    return {world_->GetGravity().x, world_->GetGravity().y};
}

void World::SetGravity(Vec2 gravity) {
    // A value that is not finite is ignored and the old gravity stays.
    if (IsFinite(gravity)) world_->SetGravity({gravity.x, gravity.y});
}

}  // namespace apo::physics
