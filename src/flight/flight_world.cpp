/*
 * Runs a flight either as fixed physics steps, each followed by per-frame work, or as frames on
 * rails while time warps. Launch picks the body and origin first and then builds the vessels
 * around them. Within a step the origin and moving frame are adjusted, the fleet and flight states
 * act, and the physics world advances; parachutes and the ground come last in the frame. Shifts of
 * origin and frame change an offset and the real-time bodies by opposite amounts, which keeps
 * global motion intact. Flight states are matched to the fleet's vessels again between stages,
 * since vessels can split or vanish.
 */
#include "flight/flight_world.h"

#include <algorithm>
#include <cmath>

#include "design/part_grid.h"
#include "flight/docking.h"
#include "flight/fuel_transfer.h"
#include "flight/wheel_drive.h"
#include "parts/create_rocket.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/flight_modules.h"
#include "parts/parachute_module.h"
#include "parts/part_database.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace apo::parts {
namespace {

using orbits::CelestialBodyData;
using orbits::Double3;

// The ground is rebuilt around the main vessel: this much either side of it, in segments of
// kGroundSegment (the sphere's sag over one segment is a few micrometres).
constexpr double kGroundHalfSpan = 3000;
constexpr double kGroundSegment = 5;
// Above this height no loaded vessel (all are within 5 km of the main one) can reach the ground.
constexpr double kGroundMaxHeight = 6000;

// Rounds to the nearest multiple of 50, with halves going away from zero: 74 gives 50, 75 gives
// 100, -30 gives -50 and 24 gives 0.
double Snap50(double v) {
    const double s = v > 0 ? 1 : (v < 0 ? -1 : 0);
    return std::floor((std::fabs(v) + 25) / 50) * 50 * s;
}

}  // namespace

FlightWorld::FlightWorld(const orbits::SolarSystem& system, const PartDatabase& database,
                         std::string start)
    : startAdress(std::move(start)),
      system_(system),
      database_(database),
      physics_(std::make_unique<physics::World>()),
      fleet_(std::make_unique<Fleet>(*physics_, state_)) {
    RegisterFlightModules();
    fleet_->database = &database_;
    fleet_->showMessage = [this](std::string_view text) { ShowMessage(text); };
    state_.loadedPlanet = system_.Find(startAdress);
    ground_ = physics_->CreateBody(physics::Body::Type::Static);
}

// Flight states go first, while the vessels they refer to and the flightOf_ map still exist. The
// fleet goes before the physics world it was built on.
FlightWorld::~FlightWorld() {
    flights_.clear();
    fleet_.reset();
}

void FlightWorld::ShowMessage(std::string_view text, float seconds) {
    messages.emplace_back(text);
    if (onMessage) onMessage(text, seconds);
}

Vessel* FlightWorld::Launch(design::BuildSave design, std::string* error) {
    auto fail = [&](const std::string& why) -> Vessel* {
        if (error) *error = why;
        return nullptr;
    };
    const CelestialBodyData* body = system_.Find(startAdress);
    if (!body) return fail("no launch body named " + startAdress);
    if (!database_.Catalogue()) return fail("no part catalogue");
    // The pad stands on the plain sphere 450 m west of the top.
    const double R = body->radius;
    // Terrain is sampled at the angle of the point 450 m west on the bare sphere. The pad is then
    // put at x = -450 with y chosen so that its distance from the centre is exactly the radius
    // plus that height.
    const double top =
        R + TerrainHeightAt(*body, std::atan2(std::sqrt(R * R - 450.0 * 450.0), -450.0) * 57.29578);
    const Double3 pad{-450.0, std::sqrt(top * top - 450.0 * 450.0), 0};
    state_.velocityOffset = Double3::zero;
    state_.timeWarping = false;
    SwitchLocation(body, pad);
    // Needs the origin that SwitchLocation has just set. Subtracting in doubles first keeps the
    // scene position small enough for floats.
    const Double3 at = pad - state_.positionOffset;
    design::PartGrid::PositionForLaunch(design.parts, *database_.Catalogue(), design.rotation);
    const std::vector<Part*> parts =
        CreateRocket::CreateBuildParts({float(at.x), float(at.y), 0}, design, database_, *fleet_);
    if (parts.empty()) return fail("the design has no part that can fly");
    std::vector<Vessel*> vessels =
        fleet_->CreateVesselsFromParts(parts, Vessel::Motion{}, MakeThrottle(false, 0.65f), {});
    Vessel* main = vessels.empty() ? nullptr : vessels.front();
    // The front vessel is only the fallback: the first vessel with control authority becomes the
    // main one if there is any.
    for (Vessel* v : vessels)
        if (v->controlAuthority) {
            main = main && main->controlAuthority ? main : v;
            break;
        }
    fleet_->SetMainVessel(main);
    SyncFlights();
    for (Vessel* v : vessels) SetThrottle(*v, v->throttle);
    UpdateGround();
    UpdateMainVesselHeight();
    return main;
}

