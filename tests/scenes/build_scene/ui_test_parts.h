#pragma once
// Catalogues for the build-scene tests: small square parts whose numbers are easy to check by
// hand, and the stock catalogue the game ships.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "design/part_catalogue.h"
#include "platform/json/json.h"

namespace apo::design::testing {

// A square part of side `side` with its origin at the lower left corner and the pivot at its
// centre, with snap points in the middle of the bottom and top edges.
inline json::Json SquarePart(const std::string& name, float side, const std::string& snapType,
                             bool snapX, bool snapY, const std::string& kind = "tank") {
    json::Json snaps = json::Json::array();
    if (!snapType.empty())
        for (float y : {0.0f, side})
            snaps.push_back({{"type", snapType},
                             {"position", {side / 2, y}},
                             {"snapX", snapX},
                             {"snapY", snapY}});
    json::Json rect = {
        {"type", "rect"}, {"start", {0, 0}}, {"size", {side, side}}, {"fill", "#808080"}};
    json::Json visual = {{"name", name}, {"shapes", json::Json::array({rect})}};
    json::Json area = {{"start", {0, 0}}, {"size", {side, side}}};
    json::Json top = {{"start", {0, side}}, {"size", {side, 0}}};
    json::Json bottom = {{"start", {0, 0}}, {"size", {side, 0}}};
    json::Json part;
    part["name"] = name;
    part["kind"] = kind;
    part["displayName"] = name;
    part["description"] = "a/b/c";
    part["areas"] = json::Json::array({area});
    part["attachmentSurfaces"] = json::Json::array({top, bottom});
    part["centerOfRotation"] = {side / 2, side / 2};
    part["snapPoints"] = snaps;
    part["template"] = {{"mass", 1}, {"visual", visual}};
    return part;
}

inline std::unique_ptr<PartCatalogue> SquareCatalogue() {
    json::Json parts = json::Json::array();
    parts.push_back(SquarePart("Box", 1, "", false, false));
    parts.push_back(SquarePart("Tank", 1, "FuelTank", true, true));
    parts.push_back(SquarePart("Sep", 1, "Separator", true, true));
    parts.push_back(SquarePart("Rail", 1, "FuelTank", true, false));
    parts.push_back(SquarePart("Big", 2, "", false, false));
    std::string error;
    auto catalogue = PartCatalogue::FromJson(json::Json{{"parts", parts}}, "test", &error);
    EXPECT_TRUE(catalogue) << error;
    return catalogue;
}

inline std::unique_ptr<PartCatalogue> StockCatalogue() {
    std::string error;
    auto catalogue = PartCatalogue::LoadContent("", &error);
    EXPECT_TRUE(catalogue) << error;
    return catalogue;
}

}  // namespace apo::design::testing
