#pragma once
// The flight half of the touch router: held turn arrows and RCS buttons, the throttle slider,
// taps on parts, one-finger pan and two-finger pinch, plus the desktop keys. Buttons act
// through their onClick actions; the named ones here need the finger's motion.

#include "scenes/flight_scene/dropdown_menu.h"
#include "ui/input_controller.h"

namespace apo::input {
class Input;
}

namespace apo::game {

class Controller;

namespace flight {

inline constexpr const char* kThrottleSlider = "Throttle Slider";
// A finger moving up this many pixels opens the throttle fully.
inline constexpr float kThrottleSlidePixels = 318;

class FlightInput : public InputController {
  public:
    explicit FlightInput(Controller& controller);

    // The touch pass, the pinch and wheel zoom, and the keys; once per frame.
    void Frame(const input::Input& input, double now);

    void ApplyDraging(Vec3 posDeltaPixel) override;

    DropdownMenu menu;

  protected:
    void HoldButtonFlight(int fingerId, const input::Touch& touch) override;
    void ClickEmpty(Vec2 worldPos) override;
    // Recovery's buttons, by name: a click, then the action after a short delay.
    bool ClickNamedButton(const BoxCollider& button, Vec2 clickPosPixel) override;

  private:
    void Keys(const input::Input& input);
    Controller& controller_;
};

}  // namespace flight
}  // namespace apo::game
