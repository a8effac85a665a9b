/*
 * Turns the state of the map view into meshes and texts on a draw list, in two steps.
 * ComputeMapFrame gathers the orbit lines, approaches and transfer-window bands for the current
 * time; MapDrawing::Draw then converts them, the bodies and the crafts to the view's drawing frame
 * and adds them to the list. A MapDrawing is built beforehand and matches its discs to the bodies
 * by index. The helpers for lines, circles and bands skip what lies far outside the View circle,
 * and each item carries the layer and order that decide what covers what.
 */
#include "map/map_draw.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "map/map_view.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "platform/render/camera.h"
#include "terrain/chunk.h"
#include "terrain/terrain_catalogue.h"

namespace apo::map {
namespace {

using engine::Vec2;
using orbits::Double3;
using orbits::Orbit;
using render::Color;
using Type = CelestialBodyData::Type;

// Sorting orders within the map's layer, back to front.
constexpr int kMapLayer = 0;
// Craft lines (2) lie under the bodies' own orbit lines (6), and both lie under the terrain discs
// (10), so a line that runs through a body disappears behind it. The star's glow takes
// kTerrainOrder - 1, which is 9.
constexpr int kSoiOrder = 0;
constexpr int kAtmosphereOrder = 1;
constexpr int kCraftLineOrder = 2;
constexpr int kBandOrder = 3;
constexpr int kApproachOrder = 4;
constexpr int kBodyLineOrder = 6;
constexpr int kTerrainOrder = 10;
// Used within kLabelLayer, not kMapLayer: dots there have order 0 and names 2, so craft icons
// cover both.
constexpr int kIconOrder = 13;
constexpr int kLabelLayer = 5;           // screen space, under the flight interface
constexpr int kUnderInterfaceLayer = 4;  // screen space: over the map's lines, under its names
const Color kBackground{0.015f, 0.02f, 0.045f, 1};
constexpr int kCircleSegments = 96;
// The lines' alphas are those of a faint material; drawn plainly they need this much more.
constexpr float kLineBoost = 3.5f;

const Color kMainLine{0.62f, 1, 0.72f, 1};
const Color kSelectedLine{1, 0.78f, 0.45f, 1};
const Color kApproachColor{1, 0.86f, 0.3f, 1};
const Color kPlanetBand{0.55f, 0.82f, 1, 1};
const Color kOrbitBand{1, 0.9f, 0.4f, 1};

// Ribbons, circles and bands add their origin in double and narrow only the sum, so a point far
// from the frame's origin is rounded once.
Vec2 F(const Double3& p) {
    return {float(p.x), float(p.y)};
}

// What the camera sees, in the drawing frame: a circle around the look-at point.
struct View {
    Double3 centre;
    double radius = 1;
    // The margin is the item's own reach: with radius 10 and margin 5, a centre 14 away is near
    // and one 15 away is not.
    bool Near(const Double3& p, double margin) const {
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        return dx * dx + dy * dy < (radius + margin) * (radius + margin);
    }
    bool SegmentNear(const Double3& a, const Double3& b) const {
        // Bounding boxes are enough: the cut only keeps far-away segments off the renderer.
        const double r = radius * 2;
        return std::max(a.x, b.x) > centre.x - r && std::min(a.x, b.x) < centre.x + r &&
               std::max(a.y, b.y) > centre.y - r && std::min(a.y, b.y) < centre.y + r;
    }
};

// A polyline as a ribbon whose alpha runs from a0 at the first point to a1 at the last.
void AddRibbon(render::DrawList& list, const std::vector<Double3>& pts, const Double3& origin,
               float width, Color color, float a0, float a1, int order, const View& view) {
    const std::size_t n = pts.size();
    // A single point has no direction to widen, and the negated comparison turns away a NaN width
    // as well as zero or less.
    if (n < 2 || !(width > 0)) return;
    render::Mesh m;
    m.sorting = {kMapLayer, order};
    auto at = [&](std::size_t i) { return pts[i] + origin; };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Double3 a = at(i), b = at(i + 1);
        // Each segment owns its four vertices, so leaving one out makes a gap without disturbing
        // the indices of the others.
        if (!view.SegmentNear(a, b)) continue;
        const Double3 d = b - a;
        const double len = d.magnitude2d();
        // Two equal neighbouring points would make the division by len below fail; the fade still
        // counts them, since it goes by index.
        if (!(len > 0)) continue;
        const Double3 side = Double3{-d.y / len, d.x / len, 0} * (width * 0.5);
        // The fade follows the point index, not the length along the line. With 5 points and
        // alphas from 0.4 to 0, segment 1 covers t 0.25 to 0.5 and fades from 0.3 to 0.2.
        const float t0 = float(i) / float(n - 1), t1 = float(i + 1) / float(n - 1);
        const Color c0 = color.WithAlpha(color.a * (a0 + (a1 - a0) * t0));
        const Color c1 = color.WithAlpha(color.a * (a0 + (a1 - a0) * t1));
        const int base = int(m.vertices.size());
        m.vertices.push_back({F(a + side), c0, {}});
        m.vertices.push_back({F(a - side), c0, {}});
        m.vertices.push_back({F(b + side), c1, {}});
        m.vertices.push_back({F(b - side), c1, {}});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
    if (!m.vertices.empty()) list.Add(std::move(m));
}

// The whole screen in the world (interface items would cover the map), a little beyond the
// corners so no edge shows while the camera rolls.
void AddScreenTint(render::DrawList& list, const render::Camera& camera, Vec2 screen, Color color,
                   int order) {
    render::Mesh m;
    for (Vec2 c : {Vec2{0, 0}, Vec2{screen.x, 0}, screen, Vec2{0, screen.y}}) {
        // Each corner moves outwards from the middle by half as much again: on a screen 1000 wide,
        // x = 0 becomes -250 and x = 1000 becomes 1250.
        const Vec2 out{(c.x - screen.x / 2) * 1.5f + screen.x / 2,
                       (c.y - screen.y / 2) * 1.5f + screen.y / 2};
        m.vertices.push_back({camera.ScreenToWorldPlane(out, 0), color, {}});
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    // Layer -100 puts every tint behind the map's own layer 0. The background passes order 0 and
    // circles pass 50 or more, so a circle's tint lies over the background.
    m.sorting = {-100, order};
    list.Add(std::move(m));
}

// A filled circle; when it holds the whole view it is a tint of the screen.
void AddCircle(render::DrawList& list, const Double3& centre, double radius, Color inner, Color rim,
               int order, const View& view, const render::Camera& camera, Vec2 screen) {
    // Turns away zero, negative, NaN and infinite radii, none of which gives usable rim points.
    if (!(radius > 0) || !std::isfinite(radius)) return;
    const double dx = centre.x - view.centre.x, dy = centre.y - view.centre.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d - radius > view.radius) return;
    // The tint needs a margin of half a view radius, so that the rim is well off the screen before
    // the mesh is replaced. A circle that fades from centre to rim has no single alpha to tint
    // with and stays a mesh.
    if (d + view.radius * 1.5 < radius && inner.a == rim.a) {
        AddScreenTint(list, camera, screen, inner, 50 + order);
        return;
    }
    render::Mesh m;
    m.vertices.push_back({F(centre), inner, {}});
    // Runs one step past the last segment, so vertex 97 repeats vertex 1 and the fan below closes
    // without a special case for its last triangle.
    for (int i = 0; i <= kCircleSegments; ++i) {
        const double a = 6.283185307179586 * i / kCircleSegments;
        m.vertices.push_back(
            {F(centre + Double3{std::cos(a) * radius, std::sin(a) * radius, 0}), rim, {}});
    }
    for (int i = 1; i <= kCircleSegments; ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
    m.sorting = {kMapLayer, order};
    list.Add(std::move(m));
}

void AddBand(render::DrawList& list, const Band& band, const Double3& origin, Color color,
             const View& view) {
    // Only the first and the last even vertex are tested, each with a reach of five view radii in
    // total; the band is dropped when both are farther away. The wide margin allows for the
    // stretch between them.
    if (!view.Near(band.vertices[0] + origin, view.radius * 4) &&
        !view.Near(band.vertices[2 * Band::kPairs - 2] + origin, view.radius * 4))
        return;
    render::Mesh m;
    for (int k = 0; k < 2 * Band::kPairs; ++k)
        m.vertices.push_back({F(band.vertices[std::size_t(k)] + origin),
                              color.WithAlpha(k % 2 == 0 ? band.alpha : 0),
                              {}});
    // Vertices come in pairs, even ones with the band's alpha and odd ones fully transparent, so
    // the band fades across its width. Each step joins two neighbouring pairs: j = 3 gives the
    // triangles 0, 2, 1 and 1, 2, 3.
    for (int j = 3; j <= 2 * Band::kPairs - 1; j += 2)
        m.indices.insert(m.indices.end(), {j - 3, j - 1, j - 2, j - 2, j - 1, j});
    m.sorting = {kMapLayer, kBandOrder};
    list.Add(std::move(m));
}

void AddDashes(render::DrawList& list, const ApproachLine& line, const Double3& origin, float width,
               const View& view) {
    const Double3 a = line.a + origin, b = line.b + origin;
    if (!view.SegmentNear(a, b)) return;
    // At least one dash, which also keeps the divisions below away from zero.
    const int n = std::max(1, line.dashes);
    for (int i = 0; i < n; ++i) {
        // Each dash fills the first half of its share of the line. With 4 dashes, dash 1 runs from
        // 0.25 to 0.375 and the last one ends at 0.875. The points already include the origin, so
        // the ribbon gets a zero origin.
        const double t0 = double(i) / n, t1 = (i + 0.5) / n;
        AddRibbon(list, {a + (b - a) * t0, a + (b - a) * t1}, Double3::zero, width, kApproachColor,
                  1, 1, kApproachOrder, view);
    }
}

// The material alpha of a line around a body of this type.
float LineAlpha(const MapView& v, const CelestialBodyData* body) {
    if (!body) return 1;
    // A craft's line fades together with the orbit lines of the bodies that share its centre:
    // around a star with the planets' lines, around a planet with the moons'.
    switch (body->type) {
        case Type::Star:
            return v.PlanetLinesAlpha();
        case Type::Planet:
            return v.MoonLinesAlpha();
        default:
            return 1;
    }
}

void AddPack(render::DrawList& list, MapView& v, const OrbitLinesPack& pack, Color color,
             const View& view) {
    if (pack.hidden) return;
    auto one = [&](const OrbitLine& line) {
        if (!line.shown) return;
        // Line points are relative to the body they go around, so the body's place in the frame
        // has to be added for this frame.
        const Double3 origin = v.ToFrame(v.HelioPosition(line.body));
        // The boost can push an alpha past 1, so it is capped: a start alpha of 0.4 would become
        // 1.4 and is drawn as 1, while 0.2 becomes 0.7.
        AddRibbon(list, line.points, origin, v.orbitLineWidth,
                  color.WithAlpha(LineAlpha(v, line.body)),
                  std::min(1.0f, line.startAlpha * kLineBoost),
                  std::min(1.0f, line.endAlpha * kLineBoost), kCraftLineOrder, view);
    };
    one(pack.elliptical);
    for (const OrbitLine& line : pack.procedual) one(line);
}

// A small triangle pointing right (size > 0) or left (size < 0) at `tip`'s side.
void AddPointer(render::DrawList& list, Vec2 at, float size, Color color) {
    render::Mesh m;
    m.space = render::Space::Screen;
    // The sign of size flips only x; fabs keeps the height positive. At x = 100, size 10 puts the
    // tip at 105 and the base at 95, and size -10 swaps them.
    m.vertices = {{{at.x + size * 0.5f, at.y}, color, {}},
                  {{at.x - size * 0.5f, at.y + std::fabs(size) * 0.6f}, color, {}},
                  {{at.x - size * 0.5f, at.y - std::fabs(size) * 0.6f}, color, {}}};
    m.sorting = {kLabelLayer, 2};
    list.Add(std::move(m));
}

Color FromArray(const std::array<float, 4>& c) {
    return {c[0], c[1], c[2], c[3]};
}

}  // namespace

MapFrame ComputeMapFrame(MapView& view) {
    MapFrame f;
    if (!view.world) return f;
    parts::FlightState& state = view.world->State();
    parts::Vessel* main = state.mainVessel;
    // A main craft that is also selected counts as not selected here, so its chain is not drawn
    // twice and no approach of the craft to itself is sought.
    parts::Vessel* selected = state.selectedVessel != main ? state.selectedVessel : nullptr;
    // This reference is read until the end of the function, so fetching the selected craft's chain
    // below must leave it valid.
    Orbit::Chain& mainChain = view.GetVesselOrbits(main);
    Orbit::Chain none;
    Orbit::Chain& selectedChain = selected ? view.GetVesselOrbits(selected) : none;
    const double t = view.globalTime, zoom = view.Zoom();
    CalculateOrbitLines(f.mainLines, mainChain, t);
    CalculateOrbitLines(f.selectedLines, selectedChain, t);
    if (view.targetPlanet)
        f.closestApproachPlanet = ClosestApproachToPlanet(mainChain, view.targetPlanet, t, zoom);
    if (selected)
        f.closestApproachVessel = ClosestApproachToVessel(mainChain, selectedChain, t, zoom);
    // Without a chain for the main craft, the orbit marker is worked out against the selected
    // craft's chain, which may be empty too.
    const Orbit::Chain& against = mainChain.empty() ? selectedChain : mainChain;
    f.transferWindowPlanet = PlanetMarker(view.transferWindowData, t, zoom);
    f.transferWindowOrbit = OrbitMarker(against, view.transferWindowData, t);
    return f;
}

// Exactly one disc is pushed for each body, in the order of Bodies(). Draw looks discs up by the
// same index, so that list must keep its length and order for as long as this object is used.
MapDrawing::MapDrawing(const MapView& view, const terrain::TerrainCatalogue* terrains) {
    for (const CelestialBodyData* body : view.Bodies()) {
        Disc disc;
        disc.color = FromArray(body->terrainData.mapColor);
        const terrain::BodyTerrain* t = terrains ? terrains->Find(body) : nullptr;
        // A body without a parent takes the plain circle below even when the catalogue has terrain
        // for it.
        if (t && body->parentBody) {
            const int level = t->Data().mapDetailLevelId;
            terrain::Chunk chunk(*t, 16, t->Length(), level, true, false);
            const auto& vertices = chunk.chunckNode.mesh.vertices;
            // Vertex 0 is the centre; the rest run along the surface.
            for (std::size_t i = 1; i < vertices.size(); ++i)
                disc.ring.push_back(Vec2{vertices[i].x, vertices[i].y} * float(1.0001 / kMapScale));
        }
        // Fewer than three points cannot enclose an area, so whatever the terrain gave is thrown
        // away and replaced by a circle of the body's radius in map units.
        if (disc.ring.size() < 3) {
            disc.ring.clear();
            const float r = float(body->radius / kMapScale);
            for (int i = 0; i <= kCircleSegments; ++i) {
                const float a = 6.2831853f * float(i) / kCircleSegments;
                disc.ring.push_back({std::cos(a) * r, std::sin(a) * r});
            }
        }
        discs_.push_back(std::move(disc));
    }
}

void MapDrawing::Draw(render::DrawList& list, MapView& v, const MapFrame& frame,
                      const render::Camera& camera, Vec2 screen) const {
    const double zoom = v.Zoom();
    View view;
    view.centre = v.CameraPosition();
    view.centre.z = 0;
    // Dividing by 360 rather than 180 halves the field of view on its way to radians. At 60
    // degrees this is tan 30, so the view reaches about 0.577 times the zoom above and below its
    // centre.
    const double halfH = zoom * std::tan(camera.fieldOfView * 3.14159265358979 / 360);
    const double aspect = screen.y > 0 ? screen.x / screen.y : 1;
    // Half the screen's diagonal plus a tenth, so the circle holds the corners however the camera
    // is rolled. A half height of 1 and an aspect of 0.5 give about 1.23.
    view.radius = halfH * std::sqrt(1 + aspect * aspect) * 1.1;
    const float pixelsPerUnit = std::max(1e-20f, camera.PixelsPerUnit(float(zoom)));
    // Scales texts, dots and icons by the shorter side: 1 at 720 pixels, 1.5 at 1080, and never
    // below 0.4, which is reached at 288.
    const float uiScale = std::max(0.4f, std::min(screen.x, screen.y) / 720.0f);

    AddScreenTint(list, camera, screen, kBackground, 0);
    for (const auto& [min, max] : underInterface) {
        // Empty or inverted boxes paint nothing.
        if (!(max.x > min.x) || !(max.y > min.y)) continue;
        render::Mesh m;
        m.space = render::Space::Screen;
        for (Vec2 c : {min, Vec2{max.x, min.y}, max, Vec2{min.x, max.y}})
            m.vertices.push_back({c, kBackground, {}});
        m.indices = {0, 1, 2, 0, 2, 3};
        m.sorting = {kUnderInterfaceLayer, 0};
        list.Add(std::move(m));
    }

    // Labels already placed this frame: a later one that would cover one is left out, so
    // names never pile up (planets come before their moons, inner before outer).
    std::vector<std::pair<Vec2, Vec2>> labels = keepClear;
    // Claims the box as well as testing it, so call it only for a name that will be drawn. Boxes
    // that merely touch do not count as overlapping.
    auto freeSpot = [&labels](Vec2 min, Vec2 max) {
        for (const auto& [a, b] : labels)
            if (min.x < b.x && max.x > a.x && min.y < b.y && max.y > a.y) return false;
        labels.push_back({min, max});
        return true;
    };
    const auto& bodies = v.Bodies();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const CelestialBodyData* body = bodies[i];
        const Double3 centre = v.ToFrame(v.HelioPosition(body));
        const double radius = body->radius / kMapScale;
        if (body->parentBody) {
            AddCircle(list, centre, body->orbitData.SOI / kMapScale, Color{1, 1, 1, 0.025f},
                      Color{1, 1, 1, 0.025f}, kSoiOrder, view, camera, screen);
            if (body->atmosphereData.hasAtmosphere)
                AddCircle(list, centre,
                          (body->radius + body->atmosphereData.atmosphereHeightM) / kMapScale,
                          Color{1, 1, 1, 0.06f}, Color{1, 1, 1, 0.06f}, kAtmosphereOrder, view,
                          camera, screen);
            const Double3 parent = v.ToFrame(v.HelioPosition(body->parentBody));
            const float alpha =
                body->type == Type::Moon ? v.MoonLinesAlpha() : v.PlanetLinesAlpha();
            // The orbit line is relative to the parent body and therefore placed at the parent's
            // position, not at the body's own.
            AddRibbon(list,
                      BodyOrbitLine(*body, v.globalTime, body->type == Type::Moon ? 100 : 200),
                      parent, v.orbitLineWidth, Color{1, 1, 1, alpha}, 0.12f * kLineBoost,
                      0.025f * kLineBoost, kBodyLineOrder, view);
        } else {
            // The star's glow.
            AddCircle(list, centre, radius * 4, Color{1, 0.9f, 0.6f, 0.35f},
                      Color{1, 0.8f, 0.4f, 0}, kTerrainOrder - 1, view, camera, screen);
        }
        const Disc& disc = discs_[i];
        // The disc needs a radius of at least 2 pixels; below that the dot further down takes its
        // place.
        if (view.Near(centre, radius * 1.1) && radius * pixelsPerUnit >= 2) {
            render::Mesh m;
            m.vertices.push_back({F(centre), disc.color, {}});
            const Color rim{disc.color.r * 0.8f, disc.color.g * 0.8f, disc.color.b * 0.8f, 1};
            for (Vec2 p : disc.ring) m.vertices.push_back({F(centre) + p, rim, {}});
            const int n = int(disc.ring.size());
            // The loop leaves the last ring point unjoined to the first, and the triangle after it
            // closes the ring. Three points give 0, 1, 2 and 0, 2, 3, then 0, 3, 1.
            for (int k = 1; k < n; ++k) m.indices.insert(m.indices.end(), {0, k, k + 1});
            m.indices.insert(m.indices.end(), {0, n, 1});
            m.sorting = {kMapLayer, kTerrainOrder};
            list.Add(std::move(m));
        }
        const engine::Vec3 s = camera.WorldToScreen({float(centre.x), float(centre.y), 0});
        // A body behind the camera has no usable screen position, so it gets neither dot nor name.
        if (s.z <= 0) continue;
        const float discPx = float(radius) * pixelsPerUnit;
        if (discPx < 2) {
            // Too small to see: a dot of the body's colour.
            render::Mesh dot;
            dot.space = render::Space::Screen;
            const float r = 3 * uiScale;
            dot.vertices.push_back({{s.x, s.y}, disc.color, {}});
            for (int k = 0; k <= 12; ++k) {
                const float a = 6.2831853f * float(k) / 12;
                dot.vertices.push_back(
                    {{s.x + r * std::cos(a), s.y + r * std::sin(a)}, disc.color, {}});
            }
            for (int k = 1; k <= 12; ++k) dot.indices.insert(dot.indices.end(), {0, k, k + 1});
            dot.sorting = {kLabelLayer, 0};
            list.Add(std::move(dot));
        }
        const float alpha = v.LabelAlpha(body);
        // Screen y grows upwards, so the name hangs below the body. At scale 1 its top is 46
        // pixels under the centre of a 40 pixel disc, and 10 under that of a dot.
        const float labelY = s.y - std::max(discPx, 4 * uiScale) - 6 * uiScale;
        // Half the estimated width, since it is applied to both sides. The two extra characters
        // leave room for the target's pointers: a 5 letter name at scale 1 gets 58.24 pixels each
        // way, and the pointers reach 55.64.
        const float labelW = 26 * uiScale * 0.32f * float(body->bodyName.size() + 2);
        // A body off the screen shows no name; one near an edge keeps its name on the screen.
        const bool onScreen = s.x >= 0 && s.x <= screen.x && s.y >= 0 && s.y <= screen.y;
        const float labelH = 31 * uiScale;  // the font's line is a fifth taller than its size
        // std::clamp needs its lower bound not to exceed the upper, so on a screen too narrow for
        // the name the position is left alone.
        const float labelX =
            screen.x > 2 * labelW ? std::clamp(s.x, labelW, screen.x - labelW) : s.x;
        // Keeps the bottom of the name at least 2 pixels above the lower edge. The upper edge
        // needs no limit, because the name starts below a point that is on the screen.
        const float labelTop = screen.y > 2 * labelH ? std::max(labelY, labelH + 2) : labelY;
        // freeSpot has to come last: a faded or off-screen name must not reserve space that a
        // later one could use.
        if (alpha > 0.01f && onScreen &&
            freeSpot({labelX - labelW, labelTop - labelH}, {labelX + labelW, labelTop})) {
            render::Text t;
            t.space = render::Space::Screen;
            t.text = v.LabelText(body);
            t.position = {labelX, labelTop, 0};
            t.size = 26 * uiScale;
            t.align = render::Text::Align::Center;
            t.valign = render::Text::VAlign::Top;
            const bool target = body == v.targetPlanet;
            t.color = (target ? Color{1, 0.9f, 0.45f, 1} : Color::White()).WithAlpha(alpha);
            t.sorting = {kLabelLayer, 2};
            if (target) {
                // The font has no pointers: the name alone, with ► and ◄ drawn beside it.
                t.text = body->bodyName;
                const float h = t.size * 0.32f;
                const float w = t.size * 0.3f * float(body->bodyName.size()) + h * 1.5f;
                const float y = t.position.y - t.size * 0.5f;
                // Both pointers aim at the name, the left one to the right and the right one,
                // through its negative size, to the left.
                AddPointer(list, {labelX - w, y}, h, t.color);
                AddPointer(list, {labelX + w, y}, -h, t.color);
            }
            list.Add(t);
        }
    }

