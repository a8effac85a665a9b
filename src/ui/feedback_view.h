#pragma once
// Draws the scene's message line and confirmation dialog and routes touches to the dialog's two
// buttons. One per scene; it owns the scene's MsgController and Warning and publishes them.

#include <string>
#include <string_view>

#include "platform/engine/behaviour.h"
#include "platform/engine/services.h"
#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"
#include "ui/msg_controller.h"
#include "ui/warning.h"

namespace apo::game {

class FeedbackView : public engine::Behaviour {
  public:
    MsgController messages;
    Warning dialog;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    // Screen rectangles of the dialog's buttons (bottom-left corner, size), for hit tests and
    // scripted input.
    struct Rect {
        engine::Vec2 min, size;
        bool Contains(engine::Vec2 p) const {
            return p.x >= min.x && p.x <= min.x + size.x && p.y >= min.y && p.y <= min.y + size.y;
        }
    };
    Rect ConfirmRect() const;
    Rect CancelRect() const;

    // The sorting layer of the message line and the dialog: above every scene's interface.
    static constexpr int kLayer = 100;

  private:
    // The dialog as drawn: the question broken into lines that fit the panel, and the panel
    // grown to hold them and, along its bottom, the two buttons (pixels).
    struct DialogLayout {
        std::string question;
        engine::Vec2 panel;
        float questionY = 0;  // the question's middle, from the panel's centre
    };
    DialogLayout LayOutDialog() const;
    // The text broken to fit this width at this size; unbroken without a renderer to measure.
    std::string Wrap(std::string_view text, float width, float sizePx) const;
    static constexpr int kOrder = 1000;  // within the layer
    void Draw(render::DrawList& out, engine::Vec2 screen) const;
    float Scale() const;
    engine::Vec2 DialogCenter() const;
    int pressed_[5] = {0, 0, 0, 0, 0};  // 1 confirm, 2 cancel
};

}  // namespace apo::game
