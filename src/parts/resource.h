#pragma once
// Resource kinds: fuels in tonnes, electric power in its own unit.

#include <optional>
#include <string>
#include <string_view>

#include "texts/message_table.h"

namespace apo::parts {

struct Resource {
    enum class Type { Fuel = 0, SolidFuel = 1, Power = 2 };

    static std::string GetResourceName(
        Type type, const texts::MessageTable& table = texts::MessageTable::Default());
    static std::string GetResourceUnit(Type type);
    // One group of every tank of the type on a vessel, connected or not.
    static bool GrupsGlobally(Type type) { return type == Type::Power; }
    static std::optional<Type> Parse(std::string_view name);
};

// Default text of a float for descriptions: up to 7 significant digits, no exponent for
// ordinary values ("4", "0.5", "12.34").
std::string DescriptionNumber(float value);

}  // namespace apo::parts
