#pragma once
// Checks the module records of a template: known types, value fields that name existing
// ValuesModule slots listed earlier, module and node references that resolve, and the numbers
// each type needs. Internal to the build library.

#include <string>

#include "design/part_data.h"

namespace apo::design::detail {

// False with a reason naming modules[i] on the first fault.
bool CheckModules(const PartData& part, std::string* error);

}  // namespace apo::design::detail
