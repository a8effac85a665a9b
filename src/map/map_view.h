#pragma once
// The map view's state and behaviour: where the camera looks, how far out it is, which body it
// is attached to, the target body and the selected craft, and the chains it draws this frame.
//
// Map units are metres / kMapScale (one unit = 10 km). The view follows one body at a time:
// mapPosition is the look-at point relative to that body's centre (x, y) and minus the camera
// distance (z). The followed body changes as the player zooms and pans, and a change shifts
// mapPosition so that nothing moves on the screen. What is drawn sits in a frame whose origin
// (Offset()) is the followed body, or a 1000-unit grid point when the star is followed, so
// single-precision drawing coordinates stay small. Times are global game time (s).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"
#include "orbits/orbit.h"
#include "orbits/transfer_window.h"

namespace apo::orbits {
class SolarSystem;
}
namespace apo::parts {
class FlightWorld;
class Vessel;
}  // namespace apo::parts

namespace apo::map {

using orbits::CelestialBodyData;
using orbits::Double3;

inline constexpr double kMapScale = 10000.0;
inline constexpr double kMaxZoom = 20000000.0;
inline constexpr double kMinZoom = double(0.15f);

class MapView {
  public:
    explicit MapView(const orbits::SolarSystem& system);

    // The view attached to the start body, the orbit lines' widths and the transfer window.
    void InitializeMap(const CelestialBodyData* startBody);

    // The flight whose crafts the map shows (may be null: no crafts).
    parts::FlightWorld* world = nullptr;
    // Game time of this frame; the controller keeps it current before input and drawing.
    double globalTime = 0;
    // The camera's roll (degrees); the pan and taps are read against it.
    float cameraRotation = 0;

    Double3 mapPosition{0, 0, -1};
    const CelestialBodyData* following = nullptr;
    const CelestialBodyData* targetPlanet = nullptr;
    float orbitLineWidth = 0.004f;
    orbits::TransferWindow::Data transferWindowData;

    // Messages (the target line) and the click sound go out through these when set.
    std::function<void(const std::string&)> showMsg;
    std::function<void(float volume)> playClick;

    double Zoom() const { return -mapPosition.z; }
    // |newZoom| within [kMinZoom, kMaxZoom]; a non-finite request is refused. Follows the
    // parent when zoomed out past ten SOI radii, a satellite when close to one.
    void UpdateMapZoom(double newZoom);
    // The new x and y (z kept); follows the parent when panned past three SOI radii.
    void UpdateMapPosition(const Double3& newMapPosition);
    // Attaches the view to this body as it stands (no shift: the caller sets the position).
    void Follow(const CelestialBodyData* body);
    void TryFollowSattelites();
    // Only between a body and its parent or a satellite; keeps the picture still.
    void SwitchFollowingBody(const CelestialBodyData* newFollow);

    // A body's centre relative to the star, map units.
    Double3 HelioPosition(const CelestialBodyData* body) const;
    // The drawing frame's origin, relative to the star (map units, z 0).
    Double3 Offset() const;
    // Where the camera stands in the drawing frame (z = minus the zoom).
    Double3 CameraPosition() const;
    // A heliocentric map point in the drawing frame.
    Double3 ToFrame(const Double3& helio) const { return helio - Offset(); }

    // Fading of sibling orbit lines as the view leaves the followed body (followingSOI in map
    // units); 0..1.
    float GetOrbitLineAlpha(double followingSOI) const;
    // Alpha of lines of planets (around the star) and of moons (around a planet).
    float PlanetLinesAlpha() const;
    float MoonLinesAlpha() const;
    // A body's name label: seen only in a band of zooms; 0..1.
    float LabelAlpha(const CelestialBodyData* body) const;

    // Taps: clickPos in the drawing frame. A body label (alpha above 0.05) near the tap
    // becomes the target; otherwise a craft icon near it is selected.
    void OnClickEmpty(const Double3& clickPos);
    const CelestialBodyData* PointCastMapPlanets(const Double3& clickPos) const;
    parts::Vessel* PointCastVessels(const Double3& clickPos);
    void SelectCelestilaBodyAsTarget(const CelestialBodyData* newTarget);
    void SelectVessel(parts::Vessel* newSelectedVessel, bool playSound);
    void CreateNewTransferWindow();
    // The label of a body: "►name◄" for the target.
    std::string LabelText(const CelestialBodyData* body) const;

    // A craft's chain to draw: a fresh one for a craft flying faster than 2 m/s in real time,
    // else its own; built at most once per frame (BeginFrame clears the cache).
    orbits::Orbit::Chain& GetVesselOrbits(parts::Vessel* vessel);
    // A craft's position relative to the star, map units; false when it has none.
    bool VesselHelioPosition(parts::Vessel* vessel, Double3& out);
    void BeginFrame(double time);

    const orbits::SolarSystem& System() const { return system_; }
    // Bodies in drawing order: the star, then each planet followed by its moons.
    const std::vector<const CelestialBodyData*>& Bodies() const { return bodies_; }

  private:
    void UpdateOrbitLinesVisibility();
    const CelestialBodyData* Star() const;

    const orbits::SolarSystem& system_;
    std::vector<const CelestialBodyData*> bodies_;
    struct CachedChain {
        parts::Vessel* vessel = nullptr;
        orbits::Orbit::Chain chain;
    };
    std::deque<CachedChain> chains_;  // references stay valid as it grows
    orbits::Orbit::Chain empty_;
};

}  // namespace apo::map
