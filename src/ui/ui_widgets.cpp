/*
 * Sizes, draws and presses menu buttons in screen pixels, with y growing upwards. Update and
 * LateUpdate both place button rectangles with ScreenSize, so the area that reacts to a touch
 * matches the area drawn. Update turns touches into presses and remembers, per finger, the index
 * of the button where the touch began; LateUpdate reads those indices to highlight held buttons.
 * The free functions append to a draw list that the caller supplies, and sorting layer and order
 * decide what covers what.
 */
#include "ui/ui_widgets.h"

#include "platform/engine/services.h"
#include "platform/render/renderer.h"
#include "ui/interface_sound.h"

namespace apo::game {

Vec2 ScreenSize(engine::Services& services) {
    if (auto* renderer = services.Get<render::Renderer>()) {
        Vec2 size = renderer->OutputSize();
        // A renderer that reports a zero width or height is treated like a missing one, so layouts
        // do not collapse onto a single edge.
        if (size.x > 0 && size.y > 0) return size;
    }
    return {720, 1280};
}

render::Line ScreenRectOutline(Vec2 min, Vec2 size, render::Color color, float width,
                               render::Sorting sorting) {
    render::Line outline;
    outline.space = render::Space::Screen;
    // Corners run bottom-left, bottom-right, top-right, top-left; the loop flag supplies the
    // fourth side, so the first point is not repeated.
    outline.points = {min, {min.x + size.x, min.y}, min + size, {min.x, min.y + size.y}};
    outline.loop = true;
    outline.width = width;
    outline.color = color;
    outline.sorting = sorting;
    return outline;
}

void DrawPanel(render::DrawList& list, Vec2 min, Vec2 size, render::Color fill,
               render::Color border, int order, float borderWidth, int layer) {
    render::Sprite back;
    back.space = render::Space::Screen;
    back.position = {min.x, min.y, 0};
    // A zero pivot makes the position the sprite's bottom-left corner, the same corner the outline
    // starts from.
    back.pivot = {0, 0};
    back.size = size;
    back.color = fill;
    back.sorting = {layer, order};
    list.Add(back);
    if (borderWidth <= 0) return;
    list.Add(ScreenRectOutline(min, size, border, borderWidth, {layer, order + 1}));
}

void AddOnLayer(const render::DrawList& from, render::DrawList& to, int layer) {
    // Items are taken by value, so the source list keeps its own layers. The order within the
    // layer is left as it was, which preserves the stacking among the moved items.
    for (render::Sprite item : from.Sprites()) {
        item.sorting.layer = layer;
        to.Add(std::move(item));
    }
    for (render::Mesh item : from.Meshes()) {
        item.sorting.layer = layer;
        to.Add(std::move(item));
    }
    for (render::Line item : from.Lines()) {
        item.sorting.layer = layer;
        to.Add(std::move(item));
    }
    for (render::Text item : from.Texts()) {
        item.sorting.layer = layer;
        to.Add(std::move(item));
    }
}

void DrawBackdrop(render::DrawList& list, Vec2 screen, render::Color top, render::Color bottom) {
    render::Mesh mesh;
    mesh.space = render::Space::Screen;
    // The bottom edge is at y = 0, so the first two vertices take the bottom colour and the last
    // two the top one.
    mesh.vertices = {{{0, 0}, bottom, {}},
                     {{screen.x, 0}, bottom, {}},
                     {{screen.x, screen.y}, top, {}},
                     {{0, screen.y}, top, {}}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.sorting.layer = -100;
    list.Add(mesh);
}

// Returns the first match when names repeat, or null when there is none. The pointer goes into the
// vector, so adding or removing buttons can invalidate it.
Button* ButtonPanel::Find(const std::string& name) {
    for (auto& b : buttons)
        if (b.name == name) return &b;
    return nullptr;
}

void ButtonPanel::Update() {
    auto* input = GetServices().Get<input::Input>();
    if (!input) return;
    const Vec2 screen = ScreenSize(GetServices());
    // Asked once per call, so the touches of one frame are all judged by the same answer.
    const bool isBlocked = blocked && blocked();
    auto hit = [&](Vec2 point) {
        // Where visible buttons overlap, the one with the lowest index takes the touch.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].visible && buttons[i].rect.Contains(screen, point))
                return static_cast<int>(i);
        return -1;
    };
    for (const auto& touch : input->Touches()) {
        // Finger ids index pressedIndex_, which has five slots; touches outside 0 to 4 are
        // ignored.
        if (touch.fingerId < 0 || touch.fingerId >= 5) continue;
        int& pressed = pressedIndex_[touch.fingerId];
        switch (touch.phase) {
            case input::Touch::Phase::Began:
                pressed = isBlocked ? -1 : hit(touch.position);
                break;
            case input::Touch::Phase::Ended:
                // The check for pressed >= 0 matters: a touch that begins and ends on empty space
                // gives -1 both times and would otherwise count as a match.
                if (pressed >= 0 && !isBlocked && hit(touch.position) == pressed) {
                    const int index = pressed;
                    pressed = -1;
                    // Copied: the action may change the button list.
                    const Button& b = buttons[static_cast<std::size_t>(index)];
                    if (b.clickVolume >= 0 && InterfaceSound::main)
                        InterfaceSound::main->PlayClickSound(b.clickVolume);
                    auto action = b.onPress;
                    if (action) action();
                }
                pressed = -1;
                break;
            case input::Touch::Phase::Canceled:
                pressed = -1;
                break;
            default:
                break;
        }
    }
}

void ButtonPanel::LateUpdate() {
    auto* list = GetServices().Get<render::DrawList>();
    if (!list) return;
    const Vec2 screen = ScreenSize(GetServices());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        if (!b.visible) continue;
        // Compares with the button the touch began on, so it stays highlighted while the finger
        // slides off, until the touch ends or is cancelled.
        const bool held = [&] {
            for (int p : pressedIndex_)
                if (p == static_cast<int>(i)) return true;
            return false;
        }();
        // Dimming scales the fill, border and caption together: the fill goes from 0.92 to 0.46.
        const float alpha = b.dimmed ? 0.5f : 1.0f;
        const Vec2 min = b.rect.Min(screen);
        DrawPanel(*list, min, b.rect.size,
                  (held ? render::Color::FromRgb(0x2f5f9a) : render::Color::FromRgb(0x1b2a44))
                      .WithAlpha(0.92f * alpha),
                  render::Color::FromRgb(0x7fb2ff, alpha), sortingOrder);
        render::Text text;
        text.text = b.caption;
        text.position = {min.x + b.rect.size.x / 2, min.y + b.rect.size.y / 2, 0};
        text.size = b.textSize;
        // Leaves 8 pixels free on either side of the centred caption: a 300 wide button wraps its
        // text at 284.
        text.maxWidth = b.rect.size.x - 16;
        text.align = render::Text::Align::Center;
        text.valign = render::Text::VAlign::Middle;
        text.color = render::Color::White().WithAlpha(alpha);
        // The panel's fill uses sortingOrder and its border one more, so the caption goes two
        // above: 10, 11 and 12 by default.
        text.sorting.order = sortingOrder + 2;
        list->Add(text);
    }
}

}  // namespace apo::game
