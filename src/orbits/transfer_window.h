#pragma once
// Transfer-window planning for the map: what kind of transfer leads from the craft's body to a
// target, the Hohmann phase angle between neighbours, and the directions of the two markers
// the map draws (where the departure body must be, and where on the parking orbit to burn).
// Angles of bodies are radians unless named ...Degrees; times are global game time (s).

#include <limits>
#include <optional>

#include "orbits/celestial_body_data.h"
#include "orbits/orbit.h"

namespace apo::orbits {

struct TransferWindow {
    enum class TransferType { None = 0, ToSatellite = 1, ToNeighbour = 2, ToParent = 3 };

    struct Data {
        TransferType transferType = TransferType::None;
        const CelestialBodyData* departure = nullptr;
        const CelestialBodyData* target = nullptr;
        const CelestialBodyData* firstNeighbour = nullptr;
        const CelestialBodyData* secondNeighbour = nullptr;
        double phaseAngle = std::numeric_limits<double>::quiet_NaN();

        Data() = default;
        Data(TransferType type, const CelestialBodyData* departure, const CelestialBodyData* target,
             const CelestialBodyData* firstNeighbour, const CelestialBodyData* secondNeighbour);
        static Data Empty() { return Data(); }
        // `departure` is the craft's current body.
        static Data GetTransferType(const CelestialBodyData* departure,
                                    const CelestialBodyData* target);
    };

    // Rotation about z, degrees, of the wedge on the departure side's orbit; only for
    // ToNeighbour.
    static std::optional<float> PlanetMarkerDegrees(const Data& data, double globalTime);

    // Where to burn on the parking orbit: the angle (radians, from +x) at which the map builds
    // the orbit marker, and the parking radius it was computed for.
    struct EjectionMarker {
        float angle = 0;
        double ejectionOrbitHeight = 0;
    };
    static std::optional<EjectionMarker> PositionOrbitMarker(const Orbit::Chain& orbits,
                                                             const Data& data, double globalTime);
    static std::optional<EjectionMarker> UpdateLocalTransferWindowMarker(double ejectionOrbitHeight,
                                                                         const Orbit& orbit,
                                                                         const Data& data,
                                                                         double globalTime);
};

}  // namespace apo::orbits