// An entry counts only if the stored name matches too, so a new vessel at a reused address gets
// nullptr here until SyncFlights makes its own flight state.
VesselFlight* FlightWorld::FlightOf(const Vessel* vessel) const {
    if (!vessel) return nullptr;
    auto it = flightOf_.find(vessel);
    if (it == flightOf_.end() || it->second->vesselName_ != vessel->name) return nullptr;
    return it->second;
}

VesselFlight* FlightWorld::MainFlight() const {
    return FlightOf(state_.mainVessel);
}

std::vector<VesselFlight*> FlightWorld::Flights() const {
    std::vector<VesselFlight*> all;
    for (const auto& f : flights_) all.push_back(f.get());
    return all;
}

void FlightWorld::SyncFlights() {
    const auto& vessels = fleet_->Vessels();
    // The search through the fleet compares addresses only. FlightOf reads the vessel's name, so
    // it must stay on the right of the ||, where it runs only for a vessel known to be alive.
    flights_.erase(std::remove_if(flights_.begin(), flights_.end(),
                                  [&](const std::unique_ptr<VesselFlight>& f) {
                                      const Vessel* v = &f->GetVessel();
                                      return std::none_of(
                                                 vessels.begin(), vessels.end(),
                                                 [&](const auto& o) { return o.get() == v; }) ||
                                             FlightOf(v) != f.get();
                                  }),
                   flights_.end());
    for (const auto& v : vessels) {
        if (FlightOf(v.get())) continue;
        auto flight = std::make_unique<VesselFlight>(*this, *v);
        // A piece that split off a craft flies on as its parent did.
        flight->archivmentCheckTime = float(state_.sceneTime);
        flights_.push_back(std::move(flight));
    }
}

// 0.02f widened to double is about 0.01999999955. Rounding to seven decimals gives 0.02, so 50
// steps make one second.
double FlightWorld::StepSeconds() const {
    return std::round(double(fixedDeltaTime) * 1e7) / 1e7;
}

void FlightWorld::Step() {
    PhysicsStep();
    ++steps_;
    // Multiplying the step count avoids the error that repeated adding would build up in the scene
    // clock.
    state_.sceneTime = double(steps_) * StepSeconds();
    globalTime += StepSeconds();
    FrameWork();
}

void FlightWorld::WarpFor(double seconds, double rate) {
    if (!state_.timeWarping) EnterTimeWarpMode();
    const int frames = int(std::ceil(seconds / fixedDeltaTime - 1e-9));
    for (int i = 0; i < frames; ++i) {
        ++steps_;
        state_.sceneTime = double(steps_) * StepSeconds();
        // Only game time is scaled: at rate 10 a 0.02 s frame moves globalTime by about 0.2 s,
        // while sceneTime still moves by one step. No physics step runs here.
        const double gameStep = double(float(fixedDeltaTime * float(rate)));
        globalTime += gameStep;
        // Fuel keeps flowing on rails, as fast as game time passes.
        TransferFuel(*fleet_, gameStep);
        if (VesselFlight* main = MainFlight(); main && !main->orbits.empty()) {
            const double stop = main->orbits.front().stopTimeWarpTime;
            ReCenterOrigin(main->GetGlobalPosition());
            // The frame may have overshot the time at which warp has to stop. The clock is set
            // back to that time and the origin centred again for it before the vessels return to
            // real time; the remaining frames are dropped.
            if (stop < globalTime) {
                globalTime = stop;
                ReCenterOrigin(main->GetGlobalPosition());
                FrameWork();
                ExitTimeWarpMode();
                ShowMessage(Texts().Format(
                    "warp.stopped",
                    {design::FloatText(float(
                        state_.loadedPlanet ? state_.loadedPlanet->minTimewarpHeightKm : 0))}));
                return;
            }
        }
        FrameWork();
    }
}

