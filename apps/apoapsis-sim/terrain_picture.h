#pragma once
// A picture of a body for people to look at: on the left the whole planet (filled, lit from
// one side, with its atmosphere glow), on the right a close-up of its hilliest stretch with the
// colliders of the finest chunks drawn over the ground. Drawn in software into an RGBA buffer.

#include <string>

#include "orbits/celestial_body_data.h"
#include "platform/image/png_writer.h"
#include "terrain/body_terrain.h"

namespace apo::terrain {

struct PictureOptions {
    int panelSize = 800;             // pixels, each of the two square panels
    double outlineExaggeration = 6;  // heights drawn this many times taller in the whole view
    double closeUpWidth = 4000;      // metres across the close-up
};

struct PictureInfo {
    double closeUpAngleDeg = 0;  // where the close-up looks
    int colliderChunks = 0;      // finest chunks drawn in it
};

image::RgbaBuffer DrawTerrainPicture(const orbits::CelestialBodyData& body,
                                     const BodyTerrain& terrain, const PictureOptions& options,
                                     PictureInfo* info = nullptr);

// The angle (degrees) whose surroundings, over `widthM` of ground, rise, fall and bump the most.
double HilliestAngle(const BodyTerrain& terrain, double widthM);

}  // namespace apo::terrain
