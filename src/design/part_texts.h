#pragma once
// A part's name and description in the player's language. The message table holds them under
// keys made from the part's asset name ("partName.TankSmall", "partInfo.TankSmall"), so a
// part's identity never depends on its wording; the catalogue's own displayName and
// description are shown for parts the table does not know (added parts, modded catalogues).

#include <string>
#include <string_view>

#include "design/part_data.h"
#include "texts/message_table.h"

namespace apo::design {

std::string PartNameKey(std::string_view partName);
std::string PartInfoKey(std::string_view partName);

std::string_view PartDisplayName(const PartData& part, const texts::MessageTable& table);
std::string_view PartDescription(const PartData& part, const texts::MessageTable& table);

}  // namespace apo::design
