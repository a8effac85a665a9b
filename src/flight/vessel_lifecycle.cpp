/*
 * Carries one vessel's motion through its flight states: in real time the physics body holds it,
 * on rails the conic chain in `orbits`, and at rest the fixed point in `stationaryData`. The
 * unloaded forms of the last two keep the body disabled. FixedStep applies forces in real time,
 * while FrameStep handles load distance, milestones, conic changes and moves between spheres of
 * influence. GetGlobalPosition and GetGlobalVelocity read the source that `state` names, so a
 * transition must read them before it overwrites the state or its data.
 */
#include "flight/vessel_lifecycle.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "design/utility.h"
#include "flight/drag.h"
#include "flight/flight_forces.h"
#include "flight/flight_world.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/move_module.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "texts/message_table.h"

namespace apo::parts {
namespace {

// A milestone in the words crafts keep it in (the default table's).
std::string Milestone(std::string_view key, std::string_view body = {}) {
    // Milestones are stored and compared as text, so the words must not depend on the language in
    // use.
    return texts::MessageTable::Default().Format(key, {body});
}

using orbits::CelestialBodyData;
using orbits::Double3;
using orbits::Orbit;

using engine::kRadToDeg;
// 5000 m squared, for comparing with squared distances.
constexpr double kLoadDistanceSquared = 25000000.0;

}  // namespace

VesselFlight::VesselFlight(FlightWorld& world, Vessel& vessel)
    : world_(world), vessel_(vessel), vesselName_(vessel.name) {
    // The destructor takes this entry out again, so the world's map must outlive its flights.
    world_.flightOf_[&vessel] = this;
}

VesselFlight::~VesselFlight() {
    auto it = world_.flightOf_.find(&vessel_);
    // Erased only while it still points here: a newer flight for the same vessel may have taken
    // the entry over.
    if (it != world_.flightOf_.end() && it->second == this) world_.flightOf_.erase(it);
}

const PartDatabase* VesselFlight::Database() const {
    return &world_.Database();
}

bool VesselFlight::IsMain() const {
    return world_.State().mainVessel == &vessel_;
}

const char* VesselFlight::StateName(State s) {
    switch (s) {
        case State::RealTime:
            return "RealTime";
        case State::OnRails:
            return "OnRails";
        case State::Stationary:
            return "Stationary";
        case State::OnRailsUnloaded:
            return "OnRailsUnloaded";
        case State::StationaryUnloaded:
            return "StationaryUnloaded";
    }
    return "RealTime";
}

Double3 VesselFlight::GetGlobalPosition() {
    physics::Body* body = vessel_.Body();
    // The body's float position is relative to the scene; adding the double offset gives the
    // global one.
    if (state == State::RealTime && body)
        return world_.State().positionOffset + ToDouble(body->WorldCenter());
    if ((state == State::OnRails || state == State::OnRailsUnloaded) && !orbits.empty())
        return orbits.front().GetPosOut(world_.globalTime);
    // Also the fallback for a vessel in real time without a body or on rails without a conic.
    return stationaryData.posToPlane;
}

Double3 VesselFlight::GetGlobalVelocity() {
    physics::Body* body = vessel_.Body();
    if (state == State::RealTime && body)
        return world_.State().velocityOffset + ToDouble(body->LinearVelocity());
    if ((state == State::OnRails || state == State::OnRailsUnloaded) && !orbits.empty())
        return orbits.front().GetVelOut(world_.globalTime);
    return Double3::zero;
}

const CelestialBodyData* VesselFlight::GetVesselPlanet() const {
    if ((state == State::OnRails || state == State::OnRailsUnloaded) && !orbits.empty())
        return orbits.front().planet;
    if (state == State::Stationary || state == State::StationaryUnloaded)
        return stationaryData.planet;
    // A vessel in real time shares the scene, so its planet is the loaded one.
    return world_.LoadedPlanet();
}

bool VesselFlight::OnSurface() const {
    if (state == State::Stationary || state == State::StationaryUnloaded) return true;
    if (!vessel_.Body()) return false;
    return world_.TouchesGround(vessel_);
}

double VesselFlight::Mass() const {
    return vessel_.Body() ? vessel_.Body()->Mass() : 0;
}

void VesselFlight::FixedStep(float dt) {
    if (state != State::RealTime || !vessel_.Body()) return;
    ApplyPhysics(dt);
}

void VesselFlight::ApplyPhysics(float dt) {
    const CelestialBodyData* planet = world_.LoadedPlanet();
    physics::Body* body = vessel_.Body();
    if (!planet || !body) return;
    PartsManager& pm = vessel_.partsManager;
    // Cleared first, so thrust and drag read as zero in a step that skips them.
    lastStep = {};
    const Double3 p = GetGlobalPosition();

    if (!world_.State().rules.noGravity) {
        const double r2 = p.x * p.x + p.y * p.y;
        if (r2 > 0) {
            // Points away from the planet's centre despite its name; subtracting it below pulls
            // the craft inward. `mass` already includes the gravitational constant, so mass / r2
            // is an acceleration: 10 over a step of 0.02 takes 0.2 off the outward speed.
            const Double3 down = p.normalized2d();
            const double g = planet->mass / r2 * dt;
            const Vec2 v = body->LinearVelocity();
            body->SetLinearVelocity(
                {float(double(v.x) - down.x * g), float(double(v.y) - down.y * g)});
        }
    }
    if (vessel_.throttle.throttleOn && vessel_.throttle.throttleRaw > 0)
        lastStep.thrust = ApplyThrustForce(pm, horizontalAxis, vessel_.throttle, vessel_);
    if (!world_.State().rules.noDrag) {
        // The position dates from the start of the step, but the velocity is read again and so
        // includes the gravity just added.
        const DragResult drag = ApplyDragForce(pm, *planet, p, GetGlobalVelocity(), dt);
        lastStep.dragForce = drag.force.Length();
    }
    const float turn = IsMain() ? world_.input.turnAxis : 0.0f;
    // The torque call must stay first in the condition: it does the turning, and behind the time
    // test it would be skipped. The time test keeps the message from coming back within 3.5
    // seconds of scene time.
    if (ApplyTorqueForce(pm, vessel_.controlAuthority, horizontalAxis, vessel_, turn, dt) &&
        world_.State().sceneTime > noControlShownAt_ + 3.5) {
        noControlShownAt_ = world_.State().sceneTime;
        world_.ShowMessage(world_.Texts().Get("control.none"));
    }
    const Vec2 stick = IsMain() ? world_.input.rcsStick : Vec2{};
    if (!vessel_.RCS) return;
    const bool directionInput = stick.SqrLength() > 0;
    // Screen direction turned into the scene's: a stick straight up is 90 degrees, and with the
    // camera at 30 the result is 120.
    const float direction =
        directionInput && vessel_.controlAuthority
            ? std::atan2(stick.y, stick.x) * kRadToDeg + world_.input.cameraRotationDeg
            : 0.0f;
    ApplyRcs(vessel_, horizontalAxis, direction, directionInput, turn, dt);
}

void VesselFlight::FrameStep() {
    // Comes before position and state are read, since it may load or unload the vessel.
    CheckLoadDistance();
    if (!world_.FlightOf(&vessel_)) return;
    Double3 p = GetGlobalPosition();
    const double t = world_.globalTime;
    if (state == State::RealTime) {
        const CelestialBodyData* planet = world_.LoadedPlanet();
        if (!planet) return;
        // Milestones are looked at about once per second of scene time, not on each frame.
        if (world_.State().sceneTime > archivmentCheckTime) {
            archivmentCheckTime = float(world_.State().sceneTime + 1.0);
            CheckForArchivments();
            const Orbit light(p, GetGlobalVelocity(), planet);
            CheckOrbitArchivments(light);
        }
        const double soi = planet->orbitData.SOI;
        // The outermost body has no parent to leave to, and an infinite sphere of influence has no
        // edge to cross.
        if (planet->parentBody && std::isfinite(soi) && p.sqrMagnitude2d() > soi * soi) {
            AddArchivment(Milestone("milestone.escapedSoi", planet->bodyName));
            LeaveToParent();
            return;
        }
        for (const CelestialBodyData* s : planet->satellites) {
            // The satellite's position is relative to this planet, so `r` is the vessel's position
            // relative to the satellite, ready for use as its new global position.
            const Double3 r = p - s->GetPosOut(t);
            if (r.sqrMagnitude2d() < s->orbitData.SOI * s->orbitData.SOI) {
                AddArchivment(Milestone("milestone.enteredSoi", s->bodyName));
                EnterSatellite(s, r);
                // The frame ends here because `planet` and `p` describe the sphere just left.
                return;
            }
        }
        return;
    }
    if (state == State::OnRails || state == State::OnRailsUnloaded) {
        if (orbits.empty()) return;
        if (orbits.front().orbitEndTime < t) {
            EnterNextOrbit();
            if (orbits.empty()) return;
            // The front conic has changed, perhaps to one round another body, so the old position
            // no longer applies.
            p = GetGlobalPosition();
        }
        Orbit& o = orbits.front();
        // The search for encounters opens 0.9 of a period ahead: with a pass time of 1000 and a
        // period of 100 it starts after 910. Rebuilding the chain may leave `o` stale, which is
        // why the lines after it take orbits.front() afresh.
        if (std::isfinite(o.calculatePassesTime) && t > o.calculatePassesTime - 0.9 * o._period &&
            o.UpdatePass(t))
            Orbit::CalculateOrbits(orbits);
        // The scene shows the loaded planet alone, so a conic round another body must not place
        // the body in it.
        if (state == State::OnRails && vessel_.Body() && !orbits.empty() &&
            orbits.front().planet == world_.LoadedPlanet())
            world_.PlaceBodyAt(vessel_, p);
        // Nothing collides on rails, so ground impact is found by comparing heights. Destroying
        // comes last, as nothing may use the vessel after it.
        if (!IsMain() && !orbits.empty()) {
            const CelestialBodyData* body = orbits.front().planet;
            const double height = p.magnitude2d() - body->radius;
            const double terrain = world_.TerrainHeightAt(*body, std::atan2(p.y, p.x) * 57.2958);
            if (terrain > height) vessel_.DestroyVessel();
        }
    }
}

void VesselFlight::LeaveToParent() {
    const CelestialBodyData* planet = world_.LoadedPlanet();
    // The conic chain is cleared when a vessel goes off rails, and EnterNextOrbit does nothing
    // with an empty one. Entering time warp first puts the main vessel on rails, so that there is
    // a chain to advance.
    if (IsMain()) {
        world_.EnterTimeWarpMode();
        EnterNextOrbit();
        world_.ExitTimeWarpMode();
        return;
    }
    vessel_.partsManager.ReCenter();
    const double t = world_.globalTime;
    // Shifts the origin to the parent: a planet at x = 1000 with the vessel at 50 from it gives
    // 1050. The velocity is shifted the same way.
    const Double3 q = planet->GetPosOut(t) + GetGlobalPosition();
    const Double3 w = planet->GetVelOut(t) + GetGlobalVelocity();
    ParkUnloaded(q, w, planet->parentBody);
}

void VesselFlight::EnterSatellite(const CelestialBodyData* s, const Double3& r) {
    if (IsMain()) {
        world_.EnterTimeWarpMode();
        EnterNextOrbit();
        world_.ExitTimeWarpMode();
        return;
    }
    vessel_.partsManager.ReCenter();
    // `r` is already relative to the satellite; the velocity has to be made so too.
    const Double3 w = GetGlobalVelocity() - s->GetVelOut(world_.globalTime);
    ParkUnloaded(r, w, s);
}

void VesselFlight::ParkUnloaded(const Double3& position, const Double3& velocity,
                                const CelestialBodyData* body) {
    // The motion arrives as arguments already relative to the new body, so the physics body can be
    // switched off before the conic is built.
    if (physics::Body* b = vessel_.Body()) {
        b->SetType(physics::Body::Type::Static);
        b->SetEnabled(false);
    }
    orbits = Orbit::CalculateOrbits(position, velocity, body, world_.globalTime);
    // With no conic to follow, the vessel is held at the given point instead.
    if (orbits.empty()) {
        stationaryData = {position, body};
        state = State::StationaryUnloaded;
        return;
    }
    state = State::OnRailsUnloaded;
}

void VesselFlight::SetVesselState(ToState request) {
    physics::Body* body = vessel_.Body();
    switch (request) {
        case ToState::ToRealTime:
            if (state == State::RealTime) return;
            if (body) body->SetEnabled(true);
            // Reads position and velocity through the old state, so `state` may change only after
            // it.
            GoOffRails();
            state = State::RealTime;
            break;
        case ToState::ToTimewarping:
            // Unloaded states first become their loaded twins, so the branch below can enable the
            // body and put it where the conic or the resting point says.
            if (state == State::OnRailsUnloaded) state = State::OnRails;
            if (state == State::StationaryUnloaded) state = State::Stationary;
            if (state == State::RealTime) {
                state = GoOnRails(world_.LoadedPlanet(), true);
            } else if (body) {
                body->SetEnabled(true);
                if (state == State::OnRails || state == State::Stationary)
                    world_.PlaceBodyAt(vessel_, GetGlobalPosition());
            }
            break;
        case ToState::ToUnloaded:
            // These three tests work as a chain: GoOnRails yields OnRails or Stationary, which the
            // next two turn into the unloaded form.
            if (state == State::RealTime) state = GoOnRails(world_.LoadedPlanet(), true);
            if (state == State::OnRails) state = State::OnRailsUnloaded;
            if (state == State::Stationary) state = State::StationaryUnloaded;
            if (body) {
                body->SetEnabled(false);
                // The scene position no longer matters, since the global one now comes from
                // `orbits` or `stationaryData`; the angle is kept for loading again.
                body->SetTransform({0, 0}, body->AngleDeg());
            }
            break;
    }
}

void VesselFlight::RestoreRealTime(const Double3& globalVelocity) {
    // The body moves relative to the scene: a global speed of 2200 in a scene moving at 2150
    // leaves 50.
    const Double3 v = globalVelocity - world_.State().velocityOffset;
    if (physics::Body* body = vessel_.Body()) body->SetLinearVelocity({float(v.x), float(v.y)});
    state = State::RealTime;
}

void VesselFlight::RestoreOnRails(const Double3& globalPosition, const Double3& globalVelocity,
                                  const CelestialBodyData* planet) {
    orbits = Orbit::CalculateOrbits(globalPosition, globalVelocity, planet, world_.globalTime);
    // A conic without a finite mean motion cannot give positions over time, so it is refused like
    // an empty chain.
    if (orbits.empty() || !std::isfinite(orbits.front().meanMotion)) {
        log::Info("Cannot orbit NaN, went stationary instead");
        RestoreStationary(globalPosition, planet, true);
        return;
    }
    if (physics::Body* body = vessel_.Body()) body->SetType(physics::Body::Type::Static);
    stationaryData = {};
    state = State::OnRails;
}

void VesselFlight::RestoreStationary(const Double3& globalPosition, const CelestialBodyData* planet,
                                     bool unloaded) {
    orbits.clear();
    stationaryData = {globalPosition, planet};
    if (physics::Body* body = vessel_.Body()) body->SetType(physics::Body::Type::Static);
    state = State::Stationary;
    // Needs the state set just above, which it turns into StationaryUnloaded while disabling the
    // body.
    if (unloaded) SetVesselState(ToState::ToUnloaded);
}

VesselFlight::State VesselFlight::GoOnRails(const CelestialBodyData* initialPlanet, bool reCenter) {
    if (reCenter) vessel_.partsManager.ReCenter();
    // Taken while the state is still real time and the body dynamic; a static body has no motion
    // to build a conic from.
    const Double3 p = GetGlobalPosition();
    const Double3 v = GetGlobalVelocity();
    if (physics::Body* body = vessel_.Body()) body->SetType(physics::Body::Type::Static);
    for (EngineModule* e : vessel_.partsManager.engineModules) {
        if (e->nozzleMove) e->nozzleMove->SetTargetTime(0);
        e->UpdateEngineThrottle(vessel_.throttle);
    }
    stationaryData = {p, initialPlanet};
    // Below 0.3 m/s on both axes the vessel rests: (0.2, -0.25) stays put, (0.1, 0.4) gets a
    // conic. The negated form sends NaN speeds into the branch too, where the mean motion test can
    // catch them.
    if (!(std::fabs(v.x) < 0.3 && std::fabs(v.y) < 0.3)) {
        orbits = Orbit::CalculateOrbits(p, v, initialPlanet, world_.globalTime);
        if (!orbits.empty() && std::isfinite(orbits.front().meanMotion)) {
            CheckOrbitArchivments(orbits.front());
            return State::OnRails;
        }
        log::Info("Cannot orbit NaN, went stationary instead");
    }
    // Drops a refused conic; the resting point was already stored above. The caller assigns the
    // returned state.
    orbits.clear();
    return State::Stationary;
}

void VesselFlight::GoOffRails() {
    const Double3 p = GetGlobalPosition();
    const Double3 v = GetGlobalVelocity();
    const CelestialBodyData* planet = world_.LoadedPlanet();
    if (planet) {
        // Up to 10 m above the highest terrain the scene's own velocity is cancelled: an offset of
        // 7 is shifted by -7, and scene speed then equals global speed.
        const double near = planet->radius + world_.MaxTerrainHeight(*planet) + 10;
        const Double3& frame = world_.State().velocityOffset;
        if (near * near > p.sqrMagnitude2d() && (frame.x != 0 || frame.y != 0))
            world_.OffsetSceneVelocity({float(-frame.x), float(-frame.y)});
    }
    physics::Body* body = vessel_.Body();
    if (body) {
        // Dynamic before the velocity is set, as a static body would not move with it.
        body->SetType(physics::Body::Type::Dynamic);
        world_.PlaceBodyAt(vessel_, p);
        // The offset is read again here because the shift above may have changed it.
        const Double3 scene = v - world_.State().velocityOffset;
        body->SetLinearVelocity({float(scene.x), float(scene.y)});
        body->SetAngularVelocityDeg(0);
    }
    for (EngineModule* e : vessel_.partsManager.engineModules)
        e->UpdateEngineThrottle(vessel_.throttle);
    // Cleared last, after the position and velocity were taken from them.
    orbits.clear();
    stationaryData = {};
}

void VesselFlight::EnterNextOrbit() {
    if (orbits.empty()) return;
    // A copy, because the front element is erased below while its planet and end are still needed.
    const Orbit o = orbits.front();
    if (o.orbitType == Orbit::Type::Escape && o.planet)
        AddArchivment(Milestone("milestone.escaped", o.planet->bodyName));
    if (o.orbitType == Orbit::Type::Encounter && o.nextPlanet)
        AddArchivment(Milestone("milestone.entered", o.nextPlanet->bodyName));
    orbits.erase(orbits.begin());
    Orbit::CalculateOrbits(orbits);
    if (orbits.empty()) {
        // A chain that ran out: carry on around the same body from where the conic ended.
        Orbit last = o;
        const double t = world_.globalTime;
        orbits = Orbit::CalculateOrbits(last.GetPosOut(t), last.GetVelOut(t), o.planet, t);
        // The chain can still be empty on return, so callers have to test it before using its
        // front.
        if (orbits.empty()) return;
    }
    // The scene follows the main vessel; other vessels change conic without moving it.
    if (IsMain())
        world_.SwitchLocation(orbits.front().planet, orbits.front().GetPosOut(world_.globalTime));
}

void VesselFlight::CheckLoadDistance() {
    Vessel* main = world_.State().mainVessel;
    VesselFlight* mainFlight = world_.FlightOf(main);
    if (!mainFlight) return;
    if (main == &vessel_) {
        // The main vessel is never unloaded by distance; a mismatch between its rails state and
        // the warp mode is put right instead.
        if (!world_.State().timeWarping && state == State::OnRails) {
            SetVesselState(ToState::ToRealTime);
            log::Info("Corrected");
        }
        if (world_.State().timeWarping && state == State::OnRailsUnloaded) {
            SetVesselState(ToState::ToTimewarping);
            log::Info("Corrected");
        }
        return;
    }
    // The planets are compared first, since positions round different bodies have different
    // origins and their distance would mean nothing.
    const bool near = GetVesselPlanet() == world_.LoadedPlanet() &&
                      (GetGlobalPosition() - mainFlight->GetGlobalPosition()).sqrMagnitude2d() <
                          kLoadDistanceSquared;
    const bool unloaded = state == State::OnRailsUnloaded || state == State::StationaryUnloaded;
    // Acts only on a mismatch, so a vessel already in the fitting form is left alone.
    if (near && unloaded)
        SetVesselState(world_.State().timeWarping ? ToState::ToTimewarping : ToState::ToRealTime);
    else if (!near && !unloaded)
        SetVesselState(ToState::ToUnloaded);
}

void VesselFlight::CheckForArchivments() {
    const CelestialBodyData* planet = world_.LoadedPlanet();
    if (!planet || !vessel_.Body()) return;
    // Away from the launch body landing is the one feat checked here; the height steps below
    // belong to the launch body.
    if (planet->bodyName != world_.startAdress) {
        if (OnSurface()) AddArchivment(Milestone("milestone.landed", planet->bodyName));
        return;
    }
    const double h =
        (world_.State().positionOffset + ToDouble(vessel_.Body()->WorldCenter())).magnitude2d();
    const double r = planet->radius;
    // One check records the highest step reached and no lower ones: at 12 km, still inside the
    // atmosphere, that is the 10 km milestone, and the 5 km one must come from an earlier check.
    if (h > r + planet->atmosphereData.atmosphereHeightM)
        AddArchivment(Milestone("milestone.space"));
    else if (h > r + 15000)
        AddArchivment(Milestone("milestone.15km"));
    else if (h > r + 10000)
        AddArchivment(Milestone("milestone.10km"));
    else if (h > r + 5000)
        AddArchivment(Milestone("milestone.5km"));
}

void VesselFlight::CheckOrbitArchivments(const Orbit& orbit) {
    const CelestialBodyData* planet = orbit.planet;
    const CelestialBodyData* loaded = world_.LoadedPlanet();
    // A conic that ends in an escape or an encounter does not count as an orbit reached.
    if (!planet || !loaded || orbit.orbitType != Orbit::Type::Eternal) return;
    // The higher of two limits, in metres: an atmosphere of 30000 m and a warp limit of 40 km give
    // 40000 above the radius.
    const double floor = planet->radius + std::max(planet->atmosphereData.atmosphereHeightM,
                                                   planet->minTimewarpHeightKm * 1000.0);
    if (!(orbit.periapsis > floor)) return;
    AddArchivment(
        Milestone(planet->bodyName == world_.startAdress ? "milestone.lowOrbit" : "milestone.orbit",
                  loaded->bodyName));
}

void VesselFlight::MergeVessel(Vessel* other) {
    if (!other || other == &vessel_) return;
    // Main and selected are handed over before the merge, so neither is left on the absorbed
    // vessel. Its milestones, added next, then count as the main vessel's where that applies.
    if (world_.State().mainVessel == other) world_.State().mainVessel = &vessel_;
    if (world_.State().selectedVessel == other) world_.State().selectedVessel = &vessel_;
    for (const std::string& a : std::vector<std::string>(other->vesselAchievements))
        AddArchivment(a);
    vessel_.MergeVessel(other);
}

void VesselFlight::AddArchivment(const std::string& text) {
    auto& list = vessel_.vesselAchievements;
    // Repeats end here, which lets the checks above report the same feat again and again without a
    // second message.
    if (std::find(list.begin(), list.end(), text) != list.end()) return;
    list.push_back(text);
    if (IsMain() && world_.onMainMilestone) world_.onMainMilestone(text);
    // These are recorded and passed to the callback, but no message is shown for them.
    if (!IsMain() || text == Milestone("milestone.10km") || text == Milestone("milestone.15km"))
        return;
    // A first-space callback that returns true takes the place of the message; the text test
    // before it keeps it from running for other milestones.
    if (text == Milestone("milestone.space") && world_.onFirstSpace && world_.onFirstSpace())
        return;
    // The stored text keeps the default words; this copy alone is put into the player's language
    // and has its full stops made exclamation marks.
    std::string shown = texts::Retranslate(text, world_.Texts(), texts::MilestoneKeys());
    std::replace(shown.begin(), shown.end(), '.', '!');
    world_.ShowMessage(design::Utility::SplitLines(shown), 6.0f);
}

}  // namespace apo::parts
