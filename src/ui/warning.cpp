/*
 * Keeps the state of one dialog: a button press marks a choice as pending, and Update counts down
 * the delay before running the matching action and closing.
 */
#include "ui/warning.h"

namespace apo::game {

void Warning::ShowWarning(std::string_view warning, Size warningWindowSize,
                          std::string_view confirm, Action onConfirm, std::string_view cancel,
                          Action onCancel, int buttonSize) {
    visible_ = true;
    warningText_ = std::string(warning);
    windowSize_ = warningWindowSize;
    confirmText_ = std::string(confirm);
    cancelText_ = std::string(cancel);
    onConfirm_ = std::move(onConfirm);
    onCancel_ = std::move(onCancel);
    buttonSize_ = buttonSize;
    pending_ = Pending::None;
    ++generation_;
}

void Warning::Confirm() {
    // The first press wins; while it is pending, presses of either button are ignored.
    if (!visible_ || pending_ != Pending::None) return;
    pending_ = Pending::Confirm;
    pendingDelay_ = actionDelay;
}

void Warning::Cancel() {
    if (!visible_ || pending_ != Pending::None) return;
    pending_ = Pending::Cancel;
    pendingDelay_ = actionDelay;
}

void Warning::Update(float frameTime) {
    if (pending_ == Pending::None) return;
    pendingDelay_ -= frameTime;
    if (pendingDelay_ > 0) return;
    Pending what = pending_;
    // Cleared before the action runs, so the next Update does not run it again.
    pending_ = Pending::None;
    if (what == Pending::Confirm)
        ConfirmAction();
    else
        CancelAction();
}

void Warning::ConfirmAction() {
    const int shownBefore = generation_;
    // Copied because the action may call ShowWarning, which replaces onConfirm_ while it is
    // running.
    Action action = onConfirm_;
    if (action) action();
    // A confirm action that opens the next dialog keeps it open.
    if (generation_ == shownBefore) CloseWarning();
}

void Warning::CancelAction() {
    Action action = onCancel_;
    // Closing first keeps a dialog opened by the action from being hidden.
    CloseWarning();
    if (action) action();
}

void Warning::CloseWarning() {
    visible_ = false;
}

}  // namespace apo::game
