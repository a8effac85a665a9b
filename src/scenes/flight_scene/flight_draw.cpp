#include "scenes/flight_scene/flight_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "design/part_data.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "orbits/solar_system.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/exhaust_draw.h"
#include "scenes/flight_scene/far_body_draw.h"
#include "scenes/flight_scene/flight_camera.h"
#include "scenes/flight_scene/ground_draw.h"
#include "scenes/flight_scene/part_pose.h"
#include "scenes/flight_scene/sky.h"
#include "terrain/atmosphere.h"
#include "terrain/planet_manager.h"
#include "ui/part_drawing.h"

namespace apo::game::flight {
namespace {

using engine::Vec2;
using orbits::Double3;
using render::Color;

// Sorting layers of the world, back to front.
constexpr int kSkyLayer = -100;
constexpr int kStarLayer = -90;
constexpr int kPlanetLayer = -50;
constexpr int kTerrainLayer = 0;
constexpr int kPadLayer = 1;
constexpr int kSplashLayer = 3;
constexpr int kFlameLayer = 4;
constexpr int kPartLayer = 5;

Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

void DrawSky(render::DrawList& list, const render::Camera& camera, Vec2 screen, Color color) {
    render::Mesh m;
    const Vec2 corners[4] = {{0, 0}, {screen.x, 0}, {screen.x, screen.y}, {0, screen.y}};
    for (Vec2 c : corners) {
        // A little beyond the corners, so no edge shows while the camera rolls.
        const Vec2 outward{(c.x - screen.x / 2) * 1.5f + screen.x / 2,
                           (c.y - screen.y / 2) * 1.5f + screen.y / 2};
        m.vertices.push_back({camera.ScreenToWorldPlane(outward, 0), color, {}});
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    m.sorting = {kSkyLayer, 0};
    list.Add(std::move(m));
}

// Fixed stars on the screen, brighter as the sky darkens. A small generator keeps them in
// the same places every frame and every run.
void DrawStars(render::DrawList& list, const render::Camera& camera, Vec2 screen, float alpha) {
    if (alpha <= 0.01f) return;
    std::uint32_t state = 0x9e3779b9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state & 0xffffff) / float(0x1000000);
    };
    render::Mesh m;
    const float extent = std::max(screen.x, screen.y) * 1.2f;
    const Vec2 centre = screen * 0.5f;
    const float turn = 100.0f - camera.roll;  // the backdrop keeps its own rotation in the world
    for (int i = 0; i < 260; ++i) {
        Vec2 p{(next() - 0.5f) * extent, (next() - 0.5f) * extent};
        const float size = 1.0f + next() * 2.2f;
        const float bright = (0.45f + next() * 0.55f) * alpha;
        p = centre + RotateDeg(p, turn);
        if (p.x < -4 || p.y < -4 || p.x > screen.x + 4 || p.y > screen.y + 4) continue;
        const Color c{0.9f, 0.93f, 1, bright};
        const int base = int(m.vertices.size());
        for (Vec2 d : {Vec2{-size, -size}, Vec2{size, -size}, Vec2{size, size}, Vec2{-size, size}})
            m.vertices.push_back({camera.ScreenToWorldPlane(p + d * 0.5f, 0), c, {}});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m.sorting = {kStarLayer, 0};
    list.Add(std::move(m));
}

// The four corners of the screen on the world plane, a little beyond the edges (scene metres).
std::array<Vec2, 4> ViewCorners(const render::Camera& camera, Vec2 screen) {
    std::array<Vec2, 4> out;
    const Vec2 corners[4] = {{0, 0}, {screen.x, 0}, {screen.x, screen.y}, {0, screen.y}};
    for (int i = 0; i < 4; ++i) {
        const Vec2 outward{(corners[i].x - screen.x / 2) * 1.1f + screen.x / 2,
                           (corners[i].y - screen.y / 2) * 1.1f + screen.y / 2};
        out[std::size_t(i)] = camera.ScreenToWorldPlane(outward, 0);
    }
    return out;
}

void DrawPad(render::DrawList& list, const Controller& c) {
    const auto* body = c.loadedPlanet;
    if (!body || body->bodyName != c.startAdress) return;
    const double R = body->radius;
    const double angle0 = std::atan2(std::sqrt(std::max(0.0, R * R - 450.0 * 450.0)), -450.0);
    const double r = R + (c.World() ? c.World()->TerrainHeightAt(*body, angle0 * 57.29578) : 0);
    const Double3 top{-450.0, std::sqrt(std::max(0.0, r * r - 450.0 * 450.0)), 0};
    const Double3 s = top - c.State().positionOffset;
    const Vec2 p{float(s.x), float(s.y)};
    const float angle = float(std::atan2(top.y, top.x) * 57.29578) - 90;
    auto at = [&](Vec2 local) { return p + RotateDeg(local, angle); };
    // The deck on a concrete foundation that runs well into the ground, so that at the usual
    // zoom no strip of soil shows under it at the screen's bottom edge.
    render::Mesh m;
    const Color deck{0.42f, 0.44f, 0.47f, 1}, base{0.22f, 0.23f, 0.25f, 1};
    const Color footing = Lerp(base, GroundColorsOf(*body).rock, 0.5f);
    m.vertices = {{at({-14, -8}), base, {}},     {at({14, -8}), base, {}},
                  {at({12, 0}), deck, {}},       {at({-12, 0}), deck, {}},
                  {at({-16, -24}), footing, {}}, {at({16, -24}), footing, {}}};
    m.indices = {0, 1, 2, 0, 2, 3, 4, 5, 1, 4, 1, 0};
    m.sorting = {kPadLayer, 0};
    list.Add(std::move(m));
    render::Line stripe;
    stripe.points = {at({-12, -0.3f}), at({12, -0.3f})};
    stripe.width = 0.5f;
    stripe.color = Color{0.95f, 0.75f, 0.2f, 1};
    stripe.sorting = {kPadLayer, 1};
    list.Add(std::move(stripe));
}

// The atmosphere's fade as the camera zooms out (0 close up).
float ZoomFade(const Controller& c) {
    if (!c.loadedPlanet) return 0;
    return terrain::SkyFadeAmount(c.cameraDistanceGame) *
           c.loadedPlanet->atmosphereData.maxAtmosphereFade;
}

// Moves the items a picture drew (at the part's origin) onto the vessel.
void AppendPlaced(render::DrawList& out, const render::DrawList& art, const engine::Affine2& m,
                  int order) {
    for (const auto& item : art.Ordered()) {
        if (item.kind == render::DrawList::Item::Kind::Mesh) {
            render::Mesh mesh = art.Meshes()[item.index];
            mesh.transform = m * mesh.transform;
            mesh.sorting = {kPartLayer, order + mesh.sorting.order};
            out.Add(std::move(mesh));
        } else if (item.kind == render::DrawList::Item::Kind::Line) {
            render::Line line = art.Lines()[item.index];
            for (Vec2& p : line.points) p = m.Apply(p);
            line.sorting = {kPartLayer, order + line.sorting.order};
            out.Add(std::move(line));
        }
    }
}

// Whether a circle can show in the view (its corners on the world plane).
bool InView(const std::array<Vec2, 4>& view, Vec2 centre, float radius) {
    float minX = view[0].x, maxX = view[0].x, minY = view[0].y, maxY = view[0].y;
    for (Vec2 v : view) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    return centre.x + radius >= minX && centre.x - radius <= maxX && centre.y + radius >= minY &&
           centre.y - radius <= maxY;
}

// A circle round the body's centre of mass that holds every part with its art and flames.
float VesselReach(const parts::Vessel& vessel) {
    const physics::Body* body = vessel.Body();
    float reach = 0;
    for (const parts::Part* part : vessel.partsManager.parts)
        if (part) reach = std::max(reach, (part->localPosition - body->LocalCenter()).Length());
    return reach + 25;
}

void DrawVessels(render::DrawList& list, const Controller& c, const std::array<Vec2, 4>& view) {
    const parts::FlightWorld* world = c.World();
    if (!world) return;
    const float heightAlpha =
        c.loadedPlanet && c.loadedPlanet->atmosphereData.atmosphereHeightKm == 30
            ? std::clamp((1 - c.view.skyFade) * 1.5f, 0.0f, 1.0f)
            : 0.0f;
    // Parts are lit less in thick air: the part intensity runs from the body's shadow
    // intensity on the ground to 1.7 at the top of the atmosphere, shown here as a tint.
    Color light = Color::White();
    if (c.loadedPlanet && c.loadedPlanet->atmosphereData.hasAtmosphere) {
        const float shadow = c.loadedPlanet->atmosphereData.shadowIntensity;
        const float f = c.view.skyFade - 1;
        const float intensity = shadow + (1.7f - shadow) * (f * f * f + 1);
        const float k = 1.7f > shadow ? (intensity - shadow) / (1.7f - shadow) : 1.0f;
        const float v = 0.8f + 0.2f * std::clamp(k, 0.0f, 1.0f);
        light = Color{v, v, v, 1};
    }
    // Exhaust thrown off the ground: its dust under air, bright grit without.
    Color dust{0.9f, 0.9f, 0.88f, 1};
    if (c.loadedPlanet) {
        const GroundColors ground = GroundColorsOf(*c.loadedPlanet);
        dust = c.loadedPlanet->atmosphereData.hasAtmosphere
                   ? Lerp(ground.soil, Color::White(), 0.4f)
                   : Lerp(ground.surface, Color::White(), 0.3f);
    }
    int order = 0;
    render::DrawList art;
    for (const auto& vessel : world->GetFleet().Vessels()) {
        const physics::Body* body = vessel->Body();
        if (!body) continue;
        // On rails the body may lag the conic: draw where the conic says the craft is.
        Vec2 shift{0, 0};
        if (parts::VesselFlight* f = world->FlightOf(vessel.get());
            f && f->state != parts::VesselFlight::State::RealTime) {
            if (f->state == parts::VesselFlight::State::OnRailsUnloaded ||
                f->state == parts::VesselFlight::State::StationaryUnloaded)
                continue;
            const Double3 s = f->GetGlobalPosition() - c.State().positionOffset;
            shift = Vec2{float(s.x), float(s.y)} - body->WorldCenter();
        }
        // Craft off the screen are left out before their parts become triangles.
        if (!InView(view, body->WorldCenter() + shift, VesselReach(*vessel))) continue;
        const float angle = body->AngleDeg();
        for (const parts::Part* part : vessel->partsManager.parts) {
            if (!part || !part->active || !part->partData || !part->partData->partTemplate)
                continue;
            const auto& tpl = *part->partData->partTemplate;
            art.Clear();
            design::ArtPlacement placement;
            placement.orientation = part->orientation;
            placement.scale = tpl.scale;
            placement.tint = light;
            // Legs, canopies, nozzles and tyres as their animations have them now.
            if (HasPose(*part))
                design::DrawArt(art, PosedVisual(*part, angle), placement);
            else
                design::DrawArt(art, tpl.visual, placement);
            const Vec2 origin = body->LocalToWorld(part->localPosition) + shift;
            AppendPlaced(list, art, engine::Affine2::FromTRS(origin, angle, {1, 1}), order);
            order += 20;
            for (const auto& module : part->modules) {
                const auto* engine = dynamic_cast<const parts::EngineModule*>(module.get());
                if (!engine || !engine->engineOn.boolValue) continue;
                const float throttle = engine->throttle.FloatValue();
                if (!(throttle > 0) || c.State().timeWarping) continue;
                const Vec2 down = RotateDeg(part->orientation.Apply(Vec2{0, -1}), angle);
                // The flame reaches flameLenght at the top of its flicker, so the ground test of
                // that length sees all of it.
                const float reach = std::max(1.5f, engine->flameLenght);
                const Vec2 flicker = engine->flameRandomizer.Scale();
                const float flickerTop = std::max(1.0f, engine->flameRandomizer.max.y);
                Exhaust e;
                e.nozzle = origin + down * 0.1f;
                e.down = down;
                e.length = reach * (0.6f + 0.4f * throttle) * flicker.y / flickerTop;
                e.width = 0.9f * flicker.x;
                e.plume = heightAlpha;
                e.thrust = throttle * engine->thrust;
                e.time = c.State().sceneTime;
                e.dust = dust;
                // From a little inside the bell: a nozzle that has sunk a few centimetres into
                // the ground (settling on the pad, touching down) starts its test above it.
                constexpr float kBack = 0.5f;
                const Vec2 from = e.nozzle - down * kBack;
                if (auto hit = body->GetWorld().RayCast(from, e.nozzle + down * reach,
                                                        engine->particleCollisionMask)) {
                    e.ground = std::max(0.0f, hit->fraction * (reach + kBack) - kBack);
                    e.groundNormal = hit->normal;
                    if (engine->hasDeflectedParticles)
                        e.splashAlpha = SplashAlpha(vessel->throttle.throttleRaw, e.ground, reach);
                }
                DrawExhaust(list, e, kFlameLayer, kSplashLayer);
            }
        }
    }
}

// Far view: every body with its ground and glow in scaled space around the loaded one.
void DrawScaledSpace(render::DrawList& list, const Controller& c, const render::Camera& camera,
                     Vec2 screen) {
    const orbits::SolarSystem* system = c.System();
    const auto* loaded = c.loadedPlanet;
    if (!system || !loaded) return;
    const double t = c.GlobalTime();
    const Double3 centre = loaded->GetSolarSystemPosition(t);
    // World units of one pixel at the plane.
    const float pixelScale = 1 / std::max(1e-20f, camera.PixelsPerUnit(camera.Distance()));
    const terrain::PlanetManager* planets = c.Planets();
    const std::array<Vec2, 4> view = ViewCorners(camera, screen);
    int order = 0;
    // Names placed so far (bottom-left, top-right): a later one that would touch one is left
    // out, so a moon seen beside its planet does not overprint it.
    std::vector<std::pair<Vec2, Vec2>> names;
    for (const orbits::CelestialBodyData* body : system->bodies()) {
        const Double3 p = (body->GetSolarSystemPosition(t) - centre) * kScaledSpaceScale;
        const float r = std::max(float(body->radius * kScaledSpaceScale), pixelScale * 2.5f);
        const Vec2 at{float(p.x), float(p.y)};
        const Color fill = GroundColorsOf(*body).surface;
        FarBody far;
        far.body = body;
        far.centre = at;
        far.scale = float(kScaledSpaceScale);
        far.pixel = pixelScale;
        if (planets) {
            for (const auto& low : planets->lowRezPlanets().planets) {
                if (low.planet != body || !low.meshHolder) continue;
                far.model = &low.meshHolder->chunckNode.mesh;
                // The loaded body's ground looks as it does in the near view, unhazed.
                far.zoomFade = body == loaded ? ZoomFade(c) : low.fadeStrength;
                far.haze = body == loaded ? 0.0f : low.fadeStrength;
            }
        }
        if (InView(view, at, r * 1.5f)) DrawFarBody(list, far, kPlanetLayer, order);
        order += 2;
        // Names of the bodies that are small on the screen.
        const Vec3 screenAt = camera.WorldToScreen({at.x, at.y, 0});
        const Vec2 screen = camera.viewport;
        const Vec2 nameAt{screenAt.x + r / pixelScale + 6, screenAt.y + 4};
        // The font's line is a fifth taller than its size; its letters under 0.6 of it wide.
        const Vec2 nameEnd = nameAt + Vec2{22 * 0.6f * float(body->bodyName.size()), 22 * 1.2f};
        const bool free = std::none_of(names.begin(), names.end(), [&](const auto& n) {
            return nameAt.x < n.second.x && nameEnd.x > n.first.x && nameAt.y < n.second.y &&
                   nameEnd.y > n.first.y;
        });
        if (r < pixelScale * 60 && screenAt.z > 0 && screenAt.x >= 0 && screenAt.x <= screen.x &&
            screenAt.y >= 0 && screenAt.y <= screen.y && free) {
            names.push_back({nameAt, nameEnd});
            render::Text name;
            name.space = render::Space::Screen;
            name.text = body->bodyName;
            name.position = {nameAt.x, nameAt.y, 0};
            name.size = 22;
            name.valign = render::Text::VAlign::Bottom;
            name.color = Lerp(fill, Color{1, 1, 1, 1}, 0.5f).WithAlpha(0.9f);
            name.sorting = {kPlanetLayer, 0};
            list.Add(std::move(name));
        }
    }
    // The craft as a marker that keeps its size on the screen.
    if (parts::VesselFlight* main = c.MainFlight()) {
        const Double3 g = main->GetGlobalPosition() * kScaledSpaceScale;
        const Vec2 p{float(g.x), float(g.y)};
        // A small ring, so the body under it still shows.
        render::Line ring;
        for (int i = 0; i < 16; ++i) {
            const float a = float(i) / 16 * 6.2831853f;
            ring.points.push_back(
                {p.x + pixelScale * 7 * std::cos(a), p.y + pixelScale * 7 * std::sin(a)});
        }
        ring.loop = true;
        ring.width = pixelScale * 2;
        ring.color = Color{0.5f, 1, 0.6f, 1};
        ring.sorting = {kPartLayer, 0};
        list.Add(std::move(ring));
    }
}

}  // namespace

void DrawFlightWorld(render::DrawList& list, const Controller& c, const render::Camera& camera,
                     Vec2 screen) {
    const auto* body = c.loadedPlanet;
    // Far out the sky is space: the atmosphere shows as the glow round the planet instead.
    Color sky = Color::Black();
    if (body && !c.view.farView) sky = SkyColor(*body, c.State().mainVesselHeight, ZoomFade(c));
    DrawSky(list, camera, screen, sky);
    DrawStars(list, camera, screen, std::clamp((0.3f - SkyBrightness(sky)) / 0.25f, 0.0f, 1.0f));
    if (c.view.farView) {
        DrawScaledSpace(list, c, camera, screen);
        return;
    }
    if (const terrain::PlanetManager* planets = c.Planets())
        DrawGround(list, *planets, c.cameraDistanceGame, c.State().positionOffset,
                   ViewCorners(camera, screen), kTerrainLayer);
    DrawPad(list, c);
    DrawVessels(list, c, ViewCorners(camera, screen));
    // In front of the parts: the wreck is hidden in the burst.
    c.explosions.Draw(list, c.State().positionOffset, c.State().sceneTime, kPartLayer + 1);
}

}  // namespace apo::game::flight
