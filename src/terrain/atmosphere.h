#pragma once
// A body's atmosphere as drawn: a disc behind the scene, coloured by a 30-pixel strip of the
// atmosphere gradient, and the sky fade that grows as the camera zooms out.

#include <string>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "platform/noise/color_gradient.h"
#include "terrain/terrain_mesh.h"

namespace apo::terrain {

struct AtmosphereDisc {
    bool shown = false;
    float scale = 1;        // disc radius, m (the mesh is a unit disc)
    Vec3 localPosition;     // under its parent
    Vec2 uv0Vertex0{0, 0};  // x: radius / drawn height + 1, where the shader puts the ground
    std::string drawLayer;  // "Scaled Space" for the distant copies
    std::string sortingLayer = "Back";
    int orderInLayer = 0;
    std::vector<noise::Rgba> texture;  // the "_MainTex" strip
    noise::Rgba color{1, 1, 1, 1};     // the "_Color" of its material
};

// True when the body has an atmosphere that can be drawn: a positive, finite drawn height
// (height times multiplier). A zero height or multiplier counts as none.
bool HasDrawnAtmosphere(const orbits::CelestialBodyData& body);
// Height the drawn atmosphere reaches above the surface, m (0 when there is none).
double DrawnAtmosphereHeight(const orbits::CelestialBodyData& body);

noise::ColorGradient AtmosphereGradient(const orbits::CelestialBodyData& body);

// Sets up a disc for body (hidden when it has no drawn atmosphere); sorting as for a star or
// for a planet or moon.
void ConfigureAtmosphere(AtmosphereDisc& disc, const orbits::CelestialBodyData& body);

// 0 up to 500 m of camera distance, rising to 1 at 80 km.
float SkyFadeAmount(float cameraDistance);

// A unit disc: centre then `segments` rim points counter-clockwise; uv0 is (0, 0) at the
// centre and (1, 0) on the rim before the centre's is set.
TerrainMesh UnitDiscMesh(int segments = 96);

}  // namespace apo::terrain
