#pragma once
// Where the Build scene's screen panels stand: the held part's description under the top-right
// buttons, the stage readout low on the left and the first-use hint (beside the picker, or low
// over the build area). Drawing and the message line both ask here, so they agree on them.
// Screen pixels, origin bottom-left, y up; `scale` is the interface scale (shorter side / 720).

#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/vector.h"
#include "ui/instruction_panel.h"

namespace apo::render {
class Renderer;
}

namespace apo::design {

class Build;
class PickPartGrid;
using engine::Vec2;

struct ScreenPanel {
    Vec2 min, size;
};

// The width of a line of text in units of its size, from the font's usual advances (a CJK glyph
// about as wide as the size, Latin letters and digits about half of it): for texts that cannot be
// measured where they are laid out.
float TextEms(std::string_view text);

// The description: the name strip above and the panel of its lines, or none while hidden.
struct DescriptionPanels {
    ScreenPanel name, body;
};
std::optional<DescriptionPanels> DescriptionPanelsOf(const Build& b, float scale);

// The top of the picker's panel above its corner (picker units): over every tab, with a margin.
float PickerPanelTop(const PickPartGrid& g);

// The picker on the screen with its tabs and frame.
ScreenPanel PickerOnScreen(const Build& b);

// The stage readout's panel, as wide as its longest line, on the left just above the bottom row
// of controls (below the build area's floor), never reaching onto the build area in landscape,
// or beside the picker where the picker reaches down to it; none without lines. Its lines are
// kReadoutLine apart in text of kReadoutText (at interface scale 1).
inline constexpr float kReadoutLine = 30, kReadoutText = 24;
std::optional<ScreenPanel> StageReadoutPanel(const Build& b, float scale);

// The hint shown now, laid out; none when none shows or the save or load menu covers the scene.
// The renderer, when given, measures its text.
struct PlacedHint {
    game::Callout callout;
    game::CalloutLayout layout;
};
std::optional<PlacedHint> LayOutHint(const Build& b, float scale, render::Renderer* renderer);

// Every panel above that shows now.
std::vector<ScreenPanel> ShownPanels(const Build& b, float scale, render::Renderer* renderer);

}  // namespace apo::design
