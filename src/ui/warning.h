#pragma once
// The modal two-button dialog through which every destructive or doubtful action is confirmed.
// Each button acts once per showing: a second tap before the dialog closes does nothing.

#include <functional>
#include <string>
#include <string_view>

namespace apo::game {

class Warning {
  public:
    using Action = std::function<void()>;

    struct Size {
        float x = 0, y = 0;
    };

    // Delay between a button press and its action, so the press is seen before the dialog goes.
    static constexpr float actionDelay = 0.1f;

    void ShowWarning(std::string_view warning, Size warningWindowSize, std::string_view confirm,
                     Action onConfirm, std::string_view cancel, Action onCancel, int buttonSize);

    // Bound to the two buttons.
    void Confirm();
    void Cancel();
    // Run the confirm action, then close; close, then run the cancel action (which may open a
    // new dialog).
    void ConfirmAction();
    void CancelAction();
    void CloseWarning();

    // Runs pending button actions once their delay has passed.
    void Update(float frameTime);

    bool Visible() const { return visible_; }
    const std::string& WarningText() const { return warningText_; }
    const std::string& ConfirmText() const { return confirmText_; }
    const std::string& CancelText() const { return cancelText_; }
    Size WindowSize() const { return windowSize_; }
    int ButtonSize() const { return buttonSize_; }
    // Hit boxes of the two buttons relative to their anchors: width buttonSize, height 74, the
    // confirm box to one side (+buttonSize/2) and the cancel box to the other.
    float ConfirmHitOffsetX() const { return static_cast<float>(buttonSize_ / 2); }
    float CancelHitOffsetX() const { return -static_cast<float>(buttonSize_ / 2); }
    static constexpr float hitBoxHeight = 74;

  private:
    enum class Pending { None, Confirm, Cancel };

    bool visible_ = false;
    std::string warningText_, confirmText_, cancelText_;
    Size windowSize_;
    int buttonSize_ = 0;
    Action onConfirm_, onCancel_;
    Pending pending_ = Pending::None;
    float pendingDelay_ = 0;
    int generation_ = 0;  // counts ShowWarning calls
};

}  // namespace apo::game
