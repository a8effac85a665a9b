/*
 * Turns the parts on the grid into stage figures and those into text. Update compares a signature
 * of the parts with the stored one and runs the costly StageBudget only on a difference; Lines
 * formats the stored figures without looking at the grid, so it shows the state of the last
 * Update.
 */
#include "scenes/build_scene/stage_readout.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "design/build_save.h"
#include "design/placed_part.h"

namespace apo::design {
namespace {

// What the figures depend on: which parts, where and how turned.
std::string Signature(const PartGrid& grid) {
    // The order of the parts counts too. %g keeps six significant digits, so a smaller move leaves
    // the signature as it was.
    std::string s;
    char buffer[96];
    for (const auto& p : grid.parts) {
        if (!p->partData) continue;
        std::snprintf(buffer, sizeof buffer, "|%g,%g,%d,%d,%d:", double(p->position.x),
                      double(p->position.y), p->orientation.x, p->orientation.y, p->orientation.z);
        s += buffer;
        s += p->partData->name;
    }
    return s;
}

}  // namespace

StageReadout::StageReadout(const parts::PartDatabase& database, const orbits::SolarSystem& system,
                           std::string launchBody)
    : database_(database), system_(system), launchBody_(std::move(launchBody)) {}

void StageReadout::Update(const PartGrid& grid) {
    std::string signature = Signature(grid);
    if (signature == signature_) return;
    // Stored before the figures are worked out, so a design that cannot launch is tried once and
    // not on each call.
    signature_ = std::move(signature);
    stages_.clear();
    if (!grid.HasAnyParts()) return;
    const BuildSave design("Stage Readout", {}, grid.parts, 0);
    stages_ = StageBudget(design, database_, system_, launchBody_);
}

std::vector<std::string> StageReadout::Lines(const texts::MessageTable& table) const {
    std::vector<std::string> lines;
    if (stages_.empty()) return lines;
    double total = 0;
    // The index is tested before it is lowered, so three stages give 2, 1, 0 and the unsigned
    // value does not wrap inside the body.
    for (std::size_t i = stages_.size(); i-- > 0;) {
        const StageFigures& s = stages_[i];
        total += s.deltaV;
        lines.push_back(table.Format("build.stage", {std::to_string(i + 1), SpeedText(s.deltaV),
                                                     RatioText(s.thrustToWeight)}));
    }
    lines.push_back(table.Format("build.stageTotal", {SpeedText(total)}));
    return lines;
}

std::string SpeedText(double metresPerSecond) {
    if (!std::isfinite(metresPerSecond)) return "-";
    return std::to_string(static_cast<long long>(std::lround(metresPerSecond)));
}

std::string RatioText(double ratio) {
    if (!std::isfinite(ratio)) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", ratio);
    return buffer;
}

}  // namespace apo::design
