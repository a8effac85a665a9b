/*
 * Builds the surface heights of a body and the vertex rows made from them. The constructor turns
 * each noise component's frequency into a whole number of cells per turn, and GetTerrainSamples
 * then sums the applied height maps and Perlin layers at evenly spaced positions. Both the
 * single-angle query and the row builder go through GetTerrainSamples, so what is drawn and what
 * is queried come from the same sums. GetTerrainPoints puts a row cache in front of the builder
 * and cleans its arguments before they serve as the key.
 */
#include "terrain/body_terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/log/log.h"
#include "platform/noise/perlin.h"

namespace apo::terrain {
namespace {

using ApplyType = TerrainData::PerlinaLayer::Layer::ApplyType;

// Profile value at v (profile columns), linear between columns and wrapping at the end. The
// blend is single precision like the profile; the index is found in double so that no
// position, however far or negative, reads outside the profile.
float ProfileAt(const std::vector<float>& d, double v) {
    // d must not be empty, which GetTerrainSamples checks first along with v being finite. With 4
    // columns and v = -0.25, floor gives -1 and frac 0.75; the index folds to 3 and its neighbour
    // to 0, so the result is a quarter of d[3] plus three quarters of d[0].
    const double w = static_cast<double>(d.size());
    const double k = std::floor(v);
    const float frac = static_cast<float>(v - k);
    double idx = std::fmod(k, w);
    if (idx < 0) idx += w;
    std::size_t i0 = static_cast<std::size_t>(idx);
    if (i0 >= d.size()) i0 = 0;
    const std::size_t i1 = i0 + 1 == d.size() ? 0 : i0 + 1;
    return d[i0] * (1 - frac) + d[i1] * frac;
}

}  // namespace

// A layer made up purely of AddToGlobal components, or with none, needs no running local value,
// which lets the samplers take a shorter path.
bool TerrainData::PerlinaLayer::NeedLocalValue() const {
    for (const auto& c : layerComponents)
        if (c.applyType != ApplyType::AddToGlobal) return true;
    return false;
}

const char* ApplyTypeName(TerrainData::PerlinaLayer::Layer::ApplyType type) {
    switch (type) {
        case ApplyType::AddToGlobal:
            return "AddToGlobal";
        case ApplyType::AddToLocal:
            return "AddToLocal";
        case ApplyType::MultiplyLocal:
            return "MultiplyLocal";
        case ApplyType::MultiplyByLocalAddToGlobal:
            return "MultiplyByLocalAddToGlobal";
    }
    // A value outside the enum gets this name, so callers never receive a null pointer.
    return "AddToGlobal";
}

BodyTerrain::BodyTerrain(std::string bodyName, double radius, TerrainData data)
    : bodyName_(std::move(bodyName)), radius_(radius), data_(std::move(data)) {
    // Positions are divided by length_, so it must not be 0, and it has to be set before
    // PrepareComponent multiplies by it.
    length_ = std::max(1, data_.Length());
    for (const auto& layer : data_.perlinLayers) {
        // Layers that are not applied get an entry too, because components_ is looked up with the
        // same indices as perlinLayers and layerComponents.
        std::vector<Component> cs;
        for (const auto& c : layer.layerComponents) cs.push_back(PrepareComponent(c));
        components_.push_back(std::move(cs));
    }
    texComponent_ = PrepareComponent(data_.texLayer);
}

BodyTerrain::Component BodyTerrain::PrepareComponent(
    const TerrainData::PerlinaLayer::Layer& layer) const {
    // A whole number of noise cells per turn keeps the surface closed at angle 0; the
    // frequency moves by at most half a cell per turn to get there.
    Component c;
    // With repeatX 0.0126 and a length of 1000 the 12.6 cells become 13. The clamp keeps at least
    // one cell and keeps the cast to int in range; a non-finite product also gives one cell.
    const double cells = std::round(static_cast<double>(layer.repeatX) * length_);
    c.period = std::isfinite(cells) ? static_cast<int>(std::clamp(cells, 1.0, 1.0e8)) : 1;
    c.variant = layer.variant;
    return c;
}

double BodyTerrain::ShapedNoise(const TerrainData::PerlinaLayer::Layer& layer, const Component& c,
                                double x) const {
    // u counts noise cells: with 13 cells over a length of 1000, x = 500 is cell 6.5 and x = 1000
    // is cell 13, where the noise has to meet cell 0 again. The component's height is not applied
    // here; callers multiply by it.
    const double u = x * c.period / length_;
    const float raw = static_cast<float>(noise::Perlin(u, 0, c.period, c.variant));
    return layer.perlinCurve.Evaluate(raw);
}

std::vector<double> BodyTerrain::GetTerrainSamples(double from, double LOD, int pointCount,
                                                   bool addRadius) const {
    if (pointCount <= 0) return {};
    // The cap leaves room for a full row plus the two extra samples that BuildTerrainPoints asks
    // for.
    pointCount = std::min(pointCount, kMaxRowPoints + 2);
    std::vector<double> h(static_cast<std::size_t>(pointCount), addRadius ? radius_ : 0.0);
    // Bad input still returns as many values as a good call would, since callers index the result
    // without looking at its size.
    if (!std::isfinite(from) || !std::isfinite(LOD) || !(LOD > 0)) {
        log::Warning("terrain of ", bodyName_, ": samples asked at from=", from, " LOD=", LOD,
                     "; returning the bare radius");
        return h;
    }
    std::vector<double> x(h.size());
    // Each position is worked out from its index rather than by adding steps, so rounding errors
    // don't pile up. BuildTerrainPoints uses the same formula and must stay in step with it. From
    // 100 at LOD 4 gives 100, 100.25, 100.5.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = from + static_cast<double>(i) / LOD;

    for (const auto& map : data_.heightMaps) {
        const auto& d = map.heightMap.HeightDataArray;
        if (!map.apply || d.empty()) continue;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double v = x[i] * map.repeat;
            // A huge position times repeat can overflow to infinity, which ProfileAt cannot fold
            // into an index; such a sample gets nothing from this map.
            if (!std::isfinite(v)) continue;
            h[i] += map.height * static_cast<double>(ProfileAt(d, v));
        }
    }

