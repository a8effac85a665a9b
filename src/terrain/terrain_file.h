#pragma once
// Terrain descriptions as authored data: content/terrain/<bodyName>.json.
//
// A profile is stored as "heightDataArray": [values 0 .. 1] or described by
// "generate": {"shape": "hills"|"ridges"|"craters"|"mesas", "length", "cells", "octaves",
// "persistence", "variant", "flats": [{"at", "halfWidth", "level"}]} and made when the file
// is loaded. Members that can be derived are
// optional: a level's angularSize (its chunk length as an arc), unitToAngle (from the radius and
// maxTerrainHeight) and maxTerrainHeight (the rough maximum of the layers).

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "terrain/terrain_data.h"

namespace apo::terrain {

struct TerrainLoad {
    std::optional<TerrainData> data;  // absent when the description is unusable
    std::string error;                // why it is unusable
    std::vector<std::string> notes;   // values that were mended, each a readable line
};

// radius (m) of the body the description is for.
TerrainLoad TerrainFromJson(const json::Json& document, double radius);
TerrainLoad LoadTerrainFile(const std::string& path, double radius);

// Reasons a description cannot be cut into chunks that cover the surface exactly (empty when
// it can).
std::vector<std::string> ValidateTerrain(const TerrainData& data);

// A smooth sphere with sensible detail levels for a body of this radius: what a body gets when
// its own description is missing or broken, so play goes on.
TerrainData FlatTerrain(double radius);

// A path below a content directory that stays inside it: relative, no "..", no backslash.
bool IsSafeContentPath(const std::string& relative);

}  // namespace apo::terrain
