#pragma once
// The physics world; the scene owns it as its physics hook and calls Step once per fixed step
// (0.02 s), after the behaviours' FixedUpdate.
//
// The engine moves a body at most 2 m per solver step and clips its velocity to that. A step is
// therefore cut into sub-steps short enough for the fastest body, so scene speeds far beyond
// 100 m/s pass unchanged. Forces applied before Step act over the whole step.
//
// Colliders cost broad-phase work on every sub-step even when nothing is near them, which
// grows with a craft's parts and speed. So at the start of every Step a moving body with nothing
// it could touch within reach of the coming step (its own travel, the fastest body's travel
// and a metre more) is parked: its colliders leave the broad phase and it flies on its mass
// alone. It is put back before the first sub-step in which anything comes that near, and is
// parked again only after a run of steps with nothing within twice that distance. Motion does
// not change either way; ray casts see parked colliders as well.
//
// A body of more than a few colliders near only other moving bodies (two craft side by side, a
// stage just dropped) keeps in the broad phase just the colliders those bodies' bounds could
// reach within the step: the travel of the two relative to each other, a metre more, and the
// fastest body's travel too when either is near a third thing that could shove it. A collider
// leaves after a run of steps with nothing within a metre beyond that, and comes back before the
// first sub-step anything is that near. Near the still ground every collider stays in. The
// engine may then meet touching contacts in another order than it would with every collider
// in, which moves results by rounding and no more.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/physics_hook.h"
#include "platform/physics/body.h"
#include "platform/physics/contact.h"

class b2World;

namespace apo::physics {

class World : public engine::PhysicsHook {
  public:
    explicit World(Vec2 gravity = {});
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Body* CreateBody(Body::Type type, Vec2 position = {}, float angleDeg = 0);
    // Removes the body and its fixtures. Safe inside a contact handler (deferred).
    void DestroyBody(Body* body);
    std::size_t BodyCount() const { return bodies_.size(); }

    void Step(float dt) override;
    // Sub-steps the last Step used.
    int LastSubSteps() const { return lastSubSteps_; }

    using ContactHandler = std::function<void(const Contact&)>;
    // Every handler sees every contact, in the order the handlers were added.
    void AddContactHandler(ContactHandler handler) {
        contactHandlers_.push_back(std::move(handler));
    }
    // Runs at the end of every Step, after the contacts were delivered: work queued by contact
    // handlers (breaking parts) is applied here.
    void AddStepEndHandler(std::function<void()> handler) {
        stepEndHandlers_.push_back(std::move(handler));
    }

    // The contacts touching this body now, each with `a` one of the body's fixtures: the point
    // (first manifold point), the normal from a to b and b's point velocity minus a's. For
    // contact that lasts (a wheel on the ground), where the handlers above see only the start.
    std::vector<Contact> TouchingContacts(const Body& body) const;

    // Closest fixture hit between two points whose category meets mask; sensors are skipped.
    std::optional<RayHit> RayCast(Vec2 from, Vec2 to, std::uint16_t mask = 0xFFFF) const;

    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);

    // While a hold lasts, colliders added to any body stay out of the broad phase, and each body
    // gets them there when the last hold ends, in one go: building a vessel, then rebuilding it
    // about its centre, costs one insertion per collider instead of an insertion and a removal
    // each. Ray casts see held colliders as they see parked ones.
    class ShapeHold {
      public:
        explicit ShapeHold(World& world) : world_(world) { ++world_.shapeHolds_; }
        ~ShapeHold() { world_.ReleaseShapeHold(); }
        ShapeHold(const ShapeHold&) = delete;
        ShapeHold& operator=(const ShapeHold&) = delete;

      private:
        World& world_;
    };

    // Longest move per sub-step (metres); the engine's own cap is 2.
    static constexpr float kSubStepTravel = 1.0f;
    static constexpr int kMaxSubSteps = 4096;

  private:
    friend class Body;
    class Listener;
    int SubStepsFor(float dt) const;
    void UpdateParking(float dt);
    void ParkOutOfReach(std::size_t mover, float dt, float fastest);
    void Deliver();
    void FinishDeferred();
    // Box2D keeps every collider proxy created or moved since its last pair search in a list
    // that each proxy's removal scans whole: removing n proxies after creating n costs n^2
    // (a load that builds a vessel and rebuilds it centred). Before removals the list is
    // searched for pairs (as the next step would) once it may hold more than a few entries.
    void NoteMovedProxies(std::size_t count) { movedProxies_ += count; }
    void SettleMovedProxies();
    void ReleaseShapeHold();
    int shapeHolds_ = 0;
    std::size_t movedProxies_ = 0;  // at most this many in Box2D's list

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<std::unique_ptr<Body>> bodies_;
    std::vector<Contact> pending_;
    std::vector<ContactHandler> contactHandlers_;
    std::vector<std::function<void()>> stepEndHandlers_;
    bool delivering_ = false;
    std::vector<Body*> deadBodies_;
    std::vector<Fixture*> deadFixtures_;
    int lastSubSteps_ = 0;
    struct Bounds {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    struct Mover {
        Body* body = nullptr;
        Bounds reach;        // what it could touch in the step
        Bounds bounds;       // its colliders now, once it is near other movers
        bool near = false;   // anything within reach
        bool allIn = false;  // every collider in: ground near, few colliders, or being rebuilt
        int partners = 0;    // moving bodies within reach: in nearTo_ from firstPartner
        std::size_t firstPartner = 0;
        Vec2 velocity;             // of the centre of mass
        float pointSpin = 0;       // the fastest collider point's speed from turning
        std::size_t firstBox = 0;  // its colliders' bounds in colliderBounds_
    };
    std::vector<Mover> movers_;
    std::vector<std::pair<std::size_t, std::size_t>> nearPairs_;
    std::vector<std::size_t> nearTo_;
    std::vector<Bounds> colliderBounds_;
    struct Partner {
        const Mover* mover;
        float reach;  // from its bounds, within which a collider could be touched in the step
    };
    std::vector<Partner> partners_;
    std::vector<Fixture*> leaving_;
};

}  // namespace apo::physics
