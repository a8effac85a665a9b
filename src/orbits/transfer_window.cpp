/*
 * Works out how to get from one body to another and where the map's two markers point at a given
 * time. GetTransferType classifies the pair and, for neighbours, stores the phase angle; both
 * marker functions take that Data. PlanetMarkerDegrees turns the phase angle with the target
 * side's orbit, while PositionOrbitMarker picks a parking radius from the first conic and passes
 * it on to compute the burn angle. No state is kept between calls, and an empty optional means
 * there is no marker to draw.
 */
#include "orbits/transfer_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbits/kepler.h"

namespace apo::orbits {

namespace {

using Type = TransferWindow::TransferType;

constexpr double kPi = std::numbers::pi;

// The angle a body has turned through by this time, reduced to within one turn in double.
double TurnAngle(double globalTime, double meanMotion) {
    // fmod keeps the sign of the product, so a clockwise body gets a negative angle: -2.25 turns
    // become -π/2.
    return std::fmod(globalTime * meanMotion, 2 * kPi);
}

// Null for the star and for planets, so callers must test the result before comparing; otherwise
// two nulls would look like a shared grandparent.
const CelestialBodyData* Grandparent(const CelestialBodyData* b) {
    return b->parentBody ? b->parentBody->parentBody : nullptr;
}

}  // namespace

TransferWindow::Data::Data(TransferType type, const CelestialBodyData* departure_,
                           const CelestialBodyData* target_,
                           const CelestialBodyData* firstNeighbour_,
                           const CelestialBodyData* secondNeighbour_)
    : transferType(type),
      departure(departure_),
      target(target_),
      firstNeighbour(firstNeighbour_),
      secondNeighbour(secondNeighbour_) {
    // For the other kinds phaseAngle stays NaN, so it may be used only with ToNeighbour.
    if (type == Type::ToNeighbour && firstNeighbour && secondNeighbour)
        phaseAngle = Kepler::GetPhaseAngle(*firstNeighbour, *secondNeighbour);
}

// Tests run from the closest relation outwards. The star has no parent, so any transfer from or to
// it is Empty, which leaves ToParent for a moon to its planet and ToSatellite for the reverse.
TransferWindow::Data TransferWindow::Data::GetTransferType(const CelestialBodyData* D,
                                                           const CelestialBodyData* T) {
    if (!D || !T || D->parentBody == nullptr || T->parentBody == nullptr || D == T) return Empty();
    if (T->parentBody == D) return Data(Type::ToSatellite, D, T, nullptr, nullptr);
    if (D->parentBody == T) return Data(Type::ToParent, D, T, nullptr, nullptr);
    if (D->parentBody == T->parentBody) return Data(Type::ToNeighbour, D, T, D, T);
    const CelestialBodyData* dGrand = Grandparent(D);
    const CelestialBodyData* tGrand = Grandparent(T);
    // The neighbours are the two bodies that share a parent, not always the end points. From a
    // moon to another planet, the first neighbour is the moon's own planet; the next two cases
    // lift the target, or both ends, in the same way.
    if (dGrand && dGrand == T->parentBody && D->parentBody != T)
        return Data(Type::ToNeighbour, D, T, D->parentBody, T);
    if (tGrand && D->parentBody == tGrand && T->parentBody != D)
        return Data(Type::ToNeighbour, D, T, D, T->parentBody);
    // Moons of one planet share a grandparent too, but the sibling test above has already returned
    // for them.
    if (dGrand && dGrand == tGrand)
        return Data(Type::ToNeighbour, D, T, D->parentBody, T->parentBody);
    return Empty();
}

std::optional<float> TransferWindow::PlanetMarkerDegrees(const Data& data, double globalTime) {
    if (data.transferType != Type::ToNeighbour || !data.secondNeighbour) return std::nullopt;
    // Reduced to one turn in double first: the product grows with the game's age and a float
    // of it would lose the angle.
    return static_cast<float>(std::fmod(
               data.phaseAngle + TurnAngle(globalTime, data.secondNeighbour->orbitData._meanMotion),
               2 * kPi)) *
           57.29578f;
}

std::optional<TransferWindow::EjectionMarker> TransferWindow::PositionOrbitMarker(
    const Orbit::Chain& orbits, const Data& data, double globalTime) {
    if (data.transferType == Type::None || orbits.empty()) return std::nullopt;
    const Orbit& first = orbits.front();
    if (first.orbitType == Orbit::Type::Encounter) return std::nullopt;
    // Aims a little above periapsis without leaving the orbit. With periapsis 100, an apoapsis of
    // 300 gives 135 and an apoapsis of 120 gives 120.
    double R = std::min(1.35 * first.periapsis, first.apoapsis);
    return UpdateLocalTransferWindowMarker(R, first, data, globalTime);
}

std::optional<TransferWindow::EjectionMarker> TransferWindow::UpdateLocalTransferWindowMarker(
    double R, const Orbit& orbit, const Data& data, double globalTime) {
    if (!data.departure || data.departure->parentBody == nullptr) return std::nullopt;
    const CelestialBodyData* B = nullptr;
    switch (data.transferType) {
        case Type::None:
            return std::nullopt;
        case Type::ToNeighbour:
            // A craft at a moon gets no marker for a transfer between planets.
            if (data.departure != data.firstNeighbour) return std::nullopt;
            B = data.firstNeighbour;
            break;
        case Type::ToSatellite: {
            double h = data.target->orbitData.orbitHeightM();
            // No marker when the parking radius is too near the moon's orbit: for h = 100,
            // anything above 75.
            if (0.75 * h < R) return std::nullopt;
            float angle =
                static_cast<float>(Kepler::GetPhaseAngle(R, h)) +
                static_cast<float>(TurnAngle(globalTime, data.target->orbitData._meanMotion));
            // The burn happens around the target's own parent, so the phase angle plus the moon's
            // present angle is enough and no ejection angle is needed.
            return EjectionMarker{angle, R};
        }
        case Type::ToParent:
            B = data.departure;
            break;
    }
    if (!B || !B->parentBody) return std::nullopt;
    // The transfer ellipse of B around its parent, departing at an apsis.
    double r1 = B->orbitData.orbitHeightM();
    // For a return to the planet, the ellipse reaches down to the top of the atmosphere, or to the
    // surface radius when that height is 0.
    double r2 = data.transferType == Type::ToNeighbour
                    ? data.secondNeighbour->orbitData.orbitHeightM()
                    : data.target->radius + data.target->atmosphereData.atmosphereHeightM;
    double a = (r1 + r2) / 2;
    // Equals (larger - smaller) / (larger + smaller): radii 100 and 300 give a = 200 and e = 0.5.
    double e = 1 - std::min(r1, r2) / a;
    double mu = B->parentBody->mass;
    double n = Kepler::GetMeanMotion(Kepler::GetPeriod(e, a, mu), e, mu, a);
    // Going outwards, departure is at periapsis, anomaly 0; going inwards it is at apoapsis,
    // anomaly π.
    double v0 = r2 > r1 ? 0 : kPi;
    double w = Kepler::GetVelocity(a, r1, n, v0, v0, e, 0).magnitude2d();
    // w is a magnitude, but orbitalVelocity is negative for a clockwise orbit, so the sum is the
    // speed to gain or lose relative to B: 33000 with -30000 gives 3000, and 27000 gives -3000.
    double v = w + B->orbitData.orbitalVelocity;
    double delta = Kepler::GetEjectionAngle(v, R, B->mass, B->orbitData.SOI);
    // The ejection offset is mirrored with the craft's direction: +1 for clockwise, -1 for
    // counter-clockwise, and 0 drops the offset.
    double s = -orbit.meanMotion > 0 ? 1.0 : (-orbit.meanMotion < 0 ? -1.0 : 0.0);
    // B's position angle less a quarter turn is its clockwise direction of travel. An inward
    // transfer adds π through v0 and so starts from the opposite direction.
    float angle = static_cast<float>(v0 + delta * s) +
                  static_cast<float>(TurnAngle(globalTime, B->orbitData._meanMotion)) -
                  1.5707963705062866f;
    return EjectionMarker{angle, R};
}

}  // namespace apo::orbits
