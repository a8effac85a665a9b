/*
 * Keeps one body loaded with real terrain and describes the others as scaled models, which Start
 * builds. SwitchLocation drives a change of body: it unloads crafts, drops the old chunks, moves
 * the scene origin through the host, then builds the new ring and sky. The host owns the origin,
 * and PlaceForOffset brings the pad, terrain holder and chunks into line with it. Update refines
 * chunks and catches up with the origin, while the sky fade and the positions of the scaled models
 * change only when their own methods are called.
 */
#include "terrain/planet_manager.h"

#include <cmath>

#include "platform/log/log.h"
#include "terrain/terrain_file.h"

namespace apo::terrain {
namespace {

using Body = orbits::CelestialBodyData;

bool IsStar(const Body& body) {
    return body.type == Body::Type::Star;
}

Vec3 ToVec3(const orbits::Double3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

PlanetManager::PlanetManager(const orbits::SolarSystem& system, const TerrainCatalogue& terrains,
                             PlanetHost& host, physics::World* world, std::string startAdress)
    : system_(system),
      terrains_(terrains),
      host_(host),
      startAdress_(std::move(startAdress)),
      chunks_(world),
      discMesh_(UnitDiscMesh()) {}

PlanetManager::~PlanetManager() = default;

// Looks in the catalogue first, then among the spheres made earlier, so a missing body is logged
// and built once. The spheres are held by pointer, so returned references stay good as the list
// grows.
const BodyTerrain& PlanetManager::TerrainOf(const Body& body) {
    if (const BodyTerrain* t = terrains_.Find(body.bodyName)) return *t;
    for (const auto& f : fallbacks_)
        if (f->BodyName() == body.bodyName) return *f;
    log::Error("no terrain for ", body.bodyName, "; using a smooth sphere");
    fallbacks_.push_back(
        std::make_unique<BodyTerrain>(body.bodyName, body.radius, FlatTerrain(body.radius)));
    return *fallbacks_.back();
}

void PlanetManager::Start() {
    // Lets Start run again without doubling the models.
    lowRez_.planets.clear();
    for (const Body* body : system_.bodies()) {
        LowRezPlanets::LowRezPlanet p;
        p.planet = body;
        const BodyTerrain& terrain = TerrainOf(*body);
        p.meshHolder = std::make_unique<Chunk>(terrain, 0, terrain.Length(), 0, false, false);
        auto& node = p.meshHolder->chunckNode;
        node.scale = kScaledSpaceScale;
        node.drawLayer = "Scaled Space";
        node.name = body->bodyName + " Scaled";
        if (HasDrawnAtmosphere(*body)) {
            // Its own copy of the material, untinted: the distant glow is the gradient alone.
            ConfigureAtmosphere(p.atmosphere, *body);
            p.atmosphere.drawLayer = "Scaled Space";
            p.atmosphere.localPosition = {0, 0, 0.4f};
            p.atmosphere.color = {1, 1, 1, 1};
        }
        lowRez_.planets.push_back(std::move(p));
    }
}

void PlanetManager::SwitchLocation(const Body* newPlanet, const orbits::Double3& newFocusPosition,
                                   bool showSwitchMsg, bool fullyLoadTerrain,
                                   double unloadDistance) {
    if (!newPlanet) {
        log::Error("switching to no body refused");
        return;
    }
    const Body* old = loaded_;

    // A copy, so the count and positions tested stay fixed while crafts are being unloaded.
    const auto crafts = host_.Crafts();
    for (std::size_t i = 0; i < crafts.size(); ++i) {
        const bool away =
            (crafts[i].globalPosition - newFocusPosition).magnitude2d() > unloadDistance;
        // A change of body unloads every craft whatever its distance; on the same body only those
        // beyond unloadDistance go.
        if (newPlanet != old || away) host_.UnloadCraft(i);
    }

    // The old chunks go and loaded_ changes before the origin moves, because the host calls
    // UpdatePositionOffset from that move. It then finds no old colliders to shift and places the
    // pad by the new radius.
    ClearPlanet();
    loaded_ = newPlanet;
    // Sets the sky colour for the new body, which LoadPlanetAtmosphere later carries over.
    UpdateAtmosphereFade();

    // The host takes a step, not a target: from origin x 300000 to a rounded focus of 315000 the
    // change is 15000.
    const orbits::Double3 change = newFocusPosition.roundTo1000() - host_.PositionOffset();
    host_.OffsetScenePosition({static_cast<float>(change.x), static_cast<float>(change.y)});

    const BodyTerrain& terrain = TerrainOf(*newPlanet);
    // Read back from the host, so the new chunks are built for the origin it actually settled on.
    chunks_.SetPositionOffset(host_.PositionOffset());
    chunks_.LoadBaseChuncks(terrain, IsStar(*newPlanet));
    // Crafts are fetched again because the unloading and the origin move came after the first
    // copy. Without this pass, refinement waits for the next Update.
    if (fullyLoadTerrain) chunks_.UpdateChuncksLoading(host_.Crafts(), host_.FrameTime());

    LoadPlanetAtmosphere(*newPlanet);
    // The pad stands where the game starts, whatever that body is called.
    launchPad_.shown = newPlanet->bodyName == startAdress_;
    partsIntensity_ = kPartsIntensity;
    if (showSwitchMsg) ShowSwitchedPlanetMsg(newPlanet, old);
    SetOtherTerrains();
    // Needed even if the origin did not change: UpdatePositionOffset returns early then, yet the
    // pad must follow the new radius.
    PlaceForOffset(host_.PositionOffset());
}

void PlanetManager::ClearPlanet() {
    chunks_.Clear();
}

void PlanetManager::FullyLoadTerrain(const Body& newPlanet) {
    // Compared by address, so a body that is not the loaded one is ignored.
    if (loaded_ != &newPlanet) return;
    chunks_.UpdateChuncksLoading(host_.Crafts(), host_.FrameTime());
}

void PlanetManager::LoadPlanetAtmosphere(const Body& newPlanet) {
    if (newPlanet.atmosphereData.hasAtmosphere && !HasDrawnAtmosphere(newPlanet))
        log::Warning(newPlanet.bodyName, " has an atmosphere of no drawn height; none is shown");
    const noise::Rgba color = atmosphere_.color;
    ConfigureAtmosphere(atmosphere_, newPlanet);
    atmosphere_.color = color;  // the fade owns the colour
    if (atmosphere_.shown) discMesh_.uv0[0] = atmosphere_.uv0Vertex0;
}

void PlanetManager::UpdateAtmosphereFade() {
    if (!loaded_) return;
    const auto& a = loaded_->atmosphereData;
    // One strength serves ground and sky: a fade of 0.5 with a maximum of 0.8 gives 0.4, moving
    // the sky colour 40% of the way from close to far.
    const float f = SkyFadeAmount(host_.CameraDistance()) * a.maxAtmosphereFade;
    terrainFade_ = f;
    atmosphere_.color = noise::Lerp(a.closeColor, a.farColor, f);
}

// Only a direct parent and child give a message; a first load, or a jump between two moons, is
// silent.
void PlanetManager::ShowSwitchedPlanetMsg(const Body* newPlanet, const Body* oldPlanet) {
    if (!newPlanet || !oldPlanet) return;
    if (oldPlanet->parentBody == newPlanet)
        host_.ShowMsg(host_.Texts().Format("soi.left", {oldPlanet->bodyName}));
    if (newPlanet->parentBody == oldPlanet)
        host_.ShowMsg(host_.Texts().Format("soi.entered", {newPlanet->bodyName}));
}

void PlanetManager::SetOtherTerrains() {
    for (auto& p : lowRez_.planets) {
        // The loaded body's scaled model keeps whatever strength it had.
        if (p.planet == loaded_) continue;
        if (p.planet->atmosphereData.hasAtmosphere)
            p.fadeStrength = p.planet->atmosphereData.maxAtmosphereFade;
    }
}

void PlanetManager::PlaceForOffset(const orbits::Double3& offset) {
    const double radius = loaded_ ? loaded_->radius : 0;
    // Subtracted in double before narrowing: near 315000 m a float moves in steps of about 0.03 m.
    // With radius and origin y both 315000, the pad lands at (-450, 28).
    launchPad_.position = ToVec3(orbits::Double3(-450, radius + 28, 0) - offset);
    chunksHolder_.position = ToVec3(-offset);
    chunks_.SetPositionOffset(offset);
}

void PlanetManager::UpdatePositionOffset(const orbits::Double3& newPlanetOffset) {
    const orbits::Double3 current = host_.PositionOffset();
    if (newPlanetOffset.x == current.x && newPlanetOffset.y == current.y) return;
    host_.SetPositionOffset(newPlanetOffset);
    PlaceForOffset(newPlanetOffset);
}

void PlanetManager::PositionLowRezPlanets() {
    if (!loaded_) return;
    const double t = host_.GlobalTime();
    const orbits::Double3 centre = loaded_->GetSolarSystemPosition(t);
    // The difference is taken before scaling, so the loaded body sits at zero and one 20000 km
    // away at 2000 units.
    for (auto& p : lowRez_.planets)
        p.localPosition = ToVec3((p.planet->GetSolarSystemPosition(t) - centre) * 0.0001);
}

void PlanetManager::Update() {
    chunks_.UpdateChuncksLoading(host_.Crafts(), host_.FrameTime());
    const orbits::Double3 offset = host_.PositionOffset();
    const Vec3 wanted = ToVec3(-offset);
    // Catches an origin changed without UpdatePositionOffset. The comparison is in float because
    // the holder stores floats; from 500 km out nothing is placed here.
    if (offset.magnitude2d() < 500000 && !(chunksHolder_.position == wanted))
        PlaceForOffset(offset);
}

}  // namespace apo::terrain
