/*
 * Builds a summary of a saved design. CheckDesignText parses the text, turns its records into
 * parts, moves those into a PartGrid and reads the totals, bounds and launch warning from that
 * grid. CheckDesignFile wraps it with file reading and puts the path before the reason, and ToJson
 * writes the finished summary out.
 */
#include "design/design_check.h"

#include <cmath>

#include "design/build_save.h"
#include "design/launch_check.h"
#include "design/near_parts.h"
#include "design/part_grid.h"

namespace apo::design {

namespace {

const char* WarningName(LaunchWarning w) {
    switch (w) {
        case LaunchWarning::NoParts:
            return "no parts";
        case LaunchWarning::NoControl:
            return "no control";
        case LaunchWarning::Detached:
            return "detached parts";
        case LaunchWarning::LowThrust:
            return "low thrust";
        case LaunchWarning::NoParachute:
            return "no parachute";
        default:
            return "none";
    }
}

}  // namespace

json::Json DesignCheck::ToJson() const {
    json::Json j = json::Json::object();
    j["parts"] = parts;
    j["dropped"] = dropped;
    j["mass"] = json::FloatForJson(mass);
    j["thrust"] = json::FloatForJson(thrust);
    // JSON has no infinity or NaN, so a ratio that is not finite is written as 0.
    j["thrustToWeight"] = json::FloatForJson(std::isfinite(thrustToWeight) ? thrustToWeight : 0);
    j["control"] = control;
    j["parachute"] = parachute;
    j["overlaps"] = overlaps;
    j["bounds"] = {{"min", {json::FloatForJson(min.x), json::FloatForJson(min.y)}},
                   {"max", {json::FloatForJson(max.x), json::FloatForJson(max.y)}}};
    j["launchWarning"] = launchWarning;
    return j;
}

std::optional<DesignCheck> CheckDesignText(std::string_view text, const PartCatalogue& catalogue,
                                           std::string* error) {
    auto save = BuildSave::Parse(text, error);
    if (!save) return std::nullopt;
    DesignCheck check;
    PartList parts = BuildSave::PlacedPartSave::FromSave(save->parts, catalogue);
    // Both counts are taken before parts is moved into the grid: 10 records of which 8 become
    // parts give dropped = 2.
    check.parts = int(parts.size());
    check.dropped = int(save->parts.size() - parts.size());
    PartGrid grid;
    grid.LoadBuild(std::move(parts), {});
    check.mass = grid.GetMass();
    check.thrust = grid.GetThrust();
    check.thrustToWeight = check.mass > 0 ? grid.GetTWR() : 0;
    check.control = grid.HasControlAuthority();
    check.parachute = grid.HasParachute();
    const NearParts index(grid.parts);
    std::vector<std::size_t> near;
    // The test j > i counts a pair once and leaves out a part paired with itself; three parts that
    // all overlap give (0, 1), (0, 2) and (1, 2), so 3.
    for (std::size_t i = 0; i < grid.parts.size(); ++i)
        for (index.IndicesNear(i, near); std::size_t j : near)
            if (j > i && PlacedPart::IsOverplaing(*grid.parts[i], *grid.parts[j])) ++check.overlaps;
    PartGrid::GetMinMax(grid.parts, check.min, check.max);
    check.launchWarning = WarningName(CheckLaunch(grid));
    return check;
}

std::optional<DesignCheck> CheckDesignFile(const std::string& path, const PartCatalogue& catalogue,
                                           std::string* error) {
    const auto text = BuildSave::ReadFile(path, error);
    if (!text) return std::nullopt;
    // A local reason lets the path be put in front and works when the caller's error is null. A
    // failed read returns earlier, without this prefix.
    std::string why;
    auto check = CheckDesignText(*text, catalogue, &why);
    if (!check && error) *error = path + ": " + why;
    return check;
}

}  // namespace apo::design
