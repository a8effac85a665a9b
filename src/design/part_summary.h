#pragma once
// Figures of a part definition for listings and checks: full and dry mass, propellant,
// thrust and consumption, footprint. Tonnes, kN, t/s, grid units.

#include "design/part_data.h"
#include "platform/json/json.h"

namespace apo::design {

struct PartFigures {
    float mass = 0;        // as launched
    float dryMass = 0;     // without fuel and solid fuel (power weighs nothing)
    float propellant = 0;  // fuel and solid fuel carried
    float resource = 0;    // every resource amount carried, power included
    float thrust = 0;
    float consumption = 0;  // at full throttle
    Vec2 min, max;          // footprint of the areas
};

PartFigures FiguresOf(const PartData& part);

// {"name", "kind", "mass", "dryMass", "size": [w, h], and where they apply "thrust",
// "consumption", "fuel"}.
json::Json PartSummaryJson(const PartData& part);

}  // namespace apo::design
