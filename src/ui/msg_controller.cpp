/*
 * Holds one message and its remaining time; a new message replaces the old one, and EndOfFrame
 * counts it down.
 */
#include "ui/msg_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace apo::game {

void MsgController::ShowMsg(std::string_view msgText, float displayTime, bool showMsg) {
    if (!showMsg) return;
    log::Info("message: ", msgText);
    if (main) main->Show(msgText, displayTime);
}

void MsgController::Show(std::string_view msgText, float displayTime) {
    text_ = std::string(msgText);
    remaining_ = std::isfinite(displayTime) ? displayTime : defaultDisplayTime;
    visible_ = remaining_ > 0;
}

void MsgController::EndOfFrame(float frameTime) {
    if (!visible_) return;
    remaining_ -= frameTime;
    // Written as a negation so that a NaN also ends the message.
    if (!(remaining_ > 0)) {
        remaining_ = 0;
        visible_ = false;
    }
}

// Opaque until one second remains, then fading: 0.25 seconds left gives 0.25.
float MsgController::Alpha() const {
    return visible_ ? std::clamp(remaining_, 0.0f, 1.0f) : 0.0f;
}

}  // namespace apo::game
