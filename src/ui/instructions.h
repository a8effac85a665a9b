#pragma once
// The first-use instruction overlays of the flight: which of them are up, and when the game
// instructions count as seen. Each overlay explains one control and is put away by using it;
// the three shown at launch (parts, toggle-throttle, slide-throttle) are remembered as seen
// once none of them is up any more, so a new player meets them until they have used all three.

#include <array>

namespace apo::game {

enum class Instruction { Parts, ToggleThrottle, SlideThrottle, Map, Timewarp };
inline constexpr int kInstructionCount = 5;
// "parts", "toggle-throttle", ... (for the log).
const char* InstructionName(Instruction which);

class InstructionOverlays {
  public:
    bool Showing(Instruction which) const { return shown_[Index(which)]; }
    void Show(Instruction which);
    // True when it was up (the caller then checks whether all are seen).
    bool Hide(Instruction which);
    bool AnyShowing() const;

    // After every launch: the toggle-throttle overlay, and until the game instructions are seen
    // the parts and slide-throttle overlays too.
    void ShowLaunchInstructions(bool seenGameInstructions);
    // Hides one overlay because the player did what it explains; stores the game instructions
    // as seen when that closed the last of the three launch overlays.
    void Dismiss(Instruction which);
    // Stores seenGameInstructions when none of the parts, slide-throttle and toggle-throttle
    // overlays is up.
    void CheckAllInstructions() const;

  private:
    static int Index(Instruction which) { return static_cast<int>(which); }
    std::array<bool, kInstructionCount> shown_{};
};

}  // namespace apo::game
