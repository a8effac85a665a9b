#pragma once
// Makes flight parts from the catalogue's part templates: mass, centres, colliders and modules
// with their shared values wired.

#include <memory>
#include <string>

#include "parts/part.h"

namespace apo::parts {

// A new part of that definition, started by nobody yet; nullptr with a reason in *error when
// the definition has no template or its module records cannot make a sound part.
std::unique_ptr<Part> InstantiatePart(const PartData& definition, std::string* error);

// Fills the subscriber lists of the part's shared values by the authoring rules: value fields
// subscribe the methods of the same name, links subscribe their module's recalculation. Then
// refuses value links that feed back into themselves (they would recurse without end).
bool WireSubscribers(Part& part, std::string* error);

}  // namespace apo::parts
