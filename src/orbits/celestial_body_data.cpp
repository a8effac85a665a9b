/*
 * Places bodies on circular orbits in closed form and works out where each one sits in the tree.
 * Positions and velocities come straight from orbitData and the given time, so times can be asked
 * for in any order. The tree queries search the parent's satellites by pointer, so a copy of a
 * body is not found.
 */
#include "orbits/celestial_body_data.h"

#include <algorithm>
#include <cmath>

namespace apo::orbits {

namespace {

int IndexIn(const std::vector<CelestialBodyData*>& list, const CelestialBodyData* body) {
    auto it = std::find(list.begin(), list.end(), body);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

Double3 CelestialBodyData::GetPosOut(double time) const {
    double angle = orbitData._meanMotion * time;
    return Double3(std::cos(angle), std::sin(angle), 0) * orbitData.orbitHeightM();
}

Double3 CelestialBodyData::GetVelOut(double time) const {
    double angle = orbitData._meanMotion * time;
    // The tangent to the circle; direction comes from the speed's sign, so at time 0 a clockwise
    // body moves toward -y.
    return Double3(-std::sin(angle), std::cos(angle), 0) * orbitData.orbitalVelocity;
}

Double3 CelestialBodyData::GetSolarSystemPosition(double time) const {
    if (type == Type::Star || parentBody == nullptr) return Double3::zero;
    Double3 position = GetPosOut(time);
    // A planet's parent sits at the origin, so only a moon adds its parent's offset.
    if (type == Type::Moon && parentBody->parentBody != nullptr)
        position += parentBody->GetPosOut(time);
    return position;
}

bool CelestialBodyData::ParentHasThisBodyAsSatellite() const {
    return parentBody != nullptr && IndexIn(parentBody->satellites, this) >= 0;
}

std::vector<int> CelestialBodyData::GetAdress() const {
    if (type == Type::Star) return {};
    if (parentBody == nullptr)
        return type == Type::Planet ? std::vector<int>{-1} : std::vector<int>{-1, -1};
    std::vector<int> address;
    int i = IndexIn(parentBody->satellites, this);
    // The second moon of the star's third planet gives [2, 1], that planet just [2].
    if (parentBody->type != Type::Star) {
        const CelestialBodyData* grandparent = parentBody->parentBody;
        address.push_back(grandparent ? IndexIn(grandparent->satellites, parentBody) : -1);
    }
    if (i >= 0) address.push_back(i);
    return address;
}

const char* TypeName(CelestialBodyData::Type type) {
    switch (type) {
        case CelestialBodyData::Type::Star:
            return "Star";
        case CelestialBodyData::Type::Planet:
            return "Planet";
        case CelestialBodyData::Type::Moon:
            return "Moon";
    }
    return "Planet";
}

}  // namespace apo::orbits
