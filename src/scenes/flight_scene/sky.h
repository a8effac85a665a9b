#pragma once
// The colour of the sky: the atmosphere's gradient read by how much of the air's density is
// left at a height, so the blue thins as the air does and is gone exactly at the top of the
// atmosphere. Zooming the camera out turns it towards the body's far colour, which the scaled
// far view then shows as the glow around the planet: the near and the far view agree at the
// switch. Heights in metres above the body's radius.

#include "orbits/celestial_body_data.h"
#include "platform/render/color.h"

namespace apo::game::flight {

// The share of the surface's air density above the density at the top of the atmosphere that is
// left at this height: 1 at (and below) the surface, 0 at the top and above; linear in height
// for an atmosphere without a density curve. 0 without an atmosphere.
float AirLeft(const orbits::CelestialBodyData& body, double height);

// The atmosphere at this height as a colour over space: rgb, and alpha for how much of it
// covers what lies behind. zoomFade is the camera's fade (0 close, up to the body's
// maxAtmosphereFade far out).
render::Color AtmosphereColor(const orbits::CelestialBodyData& body, double height, float zoomFade);

// The sky behind the near view: the atmosphere over black.
render::Color SkyColor(const orbits::CelestialBodyData& body, double height, float zoomFade);

// How bright the sky is, 0 (black) .. 1; the stars show as it darkens.
float SkyBrightness(render::Color sky);

}  // namespace apo::game::flight
