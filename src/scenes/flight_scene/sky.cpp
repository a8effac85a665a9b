#include "scenes/flight_scene/sky.h"

#include <algorithm>
#include <cmath>

#include "flight/drag.h"
#include "terrain/atmosphere.h"

namespace apo::game::flight {
namespace {

using render::Color;

// Eyes see the thinning of the sky's blue far less than the air's exponential fall: the last
// few per cent of density still read as a deep blue.
constexpr float kBrightnessPower = 0.35f;

Color FromArray(const std::array<float, 4>& c) {
    return {c[0], c[1], c[2], c[3]};
}

Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

float AirLeft(const orbits::CelestialBodyData& body, double height) {
    const auto& a = body.atmosphereData;
    const double top = a.atmosphereHeightM;
    if (!a.hasAtmosphere || !(top > 0) || !(height < top)) return 0;
    if (!(height > 0)) return 1;
    const double ground = parts::AtmosphereDensity(body, 0);
    const double thinnest = parts::AtmosphereDensity(body, top);
    if (!(ground > thinnest) || !std::isfinite(ground)) return float(1 - height / top);
    return float(std::clamp(
        (parts::AtmosphereDensity(body, height) - thinnest) / (ground - thinnest), 0.0, 1.0));
}

Color AtmosphereColor(const orbits::CelestialBodyData& body, double height, float zoomFade) {
    const auto& a = body.atmosphereData;
    if (!terrain::HasDrawnAtmosphere(body)) return Color::Clear();
    const float left = std::pow(AirLeft(body, height), kBrightnessPower);
    // The gradient runs from the ground (0) to the top (1); without one, the close colour fades.
    Color c = a.atmosphereGradient.empty()
                  ? FromArray(a.closeColor).WithAlpha(left)
                  : FromArray(terrain::AtmosphereGradient(body).Evaluate(1 - left));
    if (a.atmosphereGradient.empty()) c.a *= a.closeColor[3];
    return Lerp(c, FromArray(a.farColor), zoomFade);
}

Color SkyColor(const orbits::CelestialBodyData& body, double height, float zoomFade) {
    const Color c = AtmosphereColor(body, height, zoomFade);
    const float k = std::clamp(c.a, 0.0f, 1.0f);
    return {c.r * k, c.g * k, c.b * k, 1};
}

float SkyBrightness(Color sky) {
    return std::clamp(std::max({sky.r, sky.g, sky.b}), 0.0f, 1.0f);
}

}  // namespace apo::game::flight
