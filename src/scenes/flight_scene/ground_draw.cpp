#include "scenes/flight_scene/ground_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "terrain/planet_manager.h"

namespace apo::game::flight {
namespace {

using engine::Vec2;
using orbits::Double3;
using render::Color;

constexpr double kTurn = 2 * std::numbers::pi;

Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color FromArray(const std::array<float, 4>& c) {
    return {c[0], c[1], c[2], c[3]};
}

// Into (-pi, pi].
double WrapAngle(double a) {
    a = std::fmod(a, kTurn);
    if (a > std::numbers::pi) a -= kTurn;
    if (a <= -std::numbers::pi) a += kTurn;
    return a;
}

double SegmentDistance(Double3 a, Double3 b) {
    const Double3 ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    double t = len2 > 0 ? -(a.x * ab.x + a.y * ab.y) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return (a + ab * t).magnitude2d();
}

// The view as seen from the planet's centre: the band of radii it spans and its angles.
struct ViewAround {
    double minRadius = 0;
    double maxRadius = 0;
    double midAngle = 0;
    double halfAngle = std::numbers::pi;
    bool holdsCentre = false;
};

ViewAround ViewFromCentre(const std::array<Vec2, 4>& view, const Double3& offset) {
    ViewAround out;
    std::array<Double3, 4> q;
    for (std::size_t i = 0; i < 4; ++i) q[i] = Double3{view[i].x, view[i].y, 0} + offset;
    int positive = 0, negative = 0;
    out.minRadius = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < 4; ++i) {
        const Double3& a = q[i];
        const Double3& b = q[(i + 1) % 4];
        const double cross = a.x * b.y - a.y * b.x;
        (cross >= 0 ? positive : negative)++;
        out.minRadius = std::min(out.minRadius, SegmentDistance(a, b));
        out.maxRadius = std::max(out.maxRadius, a.magnitude2d());
    }
    out.holdsCentre = positive == 4 || negative == 4;
    if (out.holdsCentre) {
        out.minRadius = 0;
        return out;
    }
    const Double3 mid = (q[0] + q[1] + q[2] + q[3]) * 0.25;
    out.midAngle = std::atan2(mid.y, mid.x);
    out.halfAngle = 0;
    for (const Double3& c : q)
        out.halfAngle =
            std::max(out.halfAngle, std::fabs(WrapAngle(std::atan2(c.y, c.x) - out.midAngle)));
    return out;
}

// Where a chunk's vertices are relative to the planet's centre. Detached chunks sit in the
// scene; the rest hang under the holder at -offset, added in double so that coarse chunks far
// from the origin stay put.
Double3 ChunkOrigin(const terrain::Chunk::Node& node, const Double3& offset) {
    const Double3 local{node.localPosition.x, node.localPosition.y, 0};
    return node.detached ? local + offset : local;
}

void FillWithRock(render::DrawList& list, const std::array<Vec2, 4>& view, const Double3& offset,
                  double radius, const GroundColors& colors, int layer) {
    render::Mesh rock;
    for (Vec2 corner : view) {
        const double r = (Double3{corner.x, corner.y, 0} + offset).magnitude2d();
        rock.vertices.push_back({corner, GroundColorAtDepth(colors, radius - r), {}});
    }
    rock.indices = {0, 1, 2, 0, 2, 3};
    rock.sorting = {layer, 0};
    list.Add(std::move(rock));
}

}  // namespace

GroundColors GroundColorsOf(const orbits::CelestialBodyData& body) {
    const auto& t = body.terrainData;
    const Color dark{0.05f, 0.05f, 0.06f, 1};
    GroundColors g;
    if (t.hasGroundColors) {
        g.surface = FromArray(t.surfaceColor);
        g.soil = FromArray(t.soilColor);
        g.rock = FromArray(t.rockColor);
        g.deep = Lerp(g.rock, dark, 0.5f);
        g.rim = Lerp(g.surface, Color::White(), 0.1f);
        return g;
    }
    // Made from the tint alone: under air the tint shows through grass and soil; airless
    // ground is bare rock of that colour.
    const Color tint = FromArray(t.terrainColor);
    const bool air = body.atmosphereData.hasAtmosphere;
    g.surface = air ? Lerp(tint, Color{0.35f, 0.62f, 0.3f, 1}, 0.7f) : tint;
    g.soil = air ? Lerp(tint, Color{0.45f, 0.36f, 0.25f, 1}, 0.7f) : Lerp(tint, dark, 0.2f);
    g.rock = Lerp(g.soil, dark, 0.35f);
    g.deep = Lerp(g.soil, dark, 0.65f);
    g.rim = air ? g.surface : Lerp(tint, Color::White(), 0.25f);
    return g;
}

const std::array<double, 6>& GroundColorDepths() {
    static const std::array<double, 6> depths{0, 0.6, 6, 40, 400, 4000};
    return depths;
}

Color GroundColorAtDepth(const GroundColors& c, double depth) {
    const auto& d = GroundColorDepths();
    const std::array<Color, 6> at{c.surface, c.soil, c.soil, c.rock, c.rock, c.deep};
    if (!(depth > 0)) return at[0];
    for (std::size_t i = 1; i < d.size(); ++i)
        if (depth < d[i])
            return Lerp(at[i - 1], at[i], float((depth - d[i - 1]) / (d[i] - d[i - 1])));
    return at.back();
}

