#pragma once
// What a vessel is doing in flight: simulated by physics (real time), moving along its chain of
// conics (on rails), parked on a surface (stationary), or either of the last two with its body
// switched off (unloaded, far from the player). It runs the vessel's per-step work (gravity,
// thrust, drag, turning, RCS) and per-frame work (load distance, spheres of influence, conic
// hand-over, crashes on rails, milestones).
//
// Global positions and velocities are doubles relative to the centre of the body whose sphere
// of influence the vessel is in; scene = global - the flight's positionOffset (velocityOffset).

#include <string>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"
#include "orbits/orbit.h"
#include "parts/build_bridge.h"

namespace apo::parts {

class FlightWorld;
class PartDatabase;
class Vessel;

class VesselFlight {
  public:
    enum class State {
        RealTime = 0,
        OnRails = 1,
        Stationary = 2,
        OnRailsUnloaded = 3,
        StationaryUnloaded = 4
    };
    enum class ToState { ToRealTime = 0, ToTimewarping = 1, ToUnloaded = 2 };

    struct StationaryData {
        orbits::Double3 posToPlane;
        const orbits::CelestialBodyData* planet = nullptr;
    };

    // What the last physics step did, for read-outs.
    struct StepReport {
        float thrust = 0;
        double dragForce = 0;
    };

    VesselFlight(FlightWorld& world, Vessel& vessel);
    ~VesselFlight();
    VesselFlight(const VesselFlight&) = delete;
    VesselFlight& operator=(const VesselFlight&) = delete;

    Vessel& GetVessel() const { return vessel_; }
    FlightWorld& World() const { return world_; }
    const PartDatabase* Database() const;
    bool IsMain() const;

    float horizontalAxis = 0;
    State state = State::RealTime;
    orbits::Orbit::Chain orbits;
    StationaryData stationaryData;
    float archivmentCheckTime = 0;
    StepReport lastStep;

    orbits::Double3 GetGlobalPosition();
    orbits::Double3 GetGlobalVelocity();
    const orbits::CelestialBodyData* GetVesselPlanet() const;
    bool OnSurface() const;
    double Mass() const;

    void SetVesselState(ToState request);
    // A saved craft coming back in the state it was saved in, from its saved global position
    // and velocity: flying in real time, on its conics, or parked on a body (unloaded or not).
    // On rails without a usable conic it parks, unloaded, instead.
    void RestoreRealTime(const orbits::Double3& globalVelocity);
    void RestoreOnRails(const orbits::Double3& globalPosition,
                        const orbits::Double3& globalVelocity,
                        const orbits::CelestialBodyData* planet);
    void RestoreStationary(const orbits::Double3& globalPosition,
                           const orbits::CelestialBodyData* planet, bool unloaded);
    State GoOnRails(const orbits::CelestialBodyData* initialPlanet, bool reCenter);
    void GoOffRails();
    void EnterNextOrbit();
    void CheckLoadDistance();
    void CheckForArchivments();
    void CheckOrbitArchivments(const orbits::Orbit& orbit);
    void AddArchivment(const std::string& text);
    // Takes the other vessel's parts (docking): its milestones are added as if reached here,
    // so the player hears of the new ones, then it is gone.
    void MergeVessel(Vessel* other);

    // Once per physics step (real time only).
    void FixedStep(float dt);
    void ApplyPhysics(float dt);
    // Once per frame.
    void FrameStep();

    static const char* StateName(State state);

  private:
    friend class FlightWorld;

    void LeaveToParent();
    void EnterSatellite(const orbits::CelestialBodyData* satellite,
                        const orbits::Double3& relative);
    void ParkUnloaded(const orbits::Double3& position, const orbits::Double3& velocity,
                      const orbits::CelestialBodyData* body);

    // Puts the craft on the conics through this state at the current time, remembering the
    // state: a conic gives it back only to rounding, and a craft saved the moment it was put on
    // its conics (a flight loaded and saved again) must write what it was given.
    void PutOnConics(const orbits::Double3& position, const orbits::Double3& velocity,
                     const orbits::CelestialBodyData* body);
    struct ConicStart {
        bool set = false;
        double time = 0;
        orbits::Double3 position, velocity;
        const orbits::CelestialBodyData* planet = nullptr;
    };
    // The state the first conic was built from, while the world's time has not moved on.
    const ConicStart* AtConicStart() const;

    FlightWorld& world_;
    Vessel& vessel_;
    ConicStart conicStart_;
    std::string vesselName_;
    double noControlShownAt_ = -1e9;
};

}  // namespace apo::parts
