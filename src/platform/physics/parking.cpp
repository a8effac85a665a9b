// Which colliders stay in the engine's broad phase for the coming step (see world.h).

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "platform/physics/world.h"

namespace apo::physics {
namespace {

// The distance beyond the step's travel that still counts as in reach, and the steps in a row
// a body or collider must have nothing in reach before it is parked.
constexpr float kReachSlack = 1.0f;
constexpr int kClearStepsToPark = 10;
// Bodies of more colliders than this keep in only those in reach while near other bodies.
constexpr std::size_t kFewColliders = 8;

bool Collides(std::uint16_t categoryA, std::uint16_t maskA, std::uint16_t categoryB,
              std::uint16_t maskB) {
    return (categoryA & maskB) != 0 && (categoryB & maskA) != 0;
}

}  // namespace

void World::UpdateParking(float dt) {
    movers_.clear();
    nearPairs_.clear();
    float fastest = 0;
    for (const auto& body : bodies_) {
        const b2Body* b = body->body_;
        if (b->GetType() == b2_staticBody || !b->IsEnabled() || body->fixtures_.empty()) continue;
        // The fastest collider point: the centre's speed and the turn at the circle's edge.
        const b2Vec2 v = b->GetLinearVelocity();
        const float pointSpin = std::fabs(b->GetAngularVelocity()) *
                                (body->reach_ + (body->reachCenter_ - body->localCenter_).Length());
        const float travel = (v.Length() + pointSpin) * dt;
        fastest = std::max(fastest, travel);
        // A parked body wakes for anything within reach; an active one parks only when
        // nothing is within twice that.
        const float reach = body->reach_ + (body->parked_ ? 1.0f : 2.0f) * travel;
        const b2Vec2 p = b->GetWorldPoint({body->reachCenter_.x, body->reachCenter_.y});
        Mover m;
        m.body = body.get();
        m.reach = {p.x - reach, p.y - reach, p.x + reach, p.y + reach};
        m.allIn = m.near = !std::isfinite(travel) || body->holdMass_;
        m.velocity = {v.x, v.y};
        m.pointSpin = pointSpin;
        movers_.push_back(m);
    }
    if (movers_.empty()) return;
    if (!std::isfinite(fastest)) {
        for (Mover& m : movers_) m.body->Unpark();
        return;
    }
    for (Mover& m : movers_) {
        const float extra = (m.body->parked_ ? 1.0f : 2.0f) * (fastest + kReachSlack);
        m.reach.minX -= extra;
        m.reach.minY -= extra;
        m.reach.maxX += extra;
        m.reach.maxY += extra;
    }
    // Moving bodies against each other, sweeping along x.
    std::sort(movers_.begin(), movers_.end(),
              [](const Mover& a, const Mover& b) { return a.reach.minX < b.reach.minX; });
    for (std::size_t i = 0; i < movers_.size(); ++i) {
        Mover& a = movers_[i];
        for (std::size_t j = i + 1; j < movers_.size() && movers_[j].reach.minX <= a.reach.maxX;
             ++j) {
            Mover& b = movers_[j];
            if (b.reach.minY > a.reach.maxY || b.reach.maxY < a.reach.minY) continue;
            if (!Collides(a.body->categories_, a.body->masks_, b.body->categories_, b.body->masks_))
                continue;
            a.near = b.near = true;
            ++a.partners;
            ++b.partners;
            nearPairs_.push_back({i, j});
        }
    }
    // Each mover's partners in one list.
    std::size_t next = 0;
    for (Mover& m : movers_) {
        m.firstPartner = next;
        next += std::size_t(m.partners);
        m.partners = 0;
    }
    nearTo_.resize(next);
    for (const auto& [i, j] : nearPairs_) {
        nearTo_[movers_[i].firstPartner + std::size_t(movers_[i].partners++)] = j;
        nearTo_[movers_[j].firstPartner + std::size_t(movers_[j].partners++)] = i;
    }
    // And against the still ground, which stays in the broad phase.
    struct Query : b2QueryCallback {
        std::uint16_t categories = 0, masks = 0;
        bool hit = false;
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody()->GetType() != b2_staticBody) return true;
            const b2Filter& filter = f->GetFilterData();
            if (!Collides(categories, masks, filter.categoryBits, filter.maskBits)) return true;
            hit = true;
            return false;
        }
    };
    colliderBounds_.clear();
    for (Mover& m : movers_) {
        // A body of a few colliders near another keeps them all: leaving would save little,
        // and its ground search would meet every body around.
        if (m.near && m.body->fixtures_.size() <= kFewColliders) m.allIn = true;
        if (!m.allIn) {
            Query query;
            query.categories = m.body->categories_;
            query.masks = m.body->masks_;
            world_->QueryAABB(&query,
                              b2AABB{{m.reach.minX, m.reach.minY}, {m.reach.maxX, m.reach.maxY}});
            m.near = m.near || query.hit;
            m.allIn = query.hit;
        }
        if (m.partners == 0) continue;
        // Each collider's bounds now, and the body's as their union.
        const b2Transform& xf = m.body->body_->GetTransform();
        const float c = xf.q.c, s = xf.q.s;
        m.firstBox = colliderBounds_.size();
        bool any = false;
        for (const auto& fixture : m.body->fixtures_) {
            const Vec2 o = fixture->boxCenter_, h = fixture->boxHalf_;
            const float x = c * o.x - s * o.y + xf.p.x, y = s * o.x + c * o.y + xf.p.y;
            const float hx = std::fabs(c) * h.x + std::fabs(s) * h.y;
            const float hy = std::fabs(s) * h.x + std::fabs(c) * h.y;
            const Bounds box{x - hx, y - hy, x + hx, y + hy};
            colliderBounds_.push_back(box);
            if (!fixture->alive_) continue;
            if (!any) {
                m.bounds = box;
                any = true;
                continue;
            }
            m.bounds.minX = std::min(m.bounds.minX, box.minX);
            m.bounds.minY = std::min(m.bounds.minY, box.minY);
            m.bounds.maxX = std::max(m.bounds.maxX, box.maxX);
            m.bounds.maxY = std::max(m.bounds.maxY, box.maxY);
        }
    }
    for (std::size_t i = 0; i < movers_.size(); ++i) {
        Mover& m = movers_[i];
        Body& body = *m.body;
        if (body.parked_) {
            if (!m.near) continue;
            if (m.allIn) {
                body.Unpark();
                continue;
            }
            // In again with none of its colliders: those in reach follow below.
            body.parked_ = false;
            body.someParked_ = true;
            body.clearSteps_ = 0;
        } else if (m.near) {
            body.clearSteps_ = 0;
            if (m.allIn) {
                body.Unpark();
                continue;
            }
        } else {
            if (++body.clearSteps_ < kClearStepsToPark || !body.body_->IsAwake()) continue;
            bool touching = false;
            for (b2ContactEdge* e = body.body_->GetContactList(); e && !touching; e = e->next)
                touching = e->contact->IsTouching();
            if (!touching) body.Park();
            continue;
        }
        ParkOutOfReach(i, dt, fastest);
    }
}

