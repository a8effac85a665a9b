#include "ui/instructions.h"

#include "game/settings.h"

namespace apo::game {

bool InstructionOverlays::Hide(Instruction which) {
    const bool was = Showing(which);
    shown_[Index(which)] = false;
    return was;
}

bool InstructionOverlays::AnyShowing() const {
    for (bool shown : shown_)
        if (shown) return true;
    return false;
}

void InstructionOverlays::ShowLaunchInstructions(bool seenGameInstructions) {
    Show(Instruction::ToggleThrottle);
    if (!seenGameInstructions) {
        Show(Instruction::Parts);
        Show(Instruction::SlideThrottle);
    }
}

void InstructionOverlays::Dismiss(Instruction which) {
    if (!Hide(which)) return;
    if (which == Instruction::Parts || which == Instruction::ToggleThrottle ||
        which == Instruction::SlideThrottle)
        CheckAllInstructions();
}

void InstructionOverlays::CheckAllInstructions() const {
    if (Showing(Instruction::Parts) || Showing(Instruction::SlideThrottle) ||
        Showing(Instruction::ToggleThrottle))
        return;
    saving::SaveSetting(saving::SettingKey::seenGameInstructions, true);
}

}  // namespace apo::game