    std::vector<double> local;
    for (std::size_t l = 0; l < data_.perlinLayers.size(); ++l) {
        const auto& layer = data_.perlinLayers[l];
        if (!layer.apply) continue;
        const auto& prepared = components_[l];
        if (!layer.NeedLocalValue()) {
            for (std::size_t ci = 0; ci < layer.layerComponents.size(); ++ci) {
                const auto& c = layer.layerComponents[ci];
                for (std::size_t i = 0; i < x.size(); ++i) {
                    // The product with the height is taken in single precision and widened
                    // afterwards; doing it in double would shift the heights slightly.
                    const float n = static_cast<float>(ShapedNoise(c, prepared[ci], x[i]));
                    h[i] += static_cast<double>(n * c.height);
                }
            }
            continue;
        }
        // Local values start from zero in each layer and are carried from component to component,
        // so the order of components matters. If AddToLocal contributes 50 and MultiplyLocal then
        // has a factor of 0.8, local is 40; a MultiplyByLocalAddToGlobal with noise 0.5 and height
        // 2 then adds 40 to the surface.
        local.assign(x.size(), 0.0);
        for (std::size_t ci = 0; ci < layer.layerComponents.size(); ++ci) {
            const auto& c = layer.layerComponents[ci];
            for (std::size_t i = 0; i < x.size(); ++i) {
                const float n = static_cast<float>(ShapedNoise(c, prepared[ci], x[i]));
                switch (c.applyType) {
                    case ApplyType::AddToGlobal:
                        h[i] = h[i] + (local[i] + static_cast<double>(n * c.height));
                        break;
                    case ApplyType::AddToLocal:
                        local[i] += static_cast<double>(n * c.height);
                        break;
                    case ApplyType::MultiplyLocal:
                        local[i] = local[i] * static_cast<double>(n * c.height);
                        break;
                    case ApplyType::MultiplyByLocalAddToGlobal:
                        h[i] += local[i] * static_cast<double>(n) * static_cast<double>(c.height);
                        break;
                }
            }
        }
    }
    return h;
}

double BodyTerrain::GetTerrainSampleAtAngle(double angleDeg) const {
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below, three quarters of the way
    // round.
    double a = std::isfinite(angleDeg) ? std::fmod(angleDeg, 360.0) : 0.0;
    if (a < 0) a += 360.0;
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to read as 0.
    if (a >= 360.0) a = 0;
    const double x = a / 360.0 * length_;
    return GetTerrainSamples(x, 1, 1, false)[0];
}

TerrainPoints BodyTerrain::GetTerrainPoints(double from, double size, double LOD, bool offset,
                                            orbits::Double3* origin, double* nextRadius) const {
    const double wanted = size * LOD;
    int count = 0;
    if (std::isfinite(wanted) && wanted >= 1) {
        // The limit is applied in double, before the cast, so a huge request cannot overflow int.
        // A size of 16 at LOD 4 gives 64 steps; less than one step gives 0, a row with the centre
        // and a single ground point.
        count = static_cast<int>(std::min(std::trunc(wanted), static_cast<double>(kMaxRowPoints)));
    }
    // Cleaned before the lookup, so that the key and the row built for it use the same values.
    if (!std::isfinite(from)) from = 0;
    if (!std::isfinite(LOD) || !(LOD > 0)) LOD = 1;
    // size is part of the key only through count, so requests that truncate to the same number of
    // steps share a row.
    if (const RowCache::Row* kept = rows_.Find(from, count, LOD, offset)) {
        if (origin) *origin = kept->origin;
        if (nextRadius) *nextRadius = kept->nextRadius;
        return kept->points;
    }
    RowCache::Row built;
    built.points = BuildTerrainPoints(from, count, LOD, offset, built.origin, built.nextRadius);
    if (origin) *origin = built.origin;
    if (nextRadius) *nextRadius = built.nextRadius;
    // The points are copied out before built is moved into the cache.
    TerrainPoints row = built.points;
    rows_.Put(from, count, LOD, offset, std::move(built));
    return row;
}