// Flight states are synced before the fleet steps, again before the flights step and once more
// before the wheels grip, so each stage works with the vessels that exist at that point.
void FlightWorld::PhysicsStep() {
    const float dt = fixedDeltaTime;
    SyncFlights();
    TransferFuel(*fleet_, StepSeconds());
    VesselFlight* main = MainFlight();
    if (!state_.timeWarping && main && main->state == VesselFlight::State::RealTime) {
        CheckPositionBounds();
        Double3& frame = state_.velocityOffset;
        // The scene itself travels at the frame velocity, so the origin must move along with it.
        // In a frame of 200 m/s a 0.02 s step adds 4 m; without this, global positions would lag
        // behind global velocities.
        if (frame.x * frame.x + frame.y * frame.y > 0) {
            state_.positionOffset = state_.positionOffset + frame * double(dt);
        }
        if (GetEnableVelocityOffset(*main))
            CheckVelocityBounds();
        else if (frame.x != 0 || frame.y != 0)
            OffsetSceneVelocity({float(-frame.x), float(-frame.y)});
    }
    fleet_->FixedStep(dt);
    SyncFlights();
    for (VesselFlight* f : Flights()) f->FixedStep(dt);
    physics_->Step(dt);
    SyncFlights();
    GripWheels(*this, dt);
}

void FlightWorld::FrameWork() {
    SyncFlights();
    fleet_->FrameStep(float(StepSeconds()));
    DriveWheels(*this, float(StepSeconds()));
    PullDockingPorts(*this, fixedDeltaTime);
    for (VesselFlight* f : Flights()) {
        if (!FlightOf(&f->GetVessel())) continue;
        f->FrameStep();
    }
    SyncFlights();
    UpdateMainVesselHeight();
    // After all per-frame work: parachutes.
    for (const auto& v : fleet_->Vessels()) {
        // Stays empty when the vessel has no flight state or no planet is loaded, so a parachute
        // can tell an unknown height from zero. It is measured from the terrain, not from the
        // body's radius.
        std::optional<double> height;
        if (VesselFlight* f = FlightOf(v.get()); f && state_.loadedPlanet) {
            const Double3 p = f->GetGlobalPosition();
            height = p.magnitude2d() - state_.loadedPlanet->radius -
                     TerrainHeightAt(*state_.loadedPlanet, std::atan2(p.y, p.x) * 57.29578);
        }
        // Loops over a copy of the part list, so the loop stays valid should a parachute's work
        // change the vessel's parts.
        for (Part* p : std::vector<Part*>(v->partsManager.parts))
            for (const auto& m : p->modules)
                if (auto* chute = dynamic_cast<ParachuteModule*>(m.get()))
                    chute->LateFrame(state_.sceneTime, height);
    }
    UpdateGround();
}

// Gives the height above the body's radius and the height above the terrain separately. With no
// main flight or planet, the previous readouts are left as they were.
void FlightWorld::UpdateMainVesselHeight() {
    VesselFlight* main = MainFlight();
    if (!main || !state_.loadedPlanet) return;
    const Double3 p = main->GetGlobalPosition();
    state_.mainVesselHeight = p.magnitude2d() - state_.loadedPlanet->radius;
    const double angle = std::atan2(p.y, p.x) * 57.29578;
    state_.mainVesselAngleToPlanet = float(angle);
    state_.mainVesselTerrainHeight =
        state_.mainVesselHeight - TerrainHeightAt(*state_.loadedPlanet, angle);
}

