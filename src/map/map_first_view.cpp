/*
 * Chooses an opening camera for the map and checks whether a given camera still shows what
 * matters. FrameBodyAndOrbit grows a box around the body, the craft and the part of its orbit
 * inside the sphere of influence, then derives a centre and zoom from it. ViewShowsBodyAndCraft
 * runs the same zoom-to-height relation the other way.
 */
#include "map/map_first_view.h"

#include <algorithm>
#include <cmath>

#include "orbits/kepler.h"

namespace apo::map {

namespace {

struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    void Add(double x, double y) {
        // One infinite or NaN coordinate would spoil the box for good, so such points are dropped.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
};

// The buttons and bars over the map take a band along each edge (the top row, the throttle).
constexpr double kMargin = 1.6;
constexpr int kSamples = 360;

}  // namespace

MapFirstView FrameBodyAndOrbit(const CelestialBodyData& body, const orbits::Orbit* orbit,
                               const Double3& craftPosition, double tanHalfFov, double aspect) {
    const double radius = body.radius / kMapScale;
    // The box starts as the body's disc.
    Box box{-radius, -radius, radius, radius};
    box.Add(craftPosition.x / kMapScale, craftPosition.y / kMapScale);
    const double soi = body.orbitData.SOI / kMapScale;
    // An orbit around another body is not centred here, so its points would not fit this box.
    if (orbit && orbit->CanEvaluate() && orbit->planet == &body) {
        const double e = orbit->eccentricity;
        // The whole ellipse, or the open branch up to where it reaches infinity.
        const double limit = e < 1 ? orbits::Kepler::Tau / 2 : std::acos(-1 / e);
        for (int i = 0; i <= kSamples; ++i) {
            // Angles run evenly from -limit to +limit. A closed orbit is sampled every degree;
            // with an eccentricity of 2 the limit is 120 degrees.
            const double v = -limit + 2 * limit * i / kSamples;
            const double r = orbits::Kepler::GetRadius(orbit->semiLatusRectum, e, v) / kMapScale;
            // Beyond the sphere of influence the craft follows another conic.
            if (!(r > 0) || (std::isfinite(soi) && r > soi)) continue;
            const Double3 p = orbits::Kepler::GetPosition(r, v, orbit->argumentOfPeriapsis);
            box.Add(p.x, p.y);
        }
    }
    MapFirstView view;
    // Relative to the body's centre, like the box itself.
    view.lookAt = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
    const double halfHeight = (box.maxY - box.minY) / 2;
    const double halfWidth = (box.maxX - box.minX) / 2;
    // A width counts as the height it demands: a half width of 8 at aspect 2 needs a half height
    // of 4. With tanHalfFov 0.5 the zoom is then 4 * 1.6 / 0.5 = 12.8, before clamping.
    const double needed = std::max(halfHeight, halfWidth / std::max(aspect, 1e-3));
    view.zoom = std::clamp(needed * kMargin / std::max(tanHalfFov, 1e-6), kMinZoom, kMaxZoom);
    return view;
}

bool ViewShowsBodyAndCraft(const MapView& view, const CelestialBodyData& body,
                           const Double3& craftHelio, double tanHalfFov, double aspect) {
    const double halfHeight = view.Zoom() * tanHalfFov;
    const double halfWidth = halfHeight * aspect;
    // The negated test also catches NaN.
    if (!(halfHeight > 0) || !std::isfinite(halfWidth)) return false;
    const Double3 camera = view.CameraPosition();
    const auto inside = [&](const Double3& p, double r) {
        return std::fabs(p.x - camera.x) + r <= halfWidth &&
               std::fabs(p.y - camera.y) + r <= halfHeight;
    };
    // The body must fit with its whole disc, the craft only as a point.
    return inside(view.ToFrame(view.HelioPosition(&body)), body.radius / kMapScale) &&
           inside(view.ToFrame(craftHelio), 0);
}

}  // namespace apo::map