TerrainPoints BodyTerrain::BuildTerrainPoints(double from, int count, double LOD, bool offset,
                                              orbits::Double3& origin, double& nextRadius) const {
    TerrainPoints row(count + 2);
    const double turn = 2 * std::numbers::pi;
    const double startAngle = turn * from / length_;
    // Two more samples than steps: one because both ends of the row are included, and one past the
    // end for the last point's slope and for nextRadius.
    const std::vector<double> r = GetTerrainSamples(from, LOD, count + 2, true);
    nextRadius = r.back();

    double ox = 0, oy = 0;
    if (offset) {
        // Truncation goes towards zero: 12345 m becomes 12000 and -1999 m becomes -1000. What is
        // left after subtracting this is small enough for a float.
        ox = std::trunc(std::cos(startAngle) * radius_ / 1000) * 1000;
        oy = std::trunc(std::sin(startAngle) * radius_ / 1000) * 1000;
    }
    origin = {ox, oy, 0};

    for (int i = 0; i <= count; ++i) {
        // The angle of the very position that was sampled, so mesh, collider and the height
        // query agree to well below a millimetre.
        const double x = from + static_cast<double>(i) / LOD;
        const double theta = turn * x / length_;
        const double px = std::cos(theta) * r[i] - ox;
        const double py = std::sin(theta) * r[i] - oy;
        row.points[i + 1] = {static_cast<float>(px), static_cast<float>(py), 0};
        // Drop per unit of length, scaled by 0.001 and centred on 0.5, so flat ground gives 0.5. A
        // fall of 25 m between samples at LOD 4 is 100 m per unit and gives 0.6; a rise goes below
        // 0.5.
        const float slope = static_cast<float>((r[i] - r[i + 1]) * LOD * 0.001) + 0.5f;
        const float pattern =
            static_cast<float>(ShapedNoise(data_.texLayer, texComponent_, i / LOD + from));
        row.uvOthers[i + 1] = {slope, pattern};
    }
    // The body's centre, seen from the row's origin; the chunk's triangles fan out from it.
    row.points[0] = {static_cast<float>(-ox), static_cast<float>(-oy), 0};
    row.uvOthers[0] = {0, 0};
    return row;
}

// Adds up the heights as if profile values and shaped noise were 1: an applied map of 3000 and a
// plain layer of 200 give 3200. Maps and layers that are not applied are left out, as in sampling.
double BodyTerrain::GetMaxTerrainHeight() const {
    double sum = 0;
    for (const auto& map : data_.heightMaps)
        if (map.apply) sum += map.height;
    for (const auto& layer : data_.perlinLayers) {
        if (!layer.apply) continue;
        if (!layer.NeedLocalValue()) {
            for (const auto& c : layer.layerComponents) sum += c.height;
            continue;
        }
        // Stands for the local value with the noise taken as 1: adding 100 and then multiplying by
        // 0.8 leaves 80.
        double t = 0;
        for (const auto& c : layer.layerComponents) {
            switch (c.applyType) {
                case ApplyType::AddToLocal:
                    t += c.height;
                    break;
                case ApplyType::MultiplyLocal:
                    t *= c.height;
                    break;
                case ApplyType::AddToGlobal:
                case ApplyType::MultiplyByLocalAddToGlobal:
                    sum += t * c.height;
                    break;
            }
        }
    }
    return sum;
}

std::vector<noise::Rgba> GenerateAtmosphereTexture(const noise::ColorGradient& gradient) {
    std::vector<noise::Rgba> pixels(kAtmosphereTextureWidth);
    for (int i = 0; i < kAtmosphereTextureWidth; ++i) {
        // Pixel 15 has f = 0.5 and reads the gradient at 0.75. The last pixel, 29, reads it at
        // about 0.066, so the very bottom of the gradient is not reached.
        const float f = static_cast<float>(i) / kAtmosphereTextureWidth;
        pixels[i] = gradient.Evaluate(1 - f * f);
    }
    return pixels;
}

}  // namespace apo::terrain