void FlightWorld::CheckPositionBounds() {
    VesselFlight* main = MainFlight();
    if (!main || !main->GetVessel().Body()) return;
    physics::Body* body = main->GetVessel().Body();
    // A shift is twice the bound: a body at y = 1001 lands at -999, just inside the opposite
    // limit, so the next check does not shift it back.
    if (body->Position().y > 1000.0f) OffsetScenePosition({0, 2000});
    if (body->Position().y < -1000.0f) OffsetScenePosition({0, -2000});
    if (body->Position().x > 1000.0f) OffsetScenePosition({2000, 0});
    if (body->Position().x < -1000.0f) OffsetScenePosition({-2000, 0});
}

void FlightWorld::CheckVelocityBounds() {
    VesselFlight* main = MainFlight();
    if (!main || !main->GetVessel().Body()) return;
    const Vec2 v = main->GetVessel().Body()->LinearVelocity();
    if (!(std::fabs(v.x) > 25 || std::fabs(v.y) > 25)) return;
    auto axis = [](float c) {
        if (!(std::fabs(c) > 25)) return 0.0f;
        // Takes out the nearest multiple of 50 and leaves at most 25 m/s in the scene: 60 moves 50
        // into the frame and leaves 10, while 80 moves 100 and leaves -20. An axis within the
        // limit is not touched.
        return std::floor((std::fabs(c) + 25) / 50) * 50 * (c < 0 ? -1.0f : 1.0f);
    };
    OffsetSceneVelocity({axis(v.x), axis(v.y)});
}

bool FlightWorld::GetEnableVelocityOffset(VesselFlight& flight) {
    if (!state_.loadedPlanet) return false;
    // The frame must stay still wherever a craft could meet the ground, so the limit is at least 5
    // km above the highest terrain. A deep atmosphere raises it: over flat ground, one of 30,000 m
    // gives 6,000 m.
    const double margin = std::max(MaxTerrainHeight(*state_.loadedPlanet) + 5000,
                                   state_.loadedPlanet->atmosphereData.atmosphereHeightM * 0.2);
    const double r = state_.loadedPlanet->radius + margin;
    return flight.GetGlobalPosition().sqrMagnitude2d() > r * r;
}

Double3 FlightWorld::MovingFrameFor(VesselFlight& flight) {
    if (!GetEnableVelocityOffset(flight)) return Double3::zero;
    const Double3 v = flight.GetGlobalVelocity();
    return {Snap50(v.x), Snap50(v.y), 0};
}

// Adds the change to the origin and takes it from the scene positions, so global positions stay
// the same. Bodies of vessels that are not in real time are left alone.
void FlightWorld::OffsetScenePosition(Vec2 change) {
    state_.positionOffset = state_.positionOffset + ToDouble(change);
    // The ground moves with the origin at once, not after the coming physics step.
    if (groundFixture_) ground_->SetTransform(ground_->Position() - change, 0);
    for (VesselFlight* f : Flights()) {
        physics::Body* body = f->GetVessel().Body();
        if (f->state != VesselFlight::State::RealTime || !body) continue;
        body->SetTransform(body->Position() - change, body->AngleDeg());
        // lastPos is a scene position as well. Left behind, it would make the shift look like
        // movement of the parachute.
        for (Part* p : f->GetVessel().partsManager.parts)
            for (const auto& m : p->modules)
                if (auto* chute = dynamic_cast<ParachuteModule*>(m.get())) chute->lastPos -= change;
    }
}

// Keeps global velocities the same: what the frame gains, each real-time body loses. With a change
// of 50, a body at 60 m/s goes on at 10.
void FlightWorld::OffsetSceneVelocity(Vec2 change) {
    state_.velocityOffset = state_.velocityOffset + ToDouble(change);
    for (VesselFlight* f : Flights()) {
        physics::Body* body = f->GetVessel().Body();
        if (f->state != VesselFlight::State::RealTime || !body) continue;
        body->SetLinearVelocity(body->LinearVelocity() - change);
    }
}

void FlightWorld::ReCenterOrigin(const Double3& p) {
    const Double3 snapped = p.roundTo1000();
    const Double3 change = snapped - state_.positionOffset;
    if (change.x == 0 && change.y == 0) return;
    // Real-time vessels keep their global places.
    OffsetScenePosition({float(change.x), float(change.y)});
    // The shift went through floats, which can round a very large distance, so the exact snapped
    // point is stored afterwards.
    state_.positionOffset = snapped;
}

