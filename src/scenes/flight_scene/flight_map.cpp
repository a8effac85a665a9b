// The flight controller's side of the map view: building it, opening and closing it, handing
// the camera over, routing the pan, zoom and taps to it, and its fields in the save.

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "map/map_draw.h"
#include "map/map_first_view.h"
#include "map/map_view.h"
#include "orbits/solar_system.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_camera.h"
#include "scenes/flight_scene/flight_hud.h"
#include "terrain/terrain_catalogue.h"
#include "ui/input_controller.h"
#include "ui/msg_controller.h"

namespace apo::game {

using orbits::Double3;

void Controller::InitializeMapView() {
    if (!system_ || !world_) return;
    map_ = std::make_unique<map::MapView>(*system_);
    map_->world = world_.get();
    map_->globalTime = GlobalTime();
    map_->showMsg = [](const std::string& text) { MsgController::ShowMsg(text, 3.5f, true); };
    mapDrawing_ = std::make_unique<map::MapDrawing>(*map_, terrains_.get());
    map_->InitializeMap(system_->GetPlanetByName(startAdress));
    // The first time in space the news is the map: its instructions instead of the message.
    world_->onFirstSpace = [this] {
        if (saving::LoadSetting(saving::SettingKey::seenMapInstructions)) return false;
        if (!mapView) {
            instructions.Show(Instruction::Map);
            if (closeDropdownMenu) closeDropdownMenu();
        }
        saving::SaveSetting(saving::SettingKey::seenMapInstructions, true);
        return true;
    };
}

void Controller::MapFollowLaunch(const Double3& pad) {
    if (!map_) return;
    map_->Follow(system_->GetPlanetByName(startAdress));
    map_->UpdateMapPosition({0, pad.y / map::kMapScale, 0});
    map_->UpdateMapZoom(pad.y / map::kMapScale / 20);
    // That close the pad is a flat line: the first opening frames the body and the trajectory.
    mapFirstViewPending = true;
    mapFirstViewKeepsSaved = false;
    // No selection yet: opening the map selects the main vessel.
}

void Controller::ToggleMap() {
    if (!map_) return;
    mapView = !mapView;
    instructions.Hide(Instruction::Map);
    if (mapView) {
        map_->BeginFrame(GlobalTime());
        parts::Vessel* v = State().selectedVessel ? State().selectedVessel : State().mainVessel;
        if (mapFirstViewPending && v) {
            if (mapFirstViewKeepsSaved && SavedMapViewShows(v))
                mapFirstViewPending = false;
            else
                FrameFirstMapView(v);
        }
        // A craft that has left the view since the map was last open is brought back to the
        // middle, so the map never opens on empty space.
        RecentreMapOnCraftOutOfView(v);
        mapPannedSinceOpen = false;
        map_->SelectVessel(v, false);
    }
    // Leaving: the frame end puts the camera back on the craft.
}

bool Controller::RecentreMapOnCraftOutOfView(parts::Vessel* v) {
    Double3 at;
    if (!v || !map_->VesselHelioPosition(v, at)) return false;
    const Double3 d = map_->ToFrame(at) - map_->CameraPosition();
    // Against the narrower half of the screen (the width when upright), a little inside it.
    const render::Camera& camera = GetCamera();
    const double aspect = camera.viewport.y > 0 ? camera.viewport.x / camera.viewport.y : 1;
    const double half = map_->Zoom() * std::tan(camera.fieldOfView * engine::kDegToRad / 2) *
                        std::min(1.0, aspect) * 0.9;
    parts::VesselFlight* f = world_->FlightOf(v);
    if (!f || !f->GetVesselPlanet() || !(std::hypot(d.x, d.y) > half)) return false;
    map_->Follow(f->GetVesselPlanet());
    const Double3 p = f->GetGlobalPosition() / map::kMapScale;
    map_->mapPosition = {p.x, p.y, map_->mapPosition.z};
    map_->UpdateMapZoom(map_->Zoom());
    return true;
}

void Controller::FrameFirstMapView(parts::Vessel* v) {
    parts::VesselFlight* f = world_->FlightOf(v);
    const orbits::CelestialBodyData* body = f ? f->GetVesselPlanet() : nullptr;
    if (!body) return;
    mapFirstViewPending = false;
    const orbits::Orbit* orbit = nullptr;
    for (const orbits::Orbit& o : map_->GetVesselOrbits(v))
        if (o.planet == body) {
            orbit = &o;
            break;
        }
    const render::Camera& camera = GetCamera();
    const double aspect = camera.viewport.y > 0 ? camera.viewport.x / camera.viewport.y : 1;
    const map::MapFirstView first =
        map::FrameBodyAndOrbit(*body, orbit, f->GetGlobalPosition(),
                               std::tan(camera.fieldOfView * engine::kDegToRad / 2), aspect);
    map_->Follow(body);
    map_->mapPosition = {first.lookAt.x, first.lookAt.y, map_->mapPosition.z};
    map_->UpdateMapZoom(first.zoom);
}

bool Controller::SavedMapViewShows(parts::Vessel* v) {
    parts::VesselFlight* f = world_->FlightOf(v);
    const orbits::CelestialBodyData* body = f ? f->GetVesselPlanet() : nullptr;
    Double3 at;
    if (!body || !map_->VesselHelioPosition(v, at)) return false;
    const render::Camera& camera = GetCamera();
    const double aspect = camera.viewport.y > 0 ? camera.viewport.x / camera.viewport.y : 1;
    return map::ViewShowsBodyAndCraft(*map_, *body, at,
                                      std::tan(camera.fieldOfView * engine::kDegToRad / 2), aspect);
}

void Controller::StoreMapState() {
    if (!map_) return;
    mapPositionSave = map_->mapPosition;
    mapFollowingSave = map_->following ? map_->following->bodyName : std::string();
}

void Controller::RestoreMapState() {
    if (!map_) return;
    // A saved view opens as it was left when it shows the craft's body and the craft; a view
    // left close in on the craft (a straight line and a marker) is framed afresh instead.
    mapFirstViewPending = true;
    mapFirstViewKeepsSaved = true;
    const bool open = mapView;
    mapView = false;
    map_->globalTime = GlobalTime();
    const orbits::CelestialBodyData* body = system_->GetPlanetByName(mapFollowingSave);
    if (!body) {
        if (!mapFollowingSave.empty())
            log::Warning("map: the saved map follows ", mapFollowingSave, ", which is no body");
        body = loadedPlanet ? loadedPlanet : system_->GetPlanetByName(startAdress);
    }
    const Double3 p = mapPositionSave;
    map_->Follow(body);
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.z != 0) {
        // Set as saved, without the follow rules: the view opens where it was left.
        map_->mapPosition = {p.x, p.y, map_->mapPosition.z};
        map_->UpdateMapZoom(-p.z);
    }
    if (State().selectedVessel) map_->SelectVessel(State().selectedVessel, false);
    if (open) ToggleMap();
}

