#include "ui/feedback_view.h"

#include <algorithm>
#include <cstdint>

#include "game/ref.h"
#include "platform/input/input.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "ui/message_placement.h"
#include "ui/save_menu.h"
#include "ui/text_wrap.h"
#include "ui/ui_widgets.h"

namespace apo::game {
namespace {

// The heads-up display's panel colours: a dark translucent face with a light edge.
const render::Color kMessageFill{0.08f, 0.1f, 0.16f, 0.6f};
const render::Color kMessageBorder{0.85f, 0.9f, 1, 0.8f};
// The dialog's buttons: the gap between them and around their row (interface pixels) and fills.
constexpr float kButtonGap = 12;
constexpr std::uint32_t kConfirmFill = 0x9a3324;
constexpr std::uint32_t kCancelFill = 0x34445e;

}  // namespace

void FeedbackView::Awake() {
    MsgController::main = &messages;
}

void FeedbackView::OnDestroy() {
    if (MsgController::main == &messages) MsgController::main = nullptr;
    if (Ref::warning == &dialog) Ref::warning = nullptr;
}

float FeedbackView::Scale() const {
    const Vec2 screen = ScreenSize(GetServices());
    const auto size = dialog.WindowSize();
    const float widest =
        std::max({size.x, static_cast<float>(dialog.ButtonSize()) * 2 + 4 * kButtonGap, 1.0f});
    return std::min(1.0f, (screen.x - 40) / widest);
}

std::string FeedbackView::Wrap(std::string_view text, float width, float sizePx) const {
    auto* renderer = GetServices().Get<render::Renderer>();
    if (!renderer || !renderer->FontLoaded()) return WrapText(text, 0, nullptr);
    return WrapText(text, width, [renderer, sizePx](std::string_view line) {
        return renderer->MeasureText(line, sizePx).x;
    });
}

FeedbackView::DialogLayout FeedbackView::LayOutDialog() const {
    const float s = Scale();
    DialogLayout layout;
    const float buttonRow = (Warning::hitBoxHeight + 2 * kButtonGap) * s;
    layout.panel = {std::max(dialog.WindowSize().x, dialog.ButtonSize() * 2 + 4 * kButtonGap) * s,
                    dialog.WindowSize().y * s};
    const float sizePx = 44 * s;
    layout.question = Wrap(dialog.WarningText(), layout.panel.x - 24 * s, sizePx);
    if (auto* renderer = GetServices().Get<render::Renderer>();
        renderer && renderer->FontLoaded()) {
        const float textHeight = renderer->MeasureText(layout.question, sizePx).y;
        layout.panel.y = std::max(layout.panel.y, textHeight + 30 * s);
    }
    // The question keeps the room it had; the buttons get a row of their own below it.
    layout.panel.y += buttonRow;
    layout.questionY = buttonRow / 2;
    return layout;
}

engine::Vec2 FeedbackView::DialogCenter() const {
    const Vec2 screen = ScreenSize(GetServices());
    return {screen.x / 2, screen.y * 0.55f};
}

FeedbackView::Rect FeedbackView::ConfirmRect() const {
    const float s = Scale();
    const Vec2 c = DialogCenter();
    const float halfHeight = LayOutDialog().panel.y / 2;
    const Vec2 size{dialog.ButtonSize() * s, Warning::hitBoxHeight * s};
    // Inside the panel along its bottom: confirm to the right of the middle, cancel to the left.
    const float anchorX = c.x + dialog.ConfirmHitOffsetX() * s + kButtonGap / 2 * s;
    return {{anchorX - size.x / 2, c.y - halfHeight + kButtonGap * s}, size};
}

FeedbackView::Rect FeedbackView::CancelRect() const {
    Rect r = ConfirmRect();
    const float s = Scale();
    r.min.x += (dialog.CancelHitOffsetX() - dialog.ConfirmHitOffsetX() - kButtonGap) * s;
    return r;
}

void FeedbackView::Update() {
    dialog.Update(Time().deltaTime);
    auto* input = GetServices().Get<input::Input>();
    if (!input || !dialog.Visible()) return;
    // On a keyboard, Enter confirms and Escape cancels, as the two buttons do.
    if (input->GetKeyDown("return") || input->GetKeyDown("keypad_enter")) dialog.Confirm();
    if (input->GetKeyDown("escape")) dialog.Cancel();
    for (const auto& touch : input->Touches()) {
        if (touch.fingerId < 0 || touch.fingerId >= 5) continue;
        int& pressed = pressed_[touch.fingerId];
        if (touch.phase == input::Touch::Phase::Began) {
            pressed = ConfirmRect().Contains(touch.position)  ? 1
                      : CancelRect().Contains(touch.position) ? 2
                                                              : 0;
        } else if (touch.phase == input::Touch::Phase::Ended) {
            if (pressed == 1 && ConfirmRect().Contains(touch.position)) dialog.Confirm();
            if (pressed == 2 && CancelRect().Contains(touch.position)) dialog.Cancel();
            pressed = 0;
        } else if (touch.phase == input::Touch::Phase::Canceled) {
            pressed = 0;
        }
    }
}

void FeedbackView::LateUpdate() {
    messages.EndOfFrame(Time().deltaTime);
    auto* list = GetServices().Get<render::DrawList>();
    if (!list) return;
    const Vec2 screen = ScreenSize(GetServices());
    // Drawn apart and then moved above every layer a scene draws its interface on, so that
    // nothing of the scene shows over the dialog.
    render::DrawList own;
    Draw(own, screen);
    AddOnLayer(own, *list, kLayer);
}

void FeedbackView::Draw(render::DrawList& out, Vec2 screen) const {
    auto* list = &out;  // the drawing below adds to it
    if (messages.Visible() && !messages.lineHeld) {
        render::Text line;
        line.size = MsgController::TextSize(screen.x);
        line.position = {messages.lineX >= 0 ? messages.lineX : screen.x / 2,
                         messages.lineY >= 0 ? messages.lineY : screen.y * 0.78f, 0};
        line.maxWidth =
            std::min(screen.x - 24, messages.lineWidth >= 0 ? messages.lineWidth : screen.x);
        if (SaveMenu::main && SaveMenu::main->Open()) line.maxWidth = screen.x - 24;
        if (dialog.Visible()) line.maxWidth = screen.x - 24;
        line.text = Wrap(messages.Text(), line.maxWidth, line.size);
        // Half the height of the wrapped line, for placing it beside a menu or the dialog.
        const float half =
            MsgController::HalfHeight(screen.x) *
            static_cast<float>(1 + std::count(line.text.begin(), line.text.end(), '\n'));
        if (const SaveMenu* menu =
                SaveMenu::main && SaveMenu::main->Open() ? SaveMenu::main : nullptr) {
            // An open save or load menu keeps its title and entries readable: the line stands
            // clear of its panel, above or else below it and above the keyboard, drawn over the
            // menu's dimmed backdrop; with no room for it, it waits until the menu closes.
            MessagePlacement place;
            place.screen = screen;
            place.usualY = line.position.y;
            place.lineHeight = 2 * half;
            place.panelMin = menu->PanelMin();
            place.panelSize = menu->PanelSize();
            place.floor = menu->KeyboardTop();
            line.position.x = screen.x / 2;
            if (const auto y = place.LineY())
                line.position.y = *y;
            else
                line.text.clear();
        }
        if (dialog.Visible()) {
            // Just above the dialog, or under its buttons when there is no room above.
            const float s = Scale();
            const float above = DialogCenter().y + LayOutDialog().panel.y / 2 + 12 * s + half;
            line.position.y = above + half <= screen.y
                                  ? above
                                  : DialogCenter().y - LayOutDialog().panel.y / 2 - 12 * s - half;
            line.position.x = screen.x / 2;
        }
        line.align = render::Text::Align::Center;
        line.valign = render::Text::VAlign::Middle;
        line.color = render::Color::White().WithAlpha(messages.Alpha());
        // A translucent backing, as the interface's buttons and gauges have, so that the line
        // reads over the craft and bright ground. It hugs the text's lines (the scenes keep only
        // those clear) with a little room at the ends, and stays on the screen.
        if (!line.text.empty()) {
            Vec2 textSize{line.maxWidth, 2 * half};
            if (auto* renderer = GetServices().Get<render::Renderer>();
                renderer && renderer->FontLoaded())
                textSize = renderer->MeasureText(line.text, line.size);
            const float pad = 0.4f * line.size;
            const float width = std::min(textSize.x, line.maxWidth) + 2 * pad;
            const float left = std::max(0.0f, line.position.x - width / 2);
            const float right = std::min(screen.x, line.position.x + width / 2);
            const float bottom = std::max(0.0f, line.position.y - textSize.y / 2);
            const float top = std::min(screen.y, line.position.y + textSize.y / 2);
            const float a = messages.Alpha();
            if (right > left && top > bottom)
                DrawPanel(*list, {left, bottom}, {right - left, top - bottom},
                          kMessageFill.WithAlpha(kMessageFill.a * a),
                          kMessageBorder.WithAlpha(kMessageBorder.a * a), kOrder + 7,
                          std::max(1.0f, line.size / 22));
        }
        line.sorting.order = kOrder + 10;
        // A dark copy behind, so the line reads over bright ground and sky.
        render::Text shadow = line;
        shadow.position += {line.size * 0.06f, -line.size * 0.06f, 0};
        shadow.color = render::Color::Black().WithAlpha(0.7f * messages.Alpha());
        shadow.sorting.order = kOrder + 9;
        list->Add(shadow);
        list->Add(line);
    }

    if (!dialog.Visible()) return;
    const float s = Scale();
    const Vec2 c = DialogCenter();
    // Dim the rest of the screen: the dialog is modal.
    DrawPanel(*list, {0, 0}, screen, render::Color::Black().WithAlpha(0.45f),
              render::Color::Clear(), kOrder);
    const DialogLayout layout = LayOutDialog();
    const Vec2 size = layout.panel;
    DrawPanel(*list, {c.x - size.x / 2, c.y - size.y / 2}, size,
              render::Color::FromRgb(0x101b2e, 0.97f), render::Color::FromRgb(0x7fb2ff),
              kOrder + 2);
    render::Text question;
    // Questions come with "\r\n" line breaks (the renderer breaks on '\n' alone), and long
    // ones are broken again to stay inside the panel.
    question.text = layout.question;
    question.position = {c.x, c.y + layout.questionY, 0};
    question.size = 44 * s;
    question.maxWidth = size.x - 24 * s;
    question.align = render::Text::Align::Center;
    question.valign = render::Text::VAlign::Middle;
    question.sorting.order = kOrder + 5;
    list->Add(question);
    auto button = [&](Rect r, const std::string& caption, std::uint32_t fill) {
        DrawPanel(*list, r.min, r.size, render::Color::FromRgb(fill), render::Color::White(),
                  kOrder + 6);
        render::Text text;
        text.text = caption;
        text.position = {r.min.x + r.size.x / 2, r.min.y + r.size.y / 2, 0};
        text.size = 40 * s;
        text.maxWidth = r.size.x - 10 * s;
        text.align = render::Text::Align::Center;
        text.valign = render::Text::VAlign::Middle;
        text.sorting.order = kOrder + 8;
        list->Add(text);
    };
    // Confirming is the destructive or doubtful choice: warm and dark, never the go-ahead green;
    // backing out is the calm slate of the panels.
    button(ConfirmRect(), dialog.ConfirmText(), kConfirmFill);
    button(CancelRect(), dialog.CancelText(), kCancelFill);
}

}  // namespace apo::game
