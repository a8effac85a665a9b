/*
 * Looks up a part's wording in the message table under a key built from its asset name, and falls
 * back to the catalogue's own text.
 */
#include "design/part_texts.h"

namespace apo::design {

std::string PartNameKey(std::string_view partName) {
    return "partName." + std::string(partName);
}

std::string PartInfoKey(std::string_view partName) {
    return "partInfo." + std::string(partName);
}

// The fallback is a view into the part, which must outlive the result.
std::string_view PartDisplayName(const PartData& part, const texts::MessageTable& table) {
    const std::string key = PartNameKey(part.name);
    return table.Has(key) ? table.Get(key) : std::string_view(part.displayName);
}

std::string_view PartDescription(const PartData& part, const texts::MessageTable& table) {
    const std::string key = PartInfoKey(part.name);
    return table.Has(key) ? table.Get(key) : std::string_view(part.description);
}

}  // namespace apo::design
