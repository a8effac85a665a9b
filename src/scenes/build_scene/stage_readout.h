#pragma once
// The Build scene's readout of each stage's delta-v and thrust-to-weight ratio on the launch
// body: worked out again whenever the design on the grid changes (not while parts are held),
// and shown as one line per stage, the last stage first, then the total.

#include <string>
#include <vector>

#include "design/part_grid.h"
#include "scenes/build_scene/stage_budget.h"
#include "texts/message_table.h"

namespace apo::design {

class StageReadout {
  public:
    StageReadout(const parts::PartDatabase& database, const orbits::SolarSystem& system,
                 std::string launchBody);

    // Recomputes when the grid's parts differ from the last computed ones.
    void Update(const PartGrid& grid);
    const std::vector<StageFigures>& Stages() const { return stages_; }
    // The lines to show, in the table's words; none when nothing burns.
    std::vector<std::string> Lines(const texts::MessageTable& table) const;

  private:
    const parts::PartDatabase& database_;
    const orbits::SolarSystem& system_;
    std::string launchBody_;
    std::string signature_;
    std::vector<StageFigures> stages_;
};

// "1234" for m/s, "1.52" for ratios: the readout's number forms.
std::string SpeedText(double metresPerSecond);
std::string RatioText(double ratio);

}  // namespace apo::design
