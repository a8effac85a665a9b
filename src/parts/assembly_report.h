#pragma once
// What a design becomes at launch, as JSON: per vessel its part count, mass, centre of mass and
// resource groups. For tools and checks.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace apo::parts {

class Fleet;
class PartDatabase;

// {"vessels": [{"parts": n, "mass": t, "centerOfMass": [x, y],
//   "resourceGroups": [{"type": "Fuel", "amount": a, "capacity": c}, ...]}, ...]}
json::Json DescribeVessels(const Fleet& fleet);

// Parses design text, launches it into a fresh scene and describes the vessels; nullopt with a
// reason when the text is not a sound design.
std::optional<json::Json> AssembleDesign(std::string_view designText,
                                         const PartDatabase& partDatabase, std::string* error);

}  // namespace apo::parts
