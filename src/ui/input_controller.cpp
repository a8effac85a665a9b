/*
 * Turns a frame's touches and wheel movement into button clicks, held axes, build controller calls
 * and camera zoom. ProcessFrame drives it: each finger is ended, started or held, then the pinch
 * is measured, and only then are the stored finger positions renewed. What a finger touched first
 * decides its role until it lifts: a button, or empty space that can drag or pinch. Button lookups
 * skip inactive boxes and hidden holders, and the pointers they return last only until the
 * collider lists are rebuilt.
 */
#include "ui/input_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/language.h"
#include "game/ref.h"
#include "platform/render/camera.h"
#include "ui/interface_sound.h"
#include "ui/msg_controller.h"
#include "ui/touch_keyboard.h"

namespace apo::game {
namespace {

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

float InputController::PinchZoomFactor(float distancePrev, float distanceNow) {
    // Two fingers on one point give no usable ratio: no zoom rather than infinity.
    if (!(distanceNow > 0) || !std::isfinite(distancePrev) || !std::isfinite(distanceNow)) return 1;
    // Spreading the fingers gives a factor below 1, closing them one above: 100 to 200 pixels
    // gives (0.5 - 1) * 1.5 + 1 = 0.25, and 200 to 100 gives 2.5.
    return (distancePrev / distanceNow - 1) * 1.5f + 1;
}

float InputController::WheelZoomFactor(float wheel) {
    if (!std::isfinite(wheel)) return 1;
    // A tenth per click; past five clicks in at once the tenths would reach zero (nothing, or a
    // flip), so from there each further five clicks halve the distance again.
    if (wheel <= kWheelLinearClicks) return wheel / -10 + 1;
    // Both branches meet at 0.5 for five clicks, so the zoom does not jump there; ten clicks give
    // 0.25.
    return 0.5f * std::pow(0.5f, (wheel - kWheelLinearClicks) / kWheelLinearClicks);
}

void InputController::ColliderRect(const BoxCollider& c, Vec2 screen, float scale, Vec2& min,
                                   Vec2& size) {
    // The anchor is a fraction of the screen, while offset and size are interface units that grow
    // with the scale. On a 1000 by 600 screen at scale 2, anchor (0.5, 0), offset (100, 50) and
    // size (80, 40) give centre (700, 100) and a 160 by 80 box starting at (620, 60).
    const Vec2 centre{c.anchor.x * screen.x + c.offset.x * scale,
                      c.anchor.y * screen.y + c.offset.y * scale};
    size = c.size * scale;
    min = centre - size * 0.5f;
}

const InputController::BoxCollider* InputController::PointCastUI(
    Vec2 p, const std::vector<BoxCollider>& colliders, Vec2 screen, float scale,
    const std::vector<std::string>& hidden) {
    // The first box that contains the point wins, so list order decides between overlapping
    // buttons. Edges count as inside.
    for (const BoxCollider& c : colliders) {
        if (!c.active) continue;
        if (!c.holder.empty() && std::find(hidden.begin(), hidden.end(), c.holder) != hidden.end())
            continue;
        Vec2 min, size;
        ColliderRect(c, screen, scale, min, size);
        if (p.x >= min.x && p.x <= min.x + size.x && p.y >= min.y && p.y <= min.y + size.y)
            return &c;
    }
    return nullptr;
}

const InputController::BoxCollider* InputController::PointCastUI(Vec2 p) const {
    for (const UIColliders& group : uIColliders)
        if (const BoxCollider* hit =
                PointCastUI(p, group.colliders, screenSize, uiScale, hiddenHolders_))
            return hit;
    return nullptr;
}

InputController::BoxCollider* InputController::PointCastUI(Vec2 p) {
    // Casting const away is allowed because this overload runs on a non-const controller.
    return const_cast<BoxCollider*>(std::as_const(*this).PointCastUI(p));
}

// Finds a box by name even when it is inactive or its holder is hidden, unlike PointCastUI; with
// duplicate names the first is returned.
InputController::BoxCollider* InputController::FindCollider(std::string_view name) {
    for (UIColliders& group : uIColliders)
        for (BoxCollider& c : group.colliders)
            if (c.name == name) return &c;
    return nullptr;
}

void InputController::SetHolderActive(std::string_view holder, bool active) {
    // A holder is listed at most once, so repeated calls change nothing and one erase is enough to
    // show it again.
    auto it = std::find(hiddenHolders_.begin(), hiddenHolders_.end(), holder);
    if (active && it != hiddenHolders_.end()) hiddenHolders_.erase(it);
    if (!active && it == hiddenHolders_.end()) hiddenHolders_.emplace_back(holder);
}

bool InputController::HolderActive(std::string_view holder) const {
    // Only hidden holders are recorded, so a name that was never set counts as active.
    return std::find(hiddenHolders_.begin(), hiddenHolders_.end(), holder) == hiddenHolders_.end();
}

Vec2 InputController::PixelPosToWorldPos(Vec2 posPixel) const {
    // Without a camera the pixel position passes through unchanged.
    if (!camera) return posPixel;
    return camera->ScreenToWorldPlane(posPixel, 0);
}

void InputController::PlayClickSound(float volume) {
    if (clickSound)
        clickSound(volume);
    else if (InterfaceSound::main)
        InterfaceSound::main->PlayClickSound(volume);
}

void InputController::ApplyZoom(float zoomDelta) {
    if (!std::isfinite(zoomDelta)) return;
    // A factor of 1 moves nothing; 0.25 moves the camera by 0.9 along z and 2.5 by -1.8.
    if (thisScene == SceneType::Build && build) build->MoveCamera({0, 0, (1 - zoomDelta) * 1.2f});
}

void InputController::ApplyDraging(Vec3 /*posDeltaPixel*/) {}

void InputController::ProcessFrame(const std::vector<input::Touch>& touches, double now,
                                   float wheel) {
    now_ = now;
    // The axes are rebuilt from the held buttons each frame, so letting go of a button returns its
    // axis to zero.
    horizontalAxis = 0;
    rcsInput = {0, 0};
    Vec2 dragSum;
    int draggingFingers = 0;

    for (const input::Touch& touch : touches) {
        const int f = touch.fingerId;
        // The finger id indexes touchesInfo, so untracked ids must stop here. A position that is
        // not finite would otherwise be stored and spoil the next frame's delta.
        if (!IsTracked(f) || !Finite(touch.position)) continue;
        if (touch.phase == input::Touch::Phase::Ended ||
            touch.phase == input::Touch::Phase::Canceled)
            EndTouch(f, touch.position, now);
        if (touch.phase == input::Touch::Phase::Began) StartTouch(f, touch.position, now, touches);
        // A finger that ended above is now NotTouching and does nothing here; one that just began
        // is held in the same frame, with a zero delta.
        HoldTouch(f, touch, dragSum, draggingFingers);
    }

    const input::Touch* a = nullptr;
    const input::Touch* b = nullptr;
    if (FindPinchPair(touches, a, b)) {
        // The stored positions are still last frame's, so this must run before the loop below that
        // renews them.
        const float prev = (touchesInfo[zoomFinger1].lastFingerPosPixel -
                            touchesInfo[zoomFinger2].lastFingerPosPixel)
                               .Length();
        const float current = (a->position - b->position).Length();
        ApplyZoom(PinchZoomFactor(prev, current));
    }

    // The drag is averaged over the fingers, so two fingers moving 10 and 20 pixels drag by 15,
    // not 30.
    if (dragSum.x != 0 || dragSum.y != 0)
        ApplyDraging(Vec3(dragSum / static_cast<float>(std::max(draggingFingers, 1)), 0));

    for (const input::Touch& t : touches)
        if (IsTracked(t.fingerId) && Finite(t.position))
            touchesInfo[t.fingerId].lastFingerPosPixel = t.position;

    if (wheel != 0) ApplyZoom(WheelZoomFactor(wheel));
}

void InputController::StartTouch(int f, Vec2 p, double now,
                                 const std::vector<input::Touch>& touches) {
    FingerData& finger = touchesInfo[f];
    finger.touchDownTime = static_cast<float>(now);
    finger.lastFingerPosPixel = p;
    finger.touchDownButton.clear();

    // Under an open dialog a touch belongs to the dialog: it neither builds nor pans.
    if (blocked && blocked()) {
        // OnUI without a button name makes HoldTouch and EndTouch ignore this finger until it
        // lifts, even if the dialog closes first.
        finger.touchState = TouchState::OnUI;
        return;
    }

    if (const BoxCollider* button = PointCastUI(p)) {
        finger.touchState = TouchState::OnUI;
        finger.touchDownButton = button->name;
        if (timeWarping && timeWarping() &&
            (button->name == "Left Arrow Button" || button->name == "Right Arrow Button"))
            MsgController::ShowMsg(Texts().Get("warp.turn"));
        return;
    }

    // The state must be set before OnTouchStart, or it would overwrite a claim the build
    // controller makes during that call.
    finger.touchState = TouchState::OnEmpty;
    const Vec2 world = PixelPosToWorldPos(p);
    if (thisScene == SceneType::Build && build) build->OnTouchStart(f, world);
    // The Build controller may have claimed the touch for one of its own buttons.
    if (finger.touchState != TouchState::OnEmpty) return;

    // Looks for a second finger that is also on empty space and holds nothing in the build scene.
    // The last match in the list wins, and a new finger replaces an existing pair. A finger that
    // begins later in the same list is not OnEmpty yet; it finds this one on its own turn.
    int partner = -1;
    for (const input::Touch& t : touches) {
        const int other = t.fingerId;
        if (other == f || !IsTracked(other)) continue;
        if (t.phase == input::Touch::Phase::Ended || t.phase == input::Touch::Phase::Canceled)
            continue;
        if (touchesInfo[other].touchState != TouchState::OnEmpty) continue;
        if (thisScene == SceneType::Build && build && build->IsHolding(other)) continue;
        partner = other;
    }
    if (partner >= 0) {
        zoomFinger1 = f;
        zoomFinger2 = partner;
    }
}

void InputController::HoldTouch(int f, const input::Touch& touch, Vec2& dragSum,
                                int& draggingFingers) {
    FingerData& finger = touchesInfo[f];
    switch (finger.touchState) {
        case TouchState::OnUI: {
            // With opposite buttons held at once, the finger later in the list sets the axis; the
            // two do not cancel out.
            const std::string& b = finger.touchDownButton;
            if (b.empty()) break;
            if (b == leftArrow)
                horizontalAxis = -1;
            else if (b == rightArrow)
                horizontalAxis = 1;
            else if (b == up)
                rcsInput.y = 1;
            else if (b == down)
                rcsInput.y = -1;
            else if (b == right)
                rcsInput.x = 1;
            else if (b == left)
                rcsInput.x = -1;
            HoldButtonFlight(f, touch);
            break;
        }
        case TouchState::OnEmpty: {
            // Last position minus current, so the delta points against the finger: moving from x
            // 300 to 310 gives -10.
            const Vec2 delta = finger.lastFingerPosPixel - touch.position;
            if (thisScene == SceneType::Build) {
                if (build) build->OnTouchStay(f, PixelPosToWorldPos(touch.position), delta);
            } else if (thisScene == SceneType::Game) {
                dragSum += delta;
                ++draggingFingers;
            }
            break;
        }
        case TouchState::NotTouching:
            break;
    }
}

void InputController::EndTouch(int f, Vec2 p, double now) {
    FingerData& finger = touchesInfo[f];
    // A click is a touch released within kClickTime of going down, however far the finger moved.
    const bool click = finger.touchDownTime > static_cast<float>(now) - kClickTime;
    if (finger.touchState == TouchState::OnEmpty) {
        const Vec2 world = PixelPosToWorldPos(p);
        if (thisScene == SceneType::Build) {
            if (build) build->OnTouchEnd(f, world);
        } else if (thisScene == SceneType::Game && click) {
            // In the game scene a longer touch on empty space was a drag or a pinch, so its
            // release does nothing.
            ClickEmpty(world);
        }
    } else if (finger.touchState == TouchState::OnUI && click && !finger.touchDownButton.empty()) {
        // The release point picks the button, not the name stored at touch down, which only shows
        // that the touch began on one.
        ClickUI(p);
    }
    // Lifting either finger ends the pinch; the one left does not pair again until another finger
    // lands.
    if (f == zoomFinger1 || f == zoomFinger2) zoomFinger1 = zoomFinger2 = -1;
    finger.touchState = TouchState::NotTouching;
    finger.touchDownButton.clear();
}

bool InputController::ClickUI(Vec2 p) {
    BoxCollider* button = PointCastUI(p);
    // A tap on the open keyboard types; it does not reach the picker underneath.
    if (button && button->name == TouchKeyboard::kKeyboardButton) {
        if (TouchKeyboard::main) TouchKeyboard::main->OnKeyboardClick(p);
        return true;
    }
    if (thisScene == SceneType::Build && build) build->OnClickUI(p);
    button = PointCastUI(p);  // the Build controller may have changed the buttons
    if (!button) return false;
    // Set before the action runs, since the action may rebuild the lists and leave this pointer
    // dangling.
    button->glowUntil = now_ + kGlowTime;
    if (button->onClick) {
        // A negative volume marks a button that clicks without a sound.
        if (button->clickVolume >= 0) PlayClickSound(button->clickVolume);
        // Copied: the action may rebuild the collider lists.
        auto action = button->onClick;
        action();
        return true;
    }
    // Buttons without an action of their own are handled by name, and no click sound is played for
    // them here.
    ClickNamedButton(*button, p);
    return true;
}

bool InputController::FindPinchPair(const std::vector<input::Touch>& touches,
                                    const input::Touch*& a, const input::Touch*& b) const {
    a = b = nullptr;
    if (zoomFinger1 < 0 || zoomFinger2 < 0) return false;
    for (const input::Touch& t : touches) {
        if (t.fingerId == zoomFinger1) a = &t;
        if (t.fingerId == zoomFinger2) b = &t;
    }
    // Both fingers must be in this frame's list; on false one of the pointers may still be set, so
    // callers must check the result first.
    return a && b;
}

InputController::BoxCollider MakeBox(std::string name, std::string caption, Vec2 anchor,
                                     Vec2 offset, Vec2 size, std::function<void()> onClick,
                                     std::string holder) {
    // Fields not passed in, such as the click volume and glow time, keep the defaults of
    // BoxCollider.
    InputController::BoxCollider b;
    b.name = std::move(name);
    b.caption = std::move(caption);
    b.anchor = anchor;
    b.offset = offset;
    b.size = size;
    b.onClick = std::move(onClick);
    b.holder = std::move(holder);
    return b;
}

}  // namespace apo::game