// Cuts the main throttle but keeps the lever's position for the return to real time.
void FlightWorld::EnterTimeWarpMode() {
    state_.timeWarping = true;
    startedTimewarpTime = globalTime;
    if (Vessel* main = state_.mainVessel)
        SetThrottle(*main, MakeThrottle(false, main->throttle.throttleRaw));
    for (VesselFlight* f : Flights())
        if (f->state == VesselFlight::State::RealTime)
            f->SetVesselState(VesselFlight::ToState::ToTimewarping);
    // Cleared last, because a real-time vessel's global velocity is its scene velocity plus this
    // offset, and the switch above happens while that still holds.
    state_.velocityOffset = Double3::zero;
}

// The origin and frame are set from the main vessel before it gets back to real time, so its body
// starts near the scene's origin with a small velocity. On one axis 7,812 m/s becomes a frame of
// 7,800 and leaves 12. The other vessels then join the same frame.
void FlightWorld::ExitTimeWarpMode() {
    state_.timeWarping = false;
    VesselFlight* main = MainFlight();
    if (main) {
        const Double3 p = main->GetGlobalPosition();
        ReCenterOrigin(p);
        state_.velocityOffset = MovingFrameFor(*main);
        main->SetVesselState(VesselFlight::ToState::ToRealTime);
    }
    for (VesselFlight* f : Flights()) {
        if (f == main) continue;
        if (f->state == VesselFlight::State::OnRails || f->state == VesselFlight::State::Stationary)
            f->SetVesselState(VesselFlight::ToState::ToRealTime);
    }
    for (const auto& v : fleet_->Vessels()) SetThrottle(*v, v->throttle);
}

// Sets the origin outright and moves no bodies, unlike ReCenterOrigin. A null body changes
// nothing.
void FlightWorld::SwitchLocation(const CelestialBodyData* body, const Double3& focus) {
    if (!body) return;
    if (body != state_.loadedPlanet) log::Info("switched to ", body->bodyName);
    state_.loadedPlanet = body;
    state_.positionOffset = focus.roundTo1000();
    // Rebuilt around the new focus; the old chain would stand where it no longer is.
    if (groundFixture_) ground_->RemoveCollider(groundFixture_);
    groundFixture_ = nullptr;
    groundPlanet_ = nullptr;
}

double FlightWorld::TerrainHeightAt(const CelestialBodyData& body, double angleDeg) const {
    if (!terrainHeight) return 0;
    const double h = terrainHeight(body, angleDeg);
    // A height that is not finite counts as 0, so it cannot get into altitudes or the ground's
    // vertices.
    return std::isfinite(h) ? h : 0;
}

double FlightWorld::MaxTerrainHeight(const CelestialBodyData& body) const {
    if (!maxTerrainHeight) return 0;
    const double h = maxTerrainHeight(body);
    return std::isfinite(h) ? h : 0;
}

void FlightWorld::PlaceBodyAt(Vessel& vessel, const Double3& globalCenter) {
    physics::Body* body = vessel.Body();
    if (!body) return;
    const Double3 s = globalCenter - state_.positionOffset;
    const Vec2 center{float(s.x), float(s.y)};
    // The transform places the body's origin, not its centre of mass, so the turned offset between
    // them is taken off. At angle 0 with the local centre at (0, 3), a target of (100, 50) puts
    // the origin at (100, 47).
    const Vec2 arm = engine::Rotate(body->LocalCenter(), body->AngleDeg());
    body->SetTransform(center - arm, body->AngleDeg());
}