void World::ParkOutOfReach(std::size_t index, float dt, float fastest) {
    const Mover& a = movers_[index];
    Body& body = *a.body;
    // The bodies in reach, and how near to each a collider of this body may come in the step.
    partners_.clear();
    for (int k = 0; k < a.partners; ++k) {
        const Mover& b = movers_[nearTo_[a.firstPartner + std::size_t(k)]];
        // Shoved: near a third body or the ground (a body of few colliders is not searched for
        // it, so it counts as near).
        const bool shoved = a.partners > 1 || b.partners > 1 || a.allIn || b.allIn;
        const float travel = ((a.velocity - b.velocity).Length() + a.pointSpin + b.pointSpin) * dt;
        partners_.push_back({&b, travel + kReachSlack + (shoved ? fastest : 0.0f)});
    }
    leaving_.clear();
    bool anyOut = false;
    const bool awake = body.body_->IsAwake();
    for (std::size_t k = 0; k < body.fixtures_.size(); ++k) {
        Fixture& fixture = *body.fixtures_[k];
        if (!fixture.alive_) continue;
        const Bounds& box = colliderBounds_[a.firstBox + k];
        const bool out = fixture.shapes_.empty();
        const Collider& collider = fixture.collider_;
        bool inReach = false;
        for (const Partner& p : partners_) {
            const Body& other = *p.mover->body;
            if (!Collides(collider.category, collider.mask, other.categories_, other.masks_))
                continue;
            // An active collider leaves only with nothing a metre beyond its reach.
            const float reach = p.reach + (out ? 0.0f : kReachSlack);
            const Bounds& b = p.mover->bounds;
            if (box.minX - reach <= b.maxX && b.minX <= box.maxX + reach &&
                box.minY - reach <= b.maxY && b.minY <= box.maxY + reach) {
                inReach = true;
                break;
            }
        }
        if (inReach) {
            body.UnparkCollider(fixture);
            anyOut = anyOut || fixture.shapes_.empty();
            continue;
        }
        if (out) {
            anyOut = true;
            continue;
        }
        if (++fixture.clearSteps_ < kClearStepsToPark || !awake) continue;
        leaving_.push_back(&fixture);
    }
    if (!leaving_.empty()) {
        // A collider touching something stays, whatever its bounds say.
        for (b2ContactEdge* e = body.body_->GetContactList(); e; e = e->next) {
            if (!e->contact->IsTouching()) continue;
            for (b2Fixture* f : {e->contact->GetFixtureA(), e->contact->GetFixtureB()}) {
                if (f->GetBody() != body.body_) continue;
                Fixture* mine = reinterpret_cast<Fixture*>(f->GetUserData().pointer);
                leaving_.erase(std::remove(leaving_.begin(), leaving_.end(), mine), leaving_.end());
            }
        }
        body.ParkColliders(leaving_);
        anyOut = anyOut || !leaving_.empty();
    }
    body.someParked_ = anyOut;
}

}  // namespace apo::physics
