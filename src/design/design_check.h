#pragma once
// Reads a design the way the build scene does (parse, drop unknown part names, load into a
// grid) and sums it up: part counts, mass, thrust, overlaps and bounds.

#include <optional>
#include <string>
#include <string_view>

#include "design/part_catalogue.h"
#include "platform/json/json.h"

namespace apo::design {

struct DesignCheck {
    int parts = 0;    // loaded onto the grid
    int dropped = 0;  // records whose part name the catalogue does not know
    float mass = 0;
    float thrust = 0;
    float thrustToWeight = 0;
    bool control = false;
    bool parachute = false;
    int overlaps = 0;  // pairs of loaded parts that overlap
    Vec2 min, max;     // bounds on the grid after loading
    std::string launchWarning;

    json::Json ToJson() const;
};

// nullopt with a one-line reason when the text cannot be read as a design.
std::optional<DesignCheck> CheckDesignText(std::string_view text, const PartCatalogue& catalogue,
                                           std::string* error);
// Refuses files larger than a design may be before reading them.
std::optional<DesignCheck> CheckDesignFile(const std::string& path, const PartCatalogue& catalogue,
                                           std::string* error);

}  // namespace apo::design
