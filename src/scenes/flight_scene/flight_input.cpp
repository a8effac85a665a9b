#include "scenes/flight_scene/flight_input.h"

#include <cmath>

#include "game/language.h"
#include "game/ref.h"
#include "platform/input/input.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/vessel_buttons.h"
#include "ui/save_menu.h"
#include "ui/touch_keyboard.h"
#include "ui/warning.h"

namespace apo::game::flight {
namespace {

float Distance(Vec2 a, Vec2 b) {
    const Vec2 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Throttle lever steps per frame held on the keyboard.
constexpr float kKeyThrottleRate = 0.01f;

}  // namespace

FlightInput::FlightInput(Controller& controller) : controller_(controller) {
    thisScene = SceneType::Game;
}

void FlightInput::Frame(const input::Input& input, double now) {
    const auto& touches = input.Touches();
    // The pinch of the pair formed in an earlier frame, read before the pass moves the
    // fingers' last positions on.
    const input::Touch* a = nullptr;
    const input::Touch* b = nullptr;
    if (FindPinchPair(touches, a, b)) {
        const float before = Distance(touchesInfo[zoomFinger1].lastFingerPosPixel,
                                      touchesInfo[zoomFinger2].lastFingerPosPixel);
        const float now2 = Distance(a->position, b->position);
        if (before > 0 && now2 > 0) controller_.ApplyZoom(PinchZoomFactor(before, now2));
    }
    ProcessFrame(touches, now, 0);
    if (input.WheelDelta() != 0) controller_.ApplyZoom(WheelZoomFactor(input.WheelDelta()));
    Keys(input);
    controller_.horizontalAxis = horizontalAxis;
    controller_.rcsInput = rcsInput;
}

void FlightInput::Keys(const input::Input& input) {
    // Keys typed into the on-screen keyboard's field do not fly the rocket.
    if (TouchKeyboard::main && TouchKeyboard::main->Shown()) return;
    if (SaveMenu::main && SaveMenu::main->Open()) return;  // nor while a save menu is open
    // The dialog answers Enter and Escape itself: Escape cancels it and must not also leave.
    if (Ref::warning && Ref::warning->Visible()) return;
    if (input.GetKey("left") || input.GetKey("a")) horizontalAxis = -1;
    if (input.GetKey("right") || input.GetKey("d")) horizontalAxis = 1;
    if (controller_.State().timeWarping && (input.GetKeyDown("left") || input.GetKeyDown("right") ||
                                            input.GetKeyDown("a") || input.GetKeyDown("d")))
        controller_.ShowMsg(Caption("warp.turn"));
    if (input.GetKey("left_shift") || input.GetKey("w")) controller_.MoveThrottle(kKeyThrottleRate);
    if (input.GetKey("left_ctrl") || input.GetKey("s")) controller_.MoveThrottle(-kKeyThrottleRate);
    if (input.GetKeyDown("z")) controller_.SetThrottleLevel(1);
    if (input.GetKeyDown("x")) controller_.SetThrottleLevel(0);
    if (input.GetKeyDown("t")) controller_.ToggleThrottle();
    if (input.GetKeyDown("space")) controller_.ActivateStage();
    if (input.GetKeyDown(".") || input.GetKeyDown("]")) controller_.AccelerateTime();
    if (input.GetKeyDown(",") || input.GetKeyDown("[")) controller_.DecelerateTime();
    if (input.GetKeyDown("escape")) controller_.ExitGameScene();
    if (input.GetKeyDown("m")) controller_.ToggleMap();
}

void FlightInput::HoldButtonFlight(int fingerId, const input::Touch& touch) {
    if (!IsTracked(fingerId) || touchesInfo[fingerId].touchDownButton != kThrottleSlider) return;
    const float dy = touchesInfo[fingerId].lastFingerPosPixel.y - touch.position.y;
    if (dy == 0 || !controller_.HasMainVessel()) return;
    // Pixels are scaled to the interface so the slider feels the same on every screen.
    controller_.MoveThrottle(dy / (-kThrottleSlidePixels * uiScale));
}

void FlightInput::ClickEmpty(Vec2 worldPos) {
    controller_.ClickEmpty(worldPos);
}

bool FlightInput::ClickNamedButton(const BoxCollider& button, Vec2 /*clickPosPixel*/) {
    Controller* c = &controller_;
    if (button.name == kRecoverButton) {
        PlayClickSound(0.6f);
        c->Invoke(0.1, [c] { c->StartRecovery(); });
    } else if (button.name == kCancelRecoveryButton) {
        PlayClickSound(0.6f);
        c->Invoke(0.1, [c] { c->CancelRecovery(); });
    } else if (button.name == kCompleteMissionButton) {
        PlayClickSound(0.6f);
        c->Invoke(c->mapView ? 0.1 : 0.35, [c] { c->CompleteRecovery(); });
    } else {
        return false;
    }
    return true;
}

void FlightInput::ApplyDraging(Vec3 delta) {
    controller_.ApplyDraging({delta.x, delta.y}, screenSize);
}

}  // namespace apo::game::flight
