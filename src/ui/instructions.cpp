/*
 * Keeps one flag per overlay and stores the game instructions as seen once the launch overlays are
 * gone. Dismiss is the route that leads to storing: it hides an overlay and then runs the check,
 * while Hide alone changes just the flag.
 */
#include "ui/instructions.h"

#include "game/settings.h"
#include "platform/log/log.h"

namespace apo::game {

const char* InstructionName(Instruction which) {
    switch (which) {
        case Instruction::Parts:
            return "parts";
        case Instruction::ToggleThrottle:
            return "toggle-throttle";
        case Instruction::SlideThrottle:
            return "slide-throttle";
        case Instruction::Map:
            return "map";
        case Instruction::Timewarp:
            return "time-warp";
    }
    return "?";
}

// Showing an overlay that is already up does nothing, so the log gets one line per appearance.
void InstructionOverlays::Show(Instruction which) {
    if (Showing(which)) return;
    shown_[Index(which)] = true;
    log::Info("instructions: shown ", InstructionName(which));
}

bool InstructionOverlays::Hide(Instruction which) {
    if (!Showing(which)) return false;
    shown_[Index(which)] = false;
    log::Info("instructions: put away ", InstructionName(which));
    return true;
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

// An overlay that was not up ends here, so using a control without its overlay stores nothing. Map
// and Timewarp do not count towards the game instructions.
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
    // The old value is read just to log the first time; the setting is saved again on later
    // passes.
    if (!saving::LoadSetting(saving::SettingKey::seenGameInstructions))
        log::Info("instructions: the game instructions are seen");
    saving::SaveSetting(saving::SettingKey::seenGameInstructions, true);
}

}  // namespace apo::game