    // The transfer-window bands, then the crafts' lines and the approaches.
    if (frame.transferWindowPlanet)
        AddBand(list, *frame.transferWindowPlanet,
                v.ToFrame(v.HelioPosition(frame.transferWindowPlanet->parent)), kPlanetBand, view);
    if (frame.transferWindowOrbit)
        AddBand(list, *frame.transferWindowOrbit,
                v.ToFrame(v.HelioPosition(frame.transferWindowOrbit->parent)), kOrbitBand, view);
    AddPack(list, v, frame.mainLines, kMainLine, view);
    AddPack(list, v, frame.selectedLines, kSelectedLine, view);
    for (const auto& line : {frame.closestApproachPlanet, frame.closestApproachVessel})
        if (line)
            AddDashes(list, *line, v.ToFrame(v.HelioPosition(line->parent)),
                      v.orbitLineWidth * 0.85f, view);

    // Craft icons keep their size on the screen: grey, the main one larger, the selected white.
    if (!v.world) return;
    const parts::FlightState& state = v.world->State();
    for (parts::VesselFlight* flight : v.world->Flights()) {
        parts::Vessel* vessel = &flight->GetVessel();
        Double3 helio;
        // A craft that has no position to give gets no icon.
        if (!v.VesselHelioPosition(vessel, helio)) continue;
        const Double3 p = v.ToFrame(helio);
        const engine::Vec3 s = camera.WorldToScreen({float(p.x), float(p.y), 0});
        if (s.z <= 0) continue;
        const bool isMain = vessel == state.mainVessel;
        const bool isSelected = vessel == state.selectedVessel;
        const float size = (isMain ? 15.0f : 10.0f) * uiScale;
        // The main craft is white even when another craft is selected; its larger size tells them
        // apart.
        const Color c = isSelected || isMain ? Color::White() : Color{0.72f, 0.72f, 0.72f, 1};
        // Taking off the camera's roll keeps the icon true to the rolled map: a craft at 90
        // degrees under a roll of 30 is drawn at 60. Without a physics body the craft counts as
        // unturned.
        const float angle = (vessel->Body() ? vessel->Body()->AngleDeg() : 0.0f) - camera.roll;
        const float rad = angle * 3.14159265f / 180;
        // Turns counter-clockwise and then moves to the craft's screen position, so at 90 degrees
        // the icon's tip, which starts upwards, points left.
        auto rot = [&](Vec2 q) {
            return Vec2{s.x + q.x * std::cos(rad) - q.y * std::sin(rad),
                        s.y + q.x * std::sin(rad) + q.y * std::cos(rad)};
        };
        render::Mesh icon;
        icon.space = render::Space::Screen;
        const Color dark{0, 0, 0, 0.8f};
        // A larger dark triangle comes first in the mesh, leaving an outline around the coloured
        // one that keeps the icon readable over bright discs.
        for (Vec2 q : {Vec2{0, 1.35f}, Vec2{-0.95f, -1.0f}, Vec2{0.95f, -1.0f}})
            icon.vertices.push_back({rot(q * size), dark, {}});
        for (Vec2 q : {Vec2{0, 1}, Vec2{-0.7f, -0.7f}, Vec2{0.7f, -0.7f}})
            icon.vertices.push_back({rot(q * size), c, {}});
        icon.indices = {0, 1, 2, 3, 4, 5};
        // Where icons overlap, the selected craft (15) is over the main one (14), and that over
        // the rest (13).
        icon.sorting = {kLabelLayer, kIconOrder + (isSelected ? 2 : isMain ? 1 : 0)};
        list.Add(std::move(icon));
    }
}

}  // namespace apo::map
