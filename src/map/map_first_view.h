#pragma once
// The map's first view of a flight: the body the craft is at, whole, and the craft's conic
// around it (the whole ellipse of an orbit, the arc of a suborbital hop or of an escape up to
// the edge of the sphere of influence), with a margin so that the buttons over the map do not
// hide its ends. Everything in map units relative to the body's centre.

#include "map/map_view.h"

namespace apo::map {

struct MapFirstView {
    Double3 lookAt;   // x, y: where the camera looks (z 0)
    double zoom = 1;  // camera distance, within [kMinZoom, kMaxZoom]
};

// tanHalfFov: tangent of half the camera's vertical field of view; aspect: width / height.
// orbit may be null or not evaluable (only the body and the craft are framed); craftPosition is
// the craft relative to the body (metres). Non-finite samples are left out.
MapFirstView FrameBodyAndOrbit(const CelestialBodyData& body, const orbits::Orbit* orbit,
                               const Double3& craftPosition, double tanHalfFov, double aspect);

// Whether the view as it stands shows the body's whole disc and the craft (craftHelio: the
// craft relative to the star, map units), so that a view kept from a save is worth opening on.
bool ViewShowsBodyAndCraft(const MapView& view, const CelestialBodyData& body,
                           const Double3& craftHelio, double tanHalfFov, double aspect);

}  // namespace apo::map
