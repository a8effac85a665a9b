#pragma once
// The panel that names and describes the held part while it is over the picker. Sizes are
// interface units (pixels on a 720-wide reference screen).

#include <string>
#include <string_view>

#include "platform/engine/vector.h"

namespace apo::design {

class PartData;

struct DescriptionPanel {
    static constexpr float kWidth = 445;
    static constexpr float kLineHeight = 32;
    static constexpr float kPadding = 55;

    std::string partName;
    std::string partDescription;  // lines broken with "\r\n"
    engine::Vec2 backgroundSize{kWidth, kPadding};
    bool visible = false;

    void Load(const PartData& partData);
    // (445, lines * 32 + 55), lines = the number of "/" in the raw description.
    static engine::Vec2 BackgroundSize(std::string_view descriptionRaw);
};

}  // namespace apo::design
