#pragma once
// The touch router of a scene: turns the frame's raw touches into presses of interface buttons,
// held buttons (turn arrows, which zoom in the Build scene; RCS translation), one-finger pans,
// two-finger pinch zoom and the wheel, and in the Build scene hands touches on empty space to the
// build controller. Buttons are hit-tested here against rectangles laid out in screen pixels.
//
// Pixels: origin bottom-left, y up. Times: seconds since program start. The flight half (taps on
// parts, the throttle slider, the map) hooks in through the virtual functions below.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scene_type.h"
#include "platform/engine/vector.h"
#include "platform/input/touch.h"
#include "ui/touch.h"

namespace apo::render {
class Camera;
}

namespace apo::game {

using engine::Vec2;
using engine::Vec3;

// The Build controller's side of the router.
class TouchReceiver {
  public:
    virtual ~TouchReceiver() = default;
    virtual void OnTouchStart(int fingerId, Vec2 touchPosWorld) = 0;
    // deltaPixel: the finger's previous screen position minus its current one.
    virtual void OnTouchStay(int fingerId, Vec2 touchPosWorld, Vec2 deltaPixel) = 0;
    virtual void OnTouchEnd(int fingerId, Vec2 touchPosWorld) = 0;
    virtual void OnClickUI(Vec2 clickPosPixel) = 0;
    virtual bool IsHolding(int fingerId) const = 0;
    // A relative camera move: x, y in world units, z a zoom step (positive: closer).
    virtual void MoveCamera(Vec3 delta) = 0;
};

class InputController : public Touch {
  public:
    // A button's hit box: centre at anchor (fraction of the screen) + offset * scale, size * scale
    // wide and high, edges included. Inactive boxes, and boxes whose holder is hidden, are skipped.
    struct BoxCollider {
        std::string name;
        std::string caption;  // what the scene draws on it
        Vec2 anchor{0.5f, 0.5f};
        Vec2 offset;
        Vec2 size{100, 100};
        bool active = true;
        std::string holder;  // a group of controls shown and hidden together
        std::function<void()> onClick;
        double glowUntil = -1;  // the click glow shows until this time
        // A button with an action clicks at this volume when pressed; below 0 it is silent.
        float clickVolume = 0.6f;
        Vec2 drawOffset;  // drawn this far (interface units) from where it is hit
    };
    struct UIColliders {
        std::string grupName;
        std::vector<BoxCollider> colliders;
    };
    // A click is a touch shorter than this.
    static constexpr float kClickTime = 0.2f;
    static constexpr float kGlowTime = 0.2f;

    virtual ~InputController() = default;

    // Scene data.
    std::vector<UIColliders> uIColliders;  // in priority order
    std::string leftArrow = "Left Arrow Button";
    std::string rightArrow = "Right Arrow Button";
    std::string up = "Up Button", down = "Down Button", left = "Left Button",
                right = "Right Button";
    SceneType thisScene = SceneType::MainMenu;

    // Runtime input of this frame.
    float horizontalAxis = 0;
    Vec2 rcsInput;

    // Wiring by the scene.
    TouchReceiver* build = nullptr;
    const render::Camera* camera = nullptr;
    Vec2 screenSize{720, 1280};
    float uiScale = 1;              // pixels per interface unit
    std::function<bool()> blocked;  // true while a modal dialog takes the touches
    // True while the flight is under time warp: the arrow buttons then refuse with a message.
    std::function<bool()> timeWarping;
    // Plays the interface click; when unset, the scene's InterfaceSound plays it.
    std::function<void(float volume)> clickSound;

    // The touch pass and the wheel zoom; once per frame after all per-frame updates.
    void ProcessFrame(const std::vector<input::Touch>& touches, double now, float wheel);

    bool ClickUI(Vec2 clickPosPixel);
    const BoxCollider* PointCastUI(Vec2 clickPosPixel) const;
    BoxCollider* PointCastUI(Vec2 clickPosPixel);
    static const BoxCollider* PointCastUI(Vec2 clickPosPixel,
                                          const std::vector<BoxCollider>& colliders, Vec2 screen,
                                          float scale, const std::vector<std::string>& hidden);
    // Screen rectangle (bottom-left corner, size) of a collider.
    static void ColliderRect(const BoxCollider& c, Vec2 screen, float scale, Vec2& min, Vec2& size);

    void ApplyZoom(float zoomDelta);
    virtual void ApplyDraging(Vec3 posDeltaPixel);
    void PlayClickSound(float volume);
    Vec2 PixelPosToWorldPos(Vec2 posPixel) const;

    // Controls grouped under one holder appear and disappear together.
    void SetHolderActive(std::string_view holder, bool active);
    bool HolderActive(std::string_view holder) const;
    BoxCollider* FindCollider(std::string_view name);
    const std::vector<std::string>& HiddenHolders() const { return hiddenHolders_; }

    // (d_prev / d_now - 1) * 1.5 + 1: spreading the fingers gives a factor below 1 (closer).
    static float PinchZoomFactor(float distancePrev, float distanceNow);
    // One wheel click away from the user is 0.9, one towards it 1.1 (a tenth per click); a
    // turn of more than five clicks in halves the distance per five clicks, so it stays positive.
    static float WheelZoomFactor(float wheel);
    static constexpr float kWheelLinearClicks = 5;

  protected:
    // This frame's touches of the pinch pair, both found or false.
    bool FindPinchPair(const std::vector<input::Touch>& touches, const input::Touch*& a,
                       const input::Touch*& b) const;
    // Flight-scene hooks; the Build scene uses none of them.
    virtual void HoldButtonFlight(int /*fingerId*/, const input::Touch& /*touch*/) {}
    virtual void ClickEmpty(Vec2 /*worldPos*/) {}
    virtual bool ClickNamedButton(const BoxCollider& /*button*/, Vec2 /*clickPosPixel*/) {
        return false;
    }

  private:
    void StartTouch(int f, Vec2 p, double now, const std::vector<input::Touch>& touches);
    void HoldTouch(int f, const input::Touch& touch, Vec2& dragSum, int& draggingFingers);
    void EndTouch(int f, Vec2 p, double now);

    std::vector<std::string> hiddenHolders_;
    double now_ = 0;
};

// An interface button: name, caption, where it sits (anchor on the screen, offset and size in
// interface units), what a press does, and the holder that shows or hides it with others.
InputController::BoxCollider MakeBox(std::string name, std::string caption, Vec2 anchor,
                                     Vec2 offset, Vec2 size,
                                     std::function<void()> onClick = nullptr,
                                     std::string holder = "");

}  // namespace apo::game
