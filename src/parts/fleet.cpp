/*
 * Turns loose parts into vessels with physics bodies, steps their modules and takes parts and
 * vessels apart again. Contacts reported by the world only add to a queue; the step-end handler
 * destroys the queued parts and then frees what has been retired. A destroyed part or vessel
 * leaves its live list at once but moves to a dead list, so pointers held further up the call
 * stack stay valid until CollectGarbage. The main and selected vessel live in the shared flight
 * state, so removing a vessel has to clear them there too.
 */
#include "parts/fleet.h"

#include <algorithm>

#include "parts/joint.h"
#include "parts/resource_module.h"
#include "platform/log/log.h"
#include "platform/physics/contact.h"
#include "platform/physics/fixture.h"
#include "platform/physics/world.h"

namespace apo::parts {
namespace {

// Below this squared speed an impact on a part's own shape does nothing (about 5.48 m/s).
constexpr float kOwnShapeBreakSquared = 30.0f;

// The user data is an untyped pointer, so the kind has to match before the cast; shapes of another
// kind give null.
const Part::ColliderTag* TagOf(const physics::Fixture* f) {
    if (!f || f->UserKind() != Part::kColliderKind) return nullptr;
    return static_cast<const Part::ColliderTag*>(f->UserData());
}

}  // namespace

// Speeds are compared as squares, which needs no root: a tag with a break velocity of 10 breaks
// from a squared speed of 100 upwards. A tag without a velocity of its own takes the fixed limit
// instead.
bool BreaksOnImpact(const Part::ColliderTag& tag, float relativeSpeedSquared, bool partToPartDamage,
                    bool unbreakableParts) {
    if (!partToPartDamage) return false;
    if (!tag.breakVelocity) return relativeSpeedSquared >= kOwnShapeBreakSquared;
    if (unbreakableParts) return false;
    return relativeSpeedSquared >= *tag.breakVelocity * *tag.breakVelocity;
}

Fleet::Fleet(physics::World& world, FlightState& state) : world_(world), state_(state) {
    world_.AddContactHandler([this](const physics::Contact& c) { HandleContact(c); });
    world_.AddStepEndHandler([this] {
        // Breaks go first, so the parts they retire are freed in the same step end.
        ApplyBreaks();
        CollectGarbage();
    });
}

Fleet::~Fleet() {
    // The flight state outlives the fleet, so it must not keep pointers to vessels that die here.
    for (auto& v : vessels_) {
        if (state_.mainVessel == v.get()) state_.mainVessel = nullptr;
        if (state_.selectedVessel == v.get()) state_.selectedVessel = nullptr;
    }
    // Parts let go of their shapes while the bodies still exist, the same order as in
    // DestroyVessel.
    for (auto& p : parts_) p->DetachColliders();
    for (auto& v : vessels_)
        if (v->Body()) world_.DestroyBody(v->Body());
}

std::vector<Part*> Fleet::AllParts() const {
    std::vector<Part*> all;
    for (const auto& p : parts_) all.push_back(p.get());
    return all;
}

Part* Fleet::AddPart(std::unique_ptr<Part> part, Vec2 worldPosition, float worldRotationDeg) {
    part->looseWorldPosition = worldPosition;
    part->looseWorldRotationDeg = worldRotationDeg;
    parts_.push_back(std::move(part));
    return parts_.back().get();
}

std::vector<Vessel*> Fleet::CreateVesselsFromParts(const std::vector<Part*>& parts,
                                                   const Vessel::Motion& motion,
                                                   const Vessel::Throttle& throttle,
                                                   const std::vector<std::string>& achievements) {
    std::vector<Vessel*> created;
    for (Part* p : parts) {
        // CreateVessel claims the whole connected group of its start part, so later members
        // already have a vessel and are passed over. Five parts joined as three and two give two
        // vessels.
        if (!p || p->vessel || !p->active) continue;
        created.push_back(CreateVessel(p, motion, throttle, achievements));
    }
    return created;
}

Vessel* Fleet::CreateVessel(Part* startPart, const Vessel::Motion& motion,
                            const Vessel::Throttle& throttle,
                            const std::vector<std::string>& achievements) {
    auto vessel = std::make_unique<Vessel>(this);
    vessel->name = "Vessel " + std::to_string(++vesselCounter_);
    vessel->throttle = throttle;
    vessel->vesselAchievements = achievements;
    physics::Body* body =
        world_.CreateBody(physics::Body::Type::Dynamic, startPart->WorldPosition());
    body->userData = vessel.get();
    vessel->partsManager.rb2d = body;
    Vessel* v = vessel.get();
    vessels_.push_back(std::move(vessel));
    // The group is gathered before the velocities are set, because the centre of mass read below
    // depends on the parts the body carries.
    v->partsManager.GetConnectedParts(startPart, v);
    // Each piece moves as the point of the old body it was: spin included.
    body->SetLinearVelocity(motion.VelocityAt(body->WorldCenter()));
    body->SetAngularVelocityDeg(motion.angularVelocityDeg);
    // Parts start last, when the vessel is listed, has its body and is already moving.
    for (Part* p : v->partsManager.parts) p->Start();
    return v;
}

// Retires the vessel but not its parts: they become loose and, while active, can go to
// CreateVesselsFromParts again. A vessel that is not in the live list is ignored, so a second call
// does nothing.
void Fleet::DestroyVessel(Vessel* vessel) {
    auto it = std::find_if(vessels_.begin(), vessels_.end(),
                           [&](const auto& v) { return v.get() == vessel; });
    if (it == vessels_.end()) return;
    // Ownership is held here until the end, which keeps the vessel pointer usable after the erase.
    std::unique_ptr<Vessel> owned = std::move(*it);
    vessels_.erase(it);
    for (Part* p : vessel->partsManager.parts)
        if (p->vessel == vessel) p->vessel = nullptr;
    vessel->partsManager.parts.clear();
    vessel->partsManager.DestroyGroups();
    // Goes through the setter, so the scene's hook hears that there is no main vessel now.
    if (MainVessel() == vessel) SetMainVessel(nullptr);
    if (state_.selectedVessel == vessel) state_.selectedVessel = nullptr;
    if (physics::Body* body = vessel->Body()) {
        // The search covers the fleet's whole part list and goes by body, since the vessel's own
        // list has just been emptied.
        for (auto& p : parts_)
            if (p->FixtureBody() == body) p->DetachColliders();
        world_.DestroyBody(body);
        vessel->partsManager.rb2d = nullptr;
    }
    deadVessels_.push_back(std::move(owned));
}

void Fleet::DestroyParts(const std::vector<Part*>& parts, bool createExplosion,
                         bool disablePartToPartDamage) {
    std::vector<Vessel*> touched;
    std::vector<Part*> gone;
    for (Part* p : parts) {
        // The first visit clears the active flag, so a part listed twice is handled once.
        if (!p || !p->active) continue;
        const Vec2 explosionAt = p->vessel && p->vessel->Body()
                                     ? p->vessel->Body()->LocalToWorld(p->LocalCenterOfMass())
                                     : p->looseWorldPosition;
        // A joint sits in the lists of both its ends and must leave both. The local shared pointer
        // keeps it alive meanwhile, and the front is read again each round because the list
        // shrinks.
        while (!p->joints.empty()) {
            const std::shared_ptr<Part::Joint> joint = p->joints.front();
            for (Part* end : {joint->fromPart, joint->toPart}) {
                if (!end) continue;
                auto& list = end->joints;
                list.erase(std::remove(list.begin(), list.end(), joint), list.end());
            }
        }
        if (Vessel* v = p->vessel) {
            auto& list = v->partsManager.parts;
            list.erase(std::remove(list.begin(), list.end(), p), list.end());
            if (std::find(touched.begin(), touched.end(), v) == touched.end()) touched.push_back(v);
        }
        p->active = false;
        p->DetachColliders();
        // The transfer points straight at tank modules, so it is dropped as a whole when either
        // tank's part goes.
        if (fuelTransfer.fromTank && fuelTransfer.fromTank->part == p) fuelTransfer = {};
        if (fuelTransfer.toTank && fuelTransfer.toTank->part == p) fuelTransfer = {};
        // The explosion grows with mass: a part of mass 2 gives a scale of 4.1.
        if (createExplosion && onExplosion) onExplosion(explosionAt, p->mass * 1.8f + 0.5f);
        gone.push_back(p);
    }
    // One regroup per vessel, after every joint of the change is gone.
    for (Vessel* v : touched) {
        // The pointer is only compared with the live vessels until a match is found, since a hook
        // or an earlier regroup may have retired it.
        const bool alive = std::any_of(vessels_.begin(), vessels_.end(),
                                       [&](const auto& o) { return o.get() == v; });
        if (alive) v->partsManager.UpdatePartsGruping(disablePartToPartDamage, v);
    }
    for (Part* p : gone) {
        p->vessel = nullptr;
        auto it =
            std::find_if(parts_.begin(), parts_.end(), [&](const auto& o) { return o.get() == p; });
        if (it == parts_.end()) continue;
        // Moved to the dead list before the erase, which would otherwise free a part that callers
        // may still hold.
        deadParts_.push_back(std::move(*it));
        parts_.erase(it);
    }
}

// Acts only when the main vessel itself has lost control. The first piece with control wins; with
// none, the main vessel stays as it is.
void Fleet::AfterRegroup(Vessel* vessel, const std::vector<Vessel*>& pieces) {
    if (MainVessel() != vessel || vessel->controlAuthority) return;
    // The player keeps flying the piece that still has control, if one split off.
    for (Vessel* piece : pieces)
        if (piece->controlAuthority) {
            SetMainVessel(piece);
            return;
        }
}

void Fleet::HandleContact(const physics::Contact& contact) {
    const float speedSquared = contact.relativeVelocity.SqrLength();
    // Each side is judged by its own tag and vessel, so one impact can break both parts, one or
    // neither.
    for (const physics::Fixture* f : {contact.a, contact.b}) {
        const Part::ColliderTag* tag = TagOf(f);
        if (!tag || !tag->part || !tag->part->active) continue;
        const Vessel* v = tag->part->vessel;
        if (!v) continue;
        if (!BreaksOnImpact(*tag, speedSquared, v->partsManager.partToPartDamage,
                            UnbreakableParts()))
            continue;
        // Several contacts in a step can hit the same part; it is queued once.
        if (std::find(breaks_.begin(), breaks_.end(), tag->part) == breaks_.end())
            breaks_.push_back(tag->part);
    }
}

void Fleet::ApplyBreaks() {
    if (breaks_.empty()) return;
    std::vector<Part*> parts;
    // The queue is emptied before anything is destroyed, so a break queued meanwhile waits in it
    // for the next call.
    parts.swap(breaks_);
    DestroyParts(parts, true, false);
}

void Fleet::FixedStep(float dt) {
    time_ += dt;
    // Modules can add vessels while they run, which may move the list's storage, so the loop goes
    // by index and reads the size again each time.
    for (std::size_t i = 0; i < vessels_.size(); ++i) {
        Vessel* v = vessels_[i].get();
        PartsManager& pm = v->partsManager;
        // A negative time means that no damage timer is set.
        if (pm.enableDamageAt >= 0 && time_ >= pm.enableDamageAt) pm.EnablePartToPartDamage();
        // A copy, because a module may split the vessel or destroy parts and so change the list
        // during the walk.
        const std::vector<Part*> parts = pm.parts;
        for (Part* p : parts)
            for (std::size_t k = 0; k < p->modules.size(); ++k)
                if (p->modules[k]->enabled) p->modules[k]->FixedStep(dt);
        // Taken after the modules have run, so that mass changes they made are counted.
        pm.UpdateCenterOfMass();
    }
}

void Fleet::FrameStep(float dt) {
    for (std::size_t i = 0; i < vessels_.size(); ++i) {
        const std::vector<Part*> parts = vessels_[i]->partsManager.parts;
        for (Part* p : parts)
            for (std::size_t k = 0; k < p->modules.size(); ++k)
                if (p->modules[k]->enabled) p->modules[k]->FrameStep(dt);
    }
}

Vessel* Fleet::MainVessel() const {
    return state_.mainVessel;
}

void Fleet::SetMainVessel(Vessel* vessel) {
    if (state_.mainVessel == vessel) return;
    // Set before the hook runs, so a hook that asks for the main vessel gets the new one.
    state_.mainVessel = vessel;
    if (onMainVesselChanged) onMainVesselChanged(vessel);
}

bool Fleet::InfiniteFuel() const {
    return state_.rules.infiniteFuel;
}
bool Fleet::UnbreakableParts() const {
    return state_.rules.unbreakableParts;
}

void Fleet::ShowMessage(std::string_view text) const {
    if (showMessage)
        showMessage(text);
    else
        log::Info("message: ", text);
}

int& Fleet::ConnectionCounter() {
    return state_.connectionCheckId;
}

void Fleet::CollectGarbage() {
    deadVessels_.clear();  // first: their managers may still name parts
    deadParts_.clear();
}

}  // namespace apo::parts