void Controller::MapOnVesselSwitched(parts::Vessel* previous) {
    if (!map_ || !world_) return;
    if (parts::VesselFlight* f = MainFlight()) {
        map_->globalTime = GlobalTime();
        map_->Follow(f->GetVesselPlanet());
        const Double3 p = f->GetGlobalPosition() / map::kMapScale;
        map_->mapPosition = {p.x, p.y, map_->mapPosition.z};
        map_->UpdateMapZoom(map_->Zoom());
    }
    if (previous && world_->FlightOf(previous)) map_->SelectVessel(previous, false);
}

void Controller::PlaceMapCamera(render::Camera& camera) {
    if (!map_) return;
    map_->cameraRotation = cameraRoll;
    // Until the player pans, the view keeps the craft: one that flies out of it (quickly, under
    // time warp) is brought back to the middle rather than left to vanish off the edge.
    if (mapView && !mapPannedSinceOpen && world_) {
        map_->globalTime = GlobalTime();
        parts::Vessel* v = State().selectedVessel ? State().selectedVessel : State().mainVessel;
        RecentreMapOnCraftOutOfView(v);
    }
    const Double3 c = map_->CameraPosition();
    camera.position = {float(c.x), float(c.y), float(c.z)};
}

void Controller::DrawMap(render::DrawList& list, Vec2 screen) {
    if (!map_ || !mapDrawing_) return;
    const map::MapFrame frame = map::ComputeMapFrame(*map_);
    // The names keep clear of the message line's band.
    mapDrawing_->keepClear.clear();
    if (MsgController::main && MsgController::main->Visible()) {
        const MsgController& line = *MsgController::main;
        const float half = MsgController::HalfHeight(screen.x);
        const float y = line.lineY >= 0 ? line.lineY : screen.y * 0.78f;
        mapDrawing_->keepClear.push_back({{0, y - half}, {screen.x, y + half}});
    }
    // And of the buttons over the map, with room above each for a caption such as the
    // throttle's.
    if (const InputController* router = Ref::inputController) {
        const float pad = 8 * router->uiScale, caption = 40 * router->uiScale;
        const auto& hidden = router->HiddenHolders();
        for (const auto& group : router->uIColliders)
            for (const auto& box : group.colliders) {
                if (!box.active || (!box.holder.empty() && std::find(hidden.begin(), hidden.end(),
                                                                     box.holder) != hidden.end()))
                    continue;
                Vec2 min, size;
                InputController::ColliderRect(box, screen, router->uiScale, min, size);
                mapDrawing_->keepClear.push_back(
                    {{min.x - pad, min.y - pad}, {min.x + size.x + pad, min.y + size.y + caption}});
            }
    }
    // The map's lines go beneath the buttons and gauges, not through their see-through faces.
    mapDrawing_->underInterface.clear();
    for (const flight::PixelRect& r : controlRects)
        mapDrawing_->underInterface.push_back({r.min, r.max});
    if (const InputController* router = Ref::inputController) {
        const flight::PixelRect fuel = flight::FuelColumnRect(*this, router->uiScale);
        mapDrawing_->underInterface.push_back({fuel.min, fuel.max});
    }
    mapDrawing_->Draw(list, *map_, frame, GetCamera(), screen);
}

}  // namespace apo::game
