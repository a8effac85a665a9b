#include "scenes/flight_scene/far_body_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scenes/flight_scene/ground_draw.h"
#include "scenes/flight_scene/sky.h"
#include "terrain/atmosphere.h"

namespace apo::game::flight {
namespace {

using engine::Vec2;
using render::Color;

constexpr float kTurn = 2 * std::numbers::pi_v<float>;

Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Enough segments that none is much longer than a few pixels, within bounds.
int SegmentsFor(float radiusPixels) {
    return std::clamp(int(radiusPixels * kTurn / 4), 24, 720);
}

void DrawGlow(render::DrawList& list, const FarBody& far, float radius, int layer, int order) {
    const auto& body = *far.body;
    const double top = terrain::DrawnAtmosphereHeight(body);
    if (!(top > 0)) return;
    // Rows closer together near the ground, where the air and its colour change fastest.
    constexpr int kRows = 10;
    const int segments = SegmentsFor((radius + float(top) * far.scale) / far.pixel);
    render::Mesh m;
    m.vertices.reserve(std::size_t(kRows + 1) * std::size_t(segments));
    for (int j = 0; j <= kRows; ++j) {
        const double f = double(j) / kRows;
        const double h = top * f * f;
        const float r = radius + float(h) * far.scale;
        const Color c = AtmosphereColor(body, h, far.zoomFade);
        for (int i = 0; i < segments; ++i) {
            const float a = float(i) / float(segments) * kTurn;
            m.vertices.push_back({far.centre + Vec2{std::cos(a), std::sin(a)} * r, c, {}});
        }
    }
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < segments; ++i) {
            const int a = j * segments + i, b = j * segments + (i + 1) % segments;
            m.indices.insert(m.indices.end(), {a, b, b + segments, a, b + segments, a + segments});
        }
    }
    m.sorting = {layer, order};
    list.Add(std::move(m));
}

}  // namespace

void DrawFarBody(render::DrawList& list, const FarBody& far, int layer, int order) {
    if (!far.body) return;
    const auto& body = *far.body;
    const GroundColors colors = GroundColorsOf(body);
    const float radius = std::max(float(body.radius) * far.scale, far.pixel * 2.5f);
    const float radiusPixels = radius / far.pixel;
    DrawGlow(list, far, radius, layer, order);
    // Seen through its air, a body's ground takes on some of the air's colour.
    const Color air = AtmosphereColor(body, 0, 0);
    auto hazed = [&](Color c) { return Lerp(c, air.WithAlpha(1), far.haze * 0.25f * air.a); };

    // The depths of the colour rows (m), as in the near view's ground but kept a few pixels
    // apart on the screen so that the surface band shows at every size.
    const double pixelMetres = double(far.pixel) / double(far.scale);
    double rows[] = {0, 6, 40, 4000, 0.5 * body.radius};
    const double apart[] = {0, 2, 4, 8, 12};
    for (std::size_t j = 1; j < std::size(rows); ++j)
        rows[j] =
            std::min(0.9 * body.radius, std::max({rows[j], apart[j] * pixelMetres, rows[j - 1]}));
    const Color rowColor[] = {colors.surface, colors.soil, colors.rock, colors.deep, colors.deep};
    constexpr int kRows = 5;

    const terrain::TerrainMesh* model = far.model;
    const bool detailed = model && model->vertices.size() > 3 && radiusPixels > 12;
    std::vector<Vec2> rim;       // surface points relative to the centre, scaled units
    std::vector<float> pattern;  // ground pattern 0..1 at each
    if (detailed) {
        // Every few points of the model, so that neighbours stay a couple of pixels apart.
        const std::size_t n = model->vertices.size() - 1;
        const float circumference = radiusPixels * kTurn;
        const std::size_t stride =
            std::max<std::size_t>(1, std::size_t(float(n) * 2 / std::max(circumference, 1.0f)));
        for (std::size_t i = 1; i < model->vertices.size(); i += stride) {
            const auto& v = model->vertices[i];
            rim.push_back(Vec2{v.x, v.y} * far.scale);
            pattern.push_back(i < model->uv2.size() ? std::clamp(model->uv2[i].y, 0.0f, 1.0f)
                                                    : 0.5f);
        }
    } else {
        const int segments = SegmentsFor(radiusPixels);
        for (int i = 0; i < segments; ++i) {
            const float a = float(i) / float(segments) * kTurn;
            rim.push_back(Vec2{std::cos(a), std::sin(a)} * radius);
            pattern.push_back(0.5f);
        }
    }
    const std::size_t n = rim.size();
    render::Mesh m;
    m.vertices.reserve(n * kRows + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const float shade = 0.9f + 0.2f * pattern[i];
        for (int j = 0; j < kRows; ++j) {
            Color c = rowColor[j];
            if (j == 0) c = {c.r * shade, c.g * shade, c.b * shade, c.a};
            const float keep = float(1 - rows[j] / std::max(1.0, body.radius));
            m.vertices.push_back({far.centre + rim[i] * keep, hazed(c), {}});
        }
    }
    const int centre = int(m.vertices.size());
    m.vertices.push_back({far.centre, hazed(colors.deep), {}});
    for (std::size_t i = 0; i < n; ++i) {
        const int a = int(i) * kRows, b = int((i + 1) % n) * kRows;
        for (int j = 0; j + 1 < kRows; ++j)
            m.indices.insert(m.indices.end(),
                             {a + j, b + j, b + j + 1, a + j, b + j + 1, a + j + 1});
        m.indices.insert(m.indices.end(), {a + kRows - 1, b + kRows - 1, centre});
    }
    m.sorting = {layer, order + 1};
    list.Add(std::move(m));
}

}  // namespace apo::game::flight
