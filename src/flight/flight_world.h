#pragma once
// The flight scene's simulation without a window: a physics world, the fleet of vessels with
// their flight states, the loaded planet's ground as a plain sphere, the floating origin and
// the moving frame, time warp on and off rails, and fixed physics steps. The game's flight
// scene runs the same object; tools and tests drive it directly.
//
// Global coordinates: doubles relative to the loaded planet's centre; scene = global -
// State().positionOffset, scene velocity = global - State().velocityOffset.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design/build_save.h"
#include "flight/vessel_lifecycle.h"
#include "orbits/solar_system.h"
#include "parts/build_bridge.h"
#include "parts/flight_state.h"
#include "texts/message_table.h"

namespace apo::physics {
class Body;
class Fixture;
class World;
}  // namespace apo::physics

namespace apo::parts {

class Fleet;
class PartDatabase;
class Vessel;

class FlightWorld {
  public:
    // The player's controls: turn (-1..1, positive turns clockwise), the RCS stick and the
    // camera's roll (degrees) that the stick is read against.
    struct Input {
        float turnAxis = 0;
        Vec2 rcsStick;
        float cameraRotationDeg = 0;
    };

    FlightWorld(const orbits::SolarSystem& system, const PartDatabase& database,
                std::string startAdress = orbits::kHomeBodyName);
    ~FlightWorld();
    FlightWorld(const FlightWorld&) = delete;
    FlightWorld& operator=(const FlightWorld&) = delete;

    // Puts the design on the launch pad of the start body, at rest, throttle off at 0.65. The
    // main vessel, or nullptr with a reason.
    Vessel* Launch(design::BuildSave design, std::string* error);

    // One fixed physics step, then the per-frame work (headless runs one frame per step).
    void Step();
    // Game time passes on rails at `rate` times real time for `seconds` of real time, in frames
    // of one fixed step; warp must be on.
    void WarpFor(double seconds, double rate);

    physics::World& Physics() const { return *physics_; }
    Fleet& GetFleet() const { return *fleet_; }
    const PartDatabase& Database() const { return database_; }
    const orbits::SolarSystem& System() const { return system_; }
    const orbits::CelestialBodyData* LoadedPlanet() const { return state_.loadedPlanet; }
    // What this flight shares with its vessels, modules and scene (origin, frame, warp, main
    // and selected vessel, readouts, rules).
    FlightState& State() { return state_; }
    const FlightState& State() const { return state_; }
    VesselFlight* FlightOf(const Vessel* vessel) const;
    VesselFlight* MainFlight() const;
    std::vector<VesselFlight*> Flights() const;

    double globalTime = 0;
    double startedTimewarpTime = 0;
    float fixedDeltaTime = 0.02f;
    std::string startAdress;
    Input input;
    std::vector<std::string> messages;
    std::function<void(std::string_view text, float seconds)> onMessage;
    // Called the first time the main vessel reaches space; true when it took the news (shows
    // the map instructions) so no message is shown.
    std::function<bool()> onFirstSpace;
    // Called with every milestone the main vessel newly reaches, as stored (the default
    // table's words), before its message is shown.
    std::function<void(const std::string& milestone)> onMainMilestone;

    void ShowMessage(std::string_view text, float seconds = 3.5f);
    // The flight's message table (the fleet's).
    const texts::MessageTable& Texts() const;
    // Clock seconds of one step: the step as a decimal, so clocks count whole seconds.
    double StepSeconds() const;

    // Floating origin and moving frame.
    void CheckPositionBounds();
    void CheckVelocityBounds();
    bool GetEnableVelocityOffset(VesselFlight& flight);
    // The frame velocity for following this vessel: its velocity snapped to 50 m/s where the
    // moving frame is allowed, else none.
    orbits::Double3 MovingFrameFor(VesselFlight& flight);
    void OffsetScenePosition(Vec2 change);
    void OffsetSceneVelocity(Vec2 change);
    // positionOffset = the point snapped to whole kilometres toward zero.
    void ReCenterOrigin(const orbits::Double3& globalPoint);

    // Time warp: every vessel on rails, and back.
    void EnterTimeWarpMode();
    void ExitTimeWarpMode();
    // The scene moves to another body, focused on a global point relative to it.
    void SwitchLocation(const orbits::CelestialBodyData* body, const orbits::Double3& focus);

    // The ground's height above the body's radius at an angle (degrees), and its highest
    // point; without them the ground is a plain sphere at the radius. The flight scene
    // installs its terrain here, so what is drawn is what is stood on.
    std::function<double(const orbits::CelestialBodyData& body, double angleDeg)> terrainHeight;
    std::function<double(const orbits::CelestialBodyData& body)> maxTerrainHeight;

    // The ground: the terrain above, or a plain sphere at the body's radius.
    double TerrainHeightAt(const orbits::CelestialBodyData& body, double angleDeg) const;
    double MaxTerrainHeight(const orbits::CelestialBodyData& body) const;
    bool TouchesGround(const Vessel& vessel) const;
    // Moves a vessel's body so that its centre of mass is at that global point.
    void PlaceBodyAt(Vessel& vessel, const orbits::Double3& globalCenter);

    // Flight states for vessels that appeared (regroups) and none for those that went.
    void SyncFlights();

  private:
    friend class VesselFlight;

    void PhysicsStep();
    void FrameWork();
    void UpdateGround();
    void UpdateMainVesselHeight();

    const orbits::SolarSystem& system_;
    const PartDatabase& database_;
    FlightState state_;
    std::unique_ptr<physics::World> physics_;
    std::unique_ptr<Fleet> fleet_;
    physics::Body* ground_ = nullptr;
    physics::Fixture* groundFixture_ = nullptr;
    const orbits::CelestialBodyData* groundPlanet_ = nullptr;
    double groundAngle_ = 0;
    orbits::Double3 groundOffset_;
    std::vector<std::unique_ptr<VesselFlight>> flights_;
    // Flight states by vessel, kept by the flight states themselves. The name guards against a
    // freed vessel's address being reused before its flight state is gone.
    std::unordered_map<const Vessel*, VesselFlight*> flightOf_;
    long long steps_ = 0;
};

}  // namespace apo::parts
