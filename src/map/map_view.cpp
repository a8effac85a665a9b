/*
 * Keeps the map camera attached to one body and translates between that body's frame, the star's
 * and the drawing frame. Zoom and pan requests pass through UpdateMapZoom and UpdateMapPosition,
 * which may hand the view to the parent or to a satellite through SwitchFollowingBody. Taps are
 * measured in the drawing frame and change the target or the selected craft, after which the
 * transfer window is rebuilt. BeginFrame has to run before a frame's queries, because positions
 * depend on globalTime and craft chains are cached until the next call.
 */
#include "map/map_view.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "orbits/solar_system.h"
#include "parts/flight_state.h"
#include "platform/log/log.h"

namespace apo::map {
namespace {

using orbits::Orbit;

// std::clamp would pass NaN through, so it is turned into 0, which means invisible for the alphas
// computed here.
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Squared distance in the plane, so callers compare it with a squared radius or take the root
// themselves.
double Planar2(const Double3& a, const Double3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

MapView::MapView(const orbits::SolarSystem& system) : system_(system) {
    // The star, then each planet followed by its moons: the order taps are resolved in.
    if (const CelestialBodyData* star = system_.root()) {
        bodies_.push_back(star);
        for (const CelestialBodyData* planet : star->satellites) {
            bodies_.push_back(planet);
            for (const CelestialBodyData* moon : planet->satellites) bodies_.push_back(moon);
        }
    }
}

const CelestialBodyData* MapView::Star() const {
    return system_.root();
}

// Passing the current zoom back through UpdateMapZoom clamps it, applies the follow rules and sets
// the line width. following must be set first, since those rules start from it.
void MapView::InitializeMap(const CelestialBodyData* startBody) {
    following = startBody ? startBody : Star();
    UpdateMapZoom(Zoom());
    CreateNewTransferWindow();
}

void MapView::Follow(const CelestialBodyData* body) {
    if (body) following = body;
}

void MapView::UpdateMapZoom(double newZoom) {
    // A broken pinch or wheel must not reach the view (nor the save).
    if (!std::isfinite(newZoom)) {
        log::Warning("map: zoom ", newZoom, " refused");
        return;
    }
    // The sign is dropped, so -5 is taken as 5, and the stored z stays negative as Zoom() expects.
    const double z = std::clamp(std::fabs(newZoom), kMinZoom, kMaxZoom);
    mapPosition.z = -z;
    // With an SOI of 1,000,000 m (100 units) the view leaves the body above zoom 1000.
    // TryFollowSattelites needs a zoom below that same limit, so the body just left is not picked
    // up again at once.
    if (following && following->parentBody && following->orbitData.SOI * 10 / kMapScale < z)
        SwitchFollowingBody(following->parentBody);
    TryFollowSattelites();
    UpdateOrbitLinesVisibility();
}

void MapView::UpdateMapPosition(const Double3& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        log::Warning("map: position refused");
        return;
    }
    // z is kept because it holds the zoom. The leave distance of three SOI radii is also the
    // attach distance in TryFollowSattelites, so the two rules do not undo each other.
    mapPosition = {p.x, p.y, mapPosition.z};
    if (following && following->parentBody &&
        mapPosition.magnitude2d() > following->orbitData.SOI * 3 / kMapScale)
        SwitchFollowingBody(following->parentBody);
    // Panning back over a satellite attaches the view to it again.
    TryFollowSattelites();
    UpdateOrbitLinesVisibility();
}

void MapView::TryFollowSattelites() {
    const CelestialBodyData* start = following;
    if (!start) return;
    const double z = Zoom();
    for (const CelestialBodyData* s : start->satellites) {
        const double soi = s->orbitData.SOI / kMapScale;
        // Both tests must pass: close enough in zoom here, then close enough in the plane below.
        // The first satellite that passes wins, not the nearest.
        if (!(soi * 10 > z)) continue;
        const Double3 at = s->GetPosOut(globalTime) / kMapScale;
        if (std::sqrt(Planar2(at, mapPosition)) < soi * 3) {
            SwitchFollowingBody(s);
            // One switch per call: mapPosition is now relative to the satellite.
            return;
        }
    }
}

// The look-at point is the same place before and after, so the shift is the old body's position
// minus the new one's. With a satellite at x = 5,000,000 m (500 units), a view at x = 520 becomes
// x = 20 when it attaches there. Only x and y move; the zoom stays.
void MapView::SwitchFollowingBody(const CelestialBodyData* newFollow) {
    if (!newFollow || newFollow == following) return;
    Double3 shift = Double3::zero;
    if (newFollow->parentBody == following)
        shift = -newFollow->GetPosOut(globalTime);
    else if (following && following->parentBody == newFollow)
        shift = following->GetPosOut(globalTime);
    else
        // Not a neighbour in the tree: move through the star so the picture stays put.
        shift = (following ? following->GetSolarSystemPosition(globalTime) : Double3::zero) -
                newFollow->GetSolarSystemPosition(globalTime);
    mapPosition.x += shift.x / kMapScale;
    mapPosition.y += shift.y / kMapScale;
    log::Debug("map: following ", newFollow->bodyName);
    following = newFollow;
}

Double3 MapView::HelioPosition(const CelestialBodyData* body) const {
    // The root body is the origin of the heliocentric frame, and null is treated the same way.
    if (!body || !body->parentBody) return Double3::zero;
    return body->GetSolarSystemPosition(globalTime) / kMapScale;
}

Double3 MapView::Offset() const {
    if (!following || !following->parentBody) return mapPosition.roundTo1000();
    const Double3 h = HelioPosition(following);
    return {h.x, h.y, 0};
}

Double3 MapView::CameraPosition() const {
    if (!following || !following->parentBody) {
        const Double3 o = Offset();
        // Only the remainder past the grid point is left: with mapPosition.x at 12,345 the origin
        // is at 12,000 and the camera at 345.
        return {mapPosition.x - o.x, mapPosition.y - o.y, mapPosition.z};
    }
    return mapPosition;
}

float MapView::GetOrbitLineAlpha(double followingSOI) const {
    const double z = Zoom();
    // Panning: stays 0 up to 2.25 SOI radii and reaches 1 at 3, where UpdateMapPosition hands the
    // view to the parent, so the lines are already at full strength.
    const float a = Clamp01(float(mapPosition.magnitude2d() / (followingSOI * 3)) * 4 - 3);
    // Zooming out: starts at 3.5 SOI radii and is full at about 5.83. The stronger of the two
    // fades counts, and squaring softens its start: 0.5 gives 0.25.
    const float b = Clamp01(float(z / (followingSOI * 3.5) - 1) * 1.5f);
    const float m = std::max(a, b);
    return m * m;
}

float MapView::PlanetLinesAlpha() const {
    if (!following || !following->parentBody) return 1;
    const CelestialBodyData* planet =
        following->type == CelestialBodyData::Type::Moon ? following->parentBody : following;
    return GetOrbitLineAlpha(planet->orbitData.SOI / kMapScale);
}

float MapView::MoonLinesAlpha() const {
    if (!following || following->type != CelestialBodyData::Type::Moon) return 1;
    return GetOrbitLineAlpha(following->orbitData.SOI / kMapScale);
}

float MapView::LabelAlpha(const CelestialBodyData* body) const {
    const double z = Zoom() * kMapScale;
    // The far limit shows the name from a distance of 20 orbit radii inwards, fully at about 13.3.
    // The near limit hides it closer than 3 times the hide distance and is full at 4 times. The
    // smaller wins; a hide distance of 0 leaves just the far limit.
    const double far = body->orbitData.orbitHeightM() * 40 / z - 2;
    const double hide = body->radius * body->mapData.hideNameMultiplier;
    const double near = hide > 0 ? z / hide - 3 : far;
    return Clamp01(float(std::min(far, near)));
}

void MapView::UpdateOrbitLinesVisibility() {
    // Width grows with distance, so the lines keep their thickness on the screen.
    orbitLineWidth = float(Zoom() * 0.004);
}

// ---- selection

void MapView::OnClickEmpty(const Double3& clickPos) {
    if (const CelestialBodyData* body = PointCastMapPlanets(clickPos)) {
        SelectCelestilaBodyAsTarget(body);
        return;
    }
    if (parts::Vessel* vessel = PointCastVessels(clickPos)) SelectVessel(vessel, true);
}

const CelestialBodyData* MapView::PointCastMapPlanets(const Double3& clickPos) const {
    // The reach is 3.5 % of the camera distance, for example 35 units at zoom 1000, so a tap
    // covers the same screen area at any zoom. Each hit lowers the threshold, leaving the nearest
    // body; on an exact tie the earlier one in bodies_ stays.
    const float r = float(Zoom() * 0.035);
    double threshold = double(r) * double(r);
    const CelestialBodyData* best = nullptr;
    for (const CelestialBodyData* body : bodies_) {
        const double d2 = Planar2(ToFrame(HelioPosition(body)), clickPos);
        if (d2 < threshold && LabelAlpha(body) > 0.05f) {
            best = body;
            threshold = d2;
        }
    }
    return best;
}

parts::Vessel* MapView::PointCastVessels(const Double3& clickPos) {
    if (!world) return nullptr;
    const double r = Zoom() * 0.03;
    double threshold = r * r;
    parts::Vessel* best = nullptr;
    for (parts::VesselFlight* flight : world->Flights()) {
        Double3 at;
        // A craft without a usable position is passed over, since at would not have been filled.
        if (!VesselHelioPosition(&flight->GetVessel(), at)) continue;
        const double d2 = Planar2(ToFrame(at), clickPos);
        if (d2 < threshold) {
            best = &flight->GetVessel();
            threshold = d2;
        }
    }
    return best;
}

std::string MapView::LabelText(const CelestialBodyData* body) const {
    return body == targetPlanet ? "►" + body->bodyName + "◄" : body->bodyName;
}

void MapView::SelectCelestilaBodyAsTarget(const CelestialBodyData* newTarget) {
    // Choosing the current target again clears it. Null clears it too, without a message.
    if (newTarget != targetPlanet) {
        targetPlanet = newTarget;
        if (newTarget && showMsg) showMsg(newTarget->bodyName + " set as target");
    } else {
        targetPlanet = nullptr;
    }
    if (playClick) playClick(0.2f);
    CreateNewTransferWindow();
}

void MapView::SelectVessel(parts::Vessel* v, bool playSound) {
    if (!v || !world) return;
    parts::FlightState& state = world->State();
    // The comparison must come before the assignment below, or the click would not sound.
    if (playSound && v != state.selectedVessel && playClick) playClick(0.2f);
    state.selectedVessel = v;
    UpdateMapZoom(Zoom());
    CreateNewTransferWindow();
}

void MapView::CreateNewTransferWindow() {
    const CelestialBodyData* departure = nullptr;
    if (world) {
        // The selected craft takes precedence over the main one. With no craft in flight,
        // departure stays null and is passed on like that.
        parts::Vessel* v = world->State().selectedVessel ? world->State().selectedVessel
                                                         : world->State().mainVessel;
        if (parts::VesselFlight* f = v ? world->FlightOf(v) : nullptr)
            departure = f->GetVesselPlanet();
    }
    transferWindowData = orbits::TransferWindow::Data::GetTransferType(departure, targetPlanet);
}

// ---- crafts

void MapView::BeginFrame(double time) {
    globalTime = time;
    // Ends the life of every reference GetVesselOrbits gave out, so callers must not keep one
    // across frames.
    chains_.clear();
}

Orbit::Chain& MapView::GetVesselOrbits(parts::Vessel* vessel) {
    // All failures share one empty chain, which lets callers take a reference without a null
    // check.
    if (!vessel || !world) return empty_;
    for (CachedChain& c : chains_)
        if (c.vessel == vessel) return c.chain;
    parts::VesselFlight* flight = world->FlightOf(vessel);
    if (!flight) return empty_;
    CachedChain entry;
    entry.vessel = vessel;
    const Double3 v = flight->GetGlobalVelocity();
    // The speed is compared squared: 4 stands for 2 m/s. Slower or not in real time, the craft's
    // stored chain is used.
    if (flight->state == parts::VesselFlight::State::RealTime && v.sqrMagnitude2d() > 4)
        entry.chain = Orbit::CalculateOrbits(flight->GetGlobalPosition(), v, world->LoadedPlanet(),
                                             globalTime);
    else
        entry.chain = flight->orbits;
    chains_.push_back(std::move(entry));
    return chains_.back().chain;
}

bool MapView::VesselHelioPosition(parts::Vessel* vessel, Double3& out) {
    parts::VesselFlight* flight = world && vessel ? world->FlightOf(vessel) : nullptr;
    if (!flight) return false;
    const CelestialBodyData* body = flight->GetVesselPlanet();
    if (!body) return false;
    const Double3 p = flight->GetGlobalPosition();
    // Filtering here keeps a broken position out of the tap test. out is left untouched on
    // failure.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    out = HelioPosition(body) + p / kMapScale;
    out.z = 0;
    return true;
}

}  // namespace apo::map