void DrawGround(render::DrawList& list, const terrain::PlanetManager& planets, float cameraDistance,
                const Double3& offset, const std::array<Vec2, 4>& view, int layer) {
    const orbits::CelestialBodyData* body = planets.loadedPlanet();
    if (!body) return;
    const GroundColors colors = GroundColorsOf(*body);
    const ViewAround around = ViewFromCentre(view, offset);
    const auto& chunks = planets.chunks().activeChuncks();

    // A view round the centre: wholly inside the solid body when every chunk's surface is
    // farther out than the view reaches. Thousands of fan slivers meet there, each as costly to
    // rasterise as its bounding box, so the view is filled with rock instead.
    if (around.holdsCentre) {
        double lowest = std::numeric_limits<double>::infinity();
        for (const terrain::Chunk* chunk : chunks) {
            if (!chunk || !chunk->chunckNode.active) continue;
            const Double3 at = ChunkOrigin(chunk->chunckNode, offset);
            const auto& v = chunk->chunckNode.mesh.vertices;
            for (std::size_t i = 1; i < v.size(); ++i)
                lowest = std::min(lowest, (at + Double3{v[i].x, v[i].y, 0}).magnitude2d());
        }
        if (around.maxRadius < lowest) {
            if (body->radius > 0) FillWithRock(list, view, offset, body->radius, colors, layer);
            return;
        }
    }

    // The bands reach a little below the view; with the centre (nearly) in view they close
    // into fans at the centre.
    const double margin = std::max(1.0, 0.02 * (around.maxRadius - around.minRadius));
    const double bottom = around.minRadius - margin;
    const bool fans = bottom < margin;
    const auto& depths = GroundColorDepths();
    std::vector<Double3> rel;
    std::vector<double> radius;
    for (const terrain::Chunk* chunk : chunks) {
        if (!chunk || !chunk->chunckNode.active) continue;
        const terrain::TerrainMesh& mesh = chunk->chunckNode.mesh;
        const std::size_t n = mesh.vertices.size();
        if (n < 3) continue;
        const Double3 at = ChunkOrigin(chunk->chunckNode, offset);
        rel.resize(n - 1);
        radius.resize(n - 1);
        double highest = 0;
        for (std::size_t i = 1; i < n; ++i) {
            rel[i - 1] = at + Double3{mesh.vertices[i].x, mesh.vertices[i].y, 0};
            radius[i - 1] = rel[i - 1].magnitude2d();
            highest = std::max(highest, radius[i - 1]);
        }
        if (highest < around.minRadius) continue;  // all of it below the view
        if (!around.holdsCentre) {
            const double a0 = std::atan2(rel.front().y, rel.front().x);
            double span = std::atan2(rel.back().y, rel.back().x) - a0;
            if (span < 0) span += kTurn;
            const double gap = std::fabs(WrapAngle(a0 + span / 2 - around.midAngle));
            if (gap > around.halfAngle + span / 2 + 1e-9) continue;  // beside the view
        }

        // Rows at the colour depths the band reaches, then the bottom row.
        std::vector<double> rows;
        for (double d : depths)
            if (fans || highest - d > bottom) rows.push_back(d);
        const std::size_t k = rows.size() + 1;
        render::Mesh m;
        m.vertices.reserve((n - 1) * k);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double r = radius[i];
            const Double3 unit = r > 0 ? rel[i] * (1 / r) : Double3{};
            // A slight change of shade with the ground pattern, and soil showing on steep slopes.
            Color top = colors.surface;
            if (i + 1 < mesh.uv2.size()) {
                const Vec2 slopeAndPattern = mesh.uv2[i + 1];
                const float steep = std::clamp(std::fabs(slopeAndPattern.x - 0.5f) * 4, 0.0f, 0.7f);
                const float shade = 0.92f + 0.16f * std::clamp(slopeAndPattern.y, 0.0f, 1.0f);
                top = Lerp(top, colors.soil, steep);
                top = {top.r * shade, top.g * shade, top.b * shade, top.a};
            }
            auto vertex = [&](double at, Color color) {
                const Double3 p = unit * at - offset;
                m.vertices.push_back({{float(p.x), float(p.y)}, color, {}});
            };
            for (double d : rows) {
                const double at = fans ? std::max(0.0, r - d) : std::max(bottom, r - d);
                vertex(at, d == 0 ? top : GroundColorAtDepth(colors, r - at));
            }
            const double last = fans ? 0.0 : bottom;
            vertex(last, GroundColorAtDepth(colors, r - last));
        }
        m.indices.reserve((n - 2) * (k - 1) * 6);
        for (std::size_t i = 0; i + 2 < n; ++i) {
            for (std::size_t j = 0; j + 1 < k; ++j) {
                const int a = int(i * k + j), b = int((i + 1) * k + j);
                m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
            }
        }
        m.sorting = {layer, mesh.orderInLayer};
        // The surface itself as a band of topsoil, half above and half below it. One strip
        // with shared corners, offset along the vertical: separate line segments would leave
        // notches at every bend.
        const double halfRim = std::max(0.4, double(cameraDistance) * 0.012) / 2;
        render::Mesh rim;
        rim.vertices.reserve((n - 1) * 2);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double r = radius[i];
            const Double3 unit = r > 0 ? rel[i] * (1 / r) : Double3{};
            for (double up : {halfRim, -halfRim}) {
                const Double3 p = unit * (r + up) - offset;
                rim.vertices.push_back({{float(p.x), float(p.y)}, colors.rim, {}});
            }
        }
        for (int i = 0; i + 2 < int(n); ++i)
            rim.indices.insert(rim.indices.end(),
                               {2 * i, 2 * i + 2, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 1});
        rim.sorting = {layer, mesh.orderInLayer + 1};
        list.Add(std::move(m));
        list.Add(std::move(rim));
    }
}

}  // namespace apo::game::flight
