#pragma once
// Heights of one body's surface, sampled on demand; the vertex rows of chunks are kept (see
// RowCache) so a chunk built again costs no noise. Angles are degrees,
// positions along the surface are height-map units (N of them per turn), heights metres.
// Everything is deterministic: the same body and position always give the same height, and
// the surface closes seamlessly where the turn starts again.

#include <string>
#include <vector>

#include "orbits/double3.h"
#include "platform/noise/color_gradient.h"
#include "terrain/row_cache.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_points.h"

namespace apo::terrain {

class BodyTerrain {
  public:
    // data must have at least one profile (checked by the loader; an empty one gives a flat
    // surface of one unit per turn).
    BodyTerrain(std::string bodyName, double radius, TerrainData data);

    const std::string& BodyName() const { return bodyName_; }
    double Radius() const { return radius_; }
    const TerrainData& Data() const { return data_; }
    // N, never below 1.
    int Length() const { return length_; }

    // The surface at x = from + i / LOD for i < pointCount: radii from the centre when
    // addRadius, else heights above the radius.
    std::vector<double> GetTerrainSamples(double from, double LOD, int pointCount,
                                          bool addRadius) const;
    // Height above the radius at any angle; angles of any size wrap fully, a non-finite angle
    // reads as 0 degrees.
    double GetTerrainSampleAtAngle(double angleDeg) const;
    // The vertex row of a chunk from `from` over `size` units at LOD samples per unit. With
    // offset the points are relative to a 1 km grid point near the chunk's start (returned in
    // *origin when given), so they stay precise in single precision. *nextRadius, when given,
    // is the radius one sample past the row's last point (where the next chunk's row goes on).
    TerrainPoints GetTerrainPoints(double from, double size, double LOD, bool offset,
                                   orbits::Double3* origin = nullptr,
                                   double* nextRadius = nullptr) const;
    // The rows GetTerrainPoints keeps: its budget, and its hit and miss counts.
    RowCache& Rows() const { return rows_; }

    // Rough upper bound of the terrain height from the layer data.
    double GetMaxTerrainHeight() const;

    // Largest vertex row GetTerrainPoints builds; longer requests are cut to it.
    static constexpr int kMaxRowPoints = 1 << 20;

  private:
    TerrainPoints BuildTerrainPoints(double from, int count, double LOD, bool offset,
                                     orbits::Double3& origin, double& nextRadius) const;
    struct Component {
        int period = 1;  // whole noise cells per turn
        int variant = 0;
    };
    double ShapedNoise(const TerrainData::PerlinaLayer::Layer& layer, const Component& c,
                       double x) const;
    Component PrepareComponent(const TerrainData::PerlinaLayer::Layer& layer) const;

    std::string bodyName_;
    double radius_;
    TerrainData data_;
    int length_;
    std::vector<std::vector<Component>> components_;  // per Perlin layer
    Component texComponent_;
    mutable RowCache rows_;
};

// The 30 x 1 strip of atmosphere colours: pixel i is the gradient at 1 - (i / 30)^2, so pixel
// 0 shows the top end.
std::vector<noise::Rgba> GenerateAtmosphereTexture(const noise::ColorGradient& gradient);
inline constexpr int kAtmosphereTextureWidth = 30;

}  // namespace apo::terrain