// Measures how far the colliders reach below the centre of mass and casts a ray that far down plus
// 0.25 m, against the ground only. Without a body, a ground chain or a planet the answer is false.
bool FlightWorld::TouchesGround(const Vessel& vessel) const {
    const physics::Body* body = vessel.Body();
    if (!body || !groundFixture_ || !state_.loadedPlanet) return false;
    const Vec2 c = body->WorldCenter();
    const Double3 g = state_.positionOffset + ToDouble(c);
    const Double3 down = g.normalized2d() * -1.0;
    const Vec2 d{float(down.x), float(down.y)};
    // The lowest point of the craft towards the planet's centre.
    float lowest = 0;
    for (const Part* p : vessel.partsManager.parts) {
        for (const auto& col : p->colliders) {
            std::vector<Vec2> points = col.shape.points;
            // A shape without points is measured from its centre, and a circle reaches further by
            // its radius.
            if (points.empty()) points.push_back(col.shape.center);
            const float extra =
                col.shape.shape == physics::Collider::Shape::Circle ? col.shape.radius : 0.0f;
            for (Vec2 q : points) {
                const Vec2 w = body->LocalToWorld(p->localPosition + Apply(p->orientation, q));
                lowest = std::max(lowest, physics::Dot(w - c, d) + extra);
            }
        }
    }
    const float reach = lowest + 0.25f;
    auto hit = physics_->RayCast(c, c + d * reach, kGroundCategory);
    return hit.has_value();
}

// Keeps the ground chain under the main vessel, or under the scene origin when there is none. The
// chain is removed when too high to matter, slid while it still fits, and built anew otherwise.
void FlightWorld::UpdateGround() {
    const CelestialBodyData* planet = state_.loadedPlanet;
    VesselFlight* main = MainFlight();
    const Double3 focus = main ? main->GetGlobalPosition() : state_.positionOffset;
    const bool wanted = planet && (focus.magnitude2d() - planet->radius -
                                   MaxTerrainHeight(*planet)) < kGroundMaxHeight;
    if (!wanted) {
        if (groundFixture_) ground_->RemoveCollider(groundFixture_);
        groundFixture_ = nullptr;
        groundPlanet_ = nullptr;
        return;
    }
    const double R = planet->radius;
    const double angle = std::atan2(focus.y, focus.x);
    const Double3& offset = state_.positionOffset;
    // The vertices are relative to the origin at build time, so this difference is where the
    // chain's body belongs now. An origin moved by 500 m along x puts it at -500.
    const Double3 shift = groundOffset_ - offset;
    // The chain is reused while the focus is within 1,500 m along the surface of where it was
    // built, which leaves at least as much ground ahead, and while the origin has moved less than
    // 2,000 m.
    const bool fresh = groundFixture_ && groundPlanet_ == planet &&
                       std::fabs(angle - groundAngle_) * R < kGroundHalfSpan / 2 &&
                       shift.sqrMagnitude2d() < 4e6;
    if (fresh) {
        // The chain keeps its vertices; the moving frame only slides its body.
        const Vec2 at{float(shift.x), float(shift.y)};
        if (!(ground_->Position() == at)) ground_->SetTransform(at, 0);
        return;
    }
    if (groundFixture_) ground_->RemoveCollider(groundFixture_);
    groundFixture_ = nullptr;
    // New vertices are relative to the current origin, so any earlier slide of the body must be
    // undone first.
    ground_->SetTransform({0, 0}, 0);
    const double half = kGroundHalfSpan / R;
    // 6,000 m in 5 m segments gives 1,200 segments and 1,201 points, both ends included.
    const int n = int(std::ceil(2 * kGroundHalfSpan / kGroundSegment));
    std::vector<Vec2> points;
    points.reserve(std::size_t(n) + 1);
    // Counter-clockwise, so the open air lies on the solid side's right.
    for (int i = 0; i <= n; ++i) {
        const double a = angle - half + 2 * half * double(i) / double(n);
        const double r = R + TerrainHeightAt(*planet, a * 57.29577951308232);
        // The origin is subtracted in doubles before the cast; floats at planet scale would lose
        // the fine detail of the surface.
        points.push_back({float(r * std::cos(a) - offset.x), float(r * std::sin(a) - offset.y)});
    }
    physics::Collider chain = physics::Collider::Chain(std::move(points));
    chain.category = kGroundCategory;
    chain.friction = 0.8f;
    groundFixture_ = ground_->AddCollider(chain);
    // Records what the chain was built for, which the next call compares to decide whether it
    // still fits.
    groundPlanet_ = planet;
    groundAngle_ = angle;
    groundOffset_ = offset;
}

const texts::MessageTable& FlightWorld::Texts() const {
    // fleet_ is null once the destructor has reset it, and then the default table serves.
    return fleet_ ? fleet_->Texts() : texts::MessageTable::Default();
}

}  // namespace apo::parts
