/*
 * Turns one part's raw description into the panel's name, line-broken text and background height;
 * Load measures the raw text, because the line count comes from its separators, not from the split
 * copy.
 */
#include "scenes/build_scene/description_panel.h"

#include "design/part_data.h"
#include "design/part_texts.h"
#include "design/utility.h"
#include "game/language.h"

namespace apo::design {

// Three counted lines give 3 * 32 + 55 = 151 high; the width stays fixed.
engine::Vec2 DescriptionPanel::BackgroundSize(std::string_view descriptionRaw) {
    const int n = Utility::GetLinesCount(descriptionRaw);
    return {kWidth, static_cast<float>(n) * kLineHeight + kPadding};
}

void DescriptionPanel::Load(const PartData& partData) {
    const std::string raw = partData.GetDescriptionRaw(game::Texts());
    partName = std::string(PartDisplayName(partData, game::Texts()));
    partDescription = Utility::SplitLines(raw);
    backgroundSize = BackgroundSize(raw);
}

}  // namespace apo::design
