#include "scenes/flight_scene/flight_instructions.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "game/language.h"
#include "parts/engine_module.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/engine/services.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_hud.h"
#include "scenes/flight_scene/flight_input.h"
#include "ui/msg_controller.h"
#include "ui/save_menu.h"
#include "ui/touch_keyboard.h"

namespace apo::game::flight {
namespace {

// Above the heads-up display (layer 10), below dialogs and menus.
constexpr int kInstructionLayer = 12;
constexpr float kTextSize = 26;

bool TargetOf(const FlightInput& input, const char* name, Vec2 screen, Vec2& min, Vec2& size) {
    const InputController::BoxCollider* box = const_cast<FlightInput&>(input).FindCollider(name);
    if (!box) return false;
    InputController::ColliderRect(*box, screen, input.uiScale, min, size);
    return true;
}

// The screen spot of the main vessel's lowest engine, where a tap lights it.
bool LowestEngineSpot(const Controller& c, Vec2& spot) {
    const parts::Vessel* main = c.State().mainVessel;
    if (!main) return false;
    const render::Camera& camera = c.GetCamera();
    float lowest = std::numeric_limits<float>::max();
    bool found = false;
    for (const parts::EngineModule* engine : main->partsManager.engineModules) {
        if (!engine->part) continue;
        const Vec2 w = engine->part->WorldPosition();
        const engine::Vec3 s = camera.WorldToScreen({w.x, w.y, 0});
        if (s.y < lowest) {
            lowest = s.y;
            spot = {s.x, s.y};
            found = true;
        }
    }
    return found;
}

}  // namespace

std::vector<PlacedCallout> LayOutFlightInstructions(const FlightInput& input, const Controller& c,
                                                    Vec2 screen, const TextWidth& width) {
    std::vector<PlacedCallout> placed;
    // Put away while something else holds the screen: the map, the recovery summary, the
    // flight menu, the save menu and the keyboard.
    if (c.mapView || c.recoveryPanel.shown || c.paused) return placed;
    if ((SaveMenu::main && SaveMenu::main->Open()) ||
        (TouchKeyboard::main && TouchKeyboard::main->Shown()))
        return placed;
    const float s = input.uiScale;
    const InstructionOverlays& shown = c.instructions;
    auto add = [&](Instruction which, const char* key, Callout callout) {
        callout.text = Caption(key);
        callout.textSize = kTextSize * s;
        callout.padding = 14 * s;
        PlacedCallout p{which, callout, LayOutCallout(callout, width)};
        placed.push_back(std::move(p));
    };
    // The top panels start a message line's height below 0.78 of the height, the map's on the
    // left under its button, the time warp's on the right, so that neither arrow crosses the
    // other panel; where the message line really is (the HUD places it) is kept clear below.
    const bool landscape = screen.x > screen.y;
    const float messageHalf = MsgController::HalfHeight(screen.x);
    const float messageSize = std::clamp(screen.x / 22, 26.0f, 44.0f);
    const float belowMessages = screen.y * 0.78f - 1.25f * messageSize - 8 * s;
    const MsgController* line = MsgController::main;
    const bool linePlaced = line && line->lineY >= 0;
    const float lineY = linePlaced ? line->lineY : screen.y * 0.78f;
    if (shown.Showing(Instruction::Map)) {
        Callout m;
        // In landscape right of the throttle slider, which reaches this high there.
        m.anchor = {(landscape ? 116 : 20) * s, belowMessages};
        m.pivot = {0, 1};
        m.width = 300 * s;
        m.hasTarget = TargetOf(input, "Map Button", screen, m.targetMin, m.targetSize);
        add(Instruction::Map, "instructions.map", m);
    }
    if (shown.Showing(Instruction::Timewarp)) {
        Callout t;
        t.anchor = {screen.x - 20 * s, belowMessages};
        t.pivot = {1, 1};
        t.width = 300 * s;
        t.hasTarget = TargetOf(input, "Faster Button", screen, t.targetMin, t.targetSize);
        add(Instruction::Timewarp, "instructions.timewarp", t);
    }
    // The engine it points at is a dot in the far view: it waits for the near view.
    if (shown.Showing(Instruction::Parts) && !c.view.farView) {
        Callout p;
        // Portrait: on the right, between the context buttons and the turn arrows. Landscape:
        // in the free middle of the left half (the context buttons sit lower on the right).
        // In landscape it starts above where a two-line message would come up.
        const float aboveMessage = linePlaced ? lineY + 2 * messageHalf + 12 * s : 0.0f;
        p.anchor = landscape ? Vec2{320 * s, std::max(290 * s, aboveMessage)}
                             : Vec2{screen.x - 20 * s, screen.y * 0.5f};
        p.pivot = landscape ? Vec2{0, 0} : Vec2{1, 0.5f};
        p.width = 250 * s;
        p.hasTarget = LowestEngineSpot(c, p.targetMin);
        p.targetSize = {0, 0};
        add(Instruction::Parts, "instructions.parts", p);
    }
    if (shown.Showing(Instruction::SlideThrottle)) {
        Callout t;
        // Right of the slider, above the gauge column and below the map button.
        t.anchor = {116 * s, (landscape ? 340 : 445) * s};
        t.pivot = {0, 0};
        t.width = 190 * s;
        t.hasTarget = TargetOf(input, kThrottleSlider, screen, t.targetMin, t.targetSize);
        add(Instruction::SlideThrottle, "instructions.slideThrottle", t);
    }
    if (shown.Showing(Instruction::ToggleThrottle)) {
        Callout t;
        t.anchor = {305 * s, 150 * s};
        t.pivot = {0, 0};
        t.width = 250 * s;
        t.hasTarget = TargetOf(input, "Throttle Toggle", screen, t.targetMin, t.targetSize);
        // Into its top right corner, over the stage button beside it.
        if (t.hasTarget)
            t.aim = Vec2{t.targetMin.x + t.targetSize.x + 3 * s,
                         t.targetMin.y + t.targetSize.y + 3 * s};
        add(Instruction::ToggleThrottle, "instructions.toggleThrottle", t);
    }
    // A panel that would cover a control shown now (the context buttons come and go) or an
    // earlier panel moves down clear of it.
    std::vector<std::pair<Vec2, Vec2>> controls;
    const auto& hidden = input.HiddenHolders();
    for (const auto& group : input.uIColliders)
        for (const auto& b : group.colliders) {
            if (!b.active || (!b.holder.empty() &&
                              std::find(hidden.begin(), hidden.end(), b.holder) != hidden.end()))
                continue;
            Vec2 min, size;
            InputController::ColliderRect(b, screen, s, min, size);
            if (min.y < screen.y && min.y + size.y > 0) controls.push_back({min, size});
        }
    // The gauge column grows with the craft's tanks, the readout with its figures.
    if (const PixelRect g = FuelColumnRect(c, s); g.max.x > g.min.x)
        controls.push_back({g.min, g.max - g.min});
    {
        const auto lines =
            float(std::count(c.view.readout.begin(), c.view.readout.end(), '\n') + 1);
        const float left = screen.x / 2 + 85 * s;
        const float height = lines * 36 * s;
        controls.push_back(
            {{left, screen.y - 20 * s - height}, {screen.x - 20 * s - left, height}});
    }
    // The message line's band counts as a control: a message may come up at any moment, and a
    // long one takes two lines about the same middle.
    if (linePlaced) {
        const float w = line->lineWidth >= 0 ? line->lineWidth : screen.x;
        const float x = line->lineX >= 0 ? line->lineX : screen.x / 2;
        controls.push_back({{x - w / 2, lineY - 2 * messageHalf}, {w, 4 * messageHalf}});
    }
    auto meet = [](Vec2 aMin, Vec2 aSize, Vec2 bMin, Vec2 bSize) {
        return aMin.x < bMin.x + bSize.x && bMin.x < aMin.x + aSize.x &&
               aMin.y < bMin.y + bSize.y && bMin.y < aMin.y + aSize.y;
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
        bool goUp = false;
        const float startY = placed[i].callout.anchor.y;
        for (int tries = 0; tries < 12; ++tries) {
            CalloutLayout& l = placed[i].layout;
            std::optional<float> below, above, rightOf;
            auto hit = [&](Vec2 min, Vec2 size) {
                if (!meet(l.min, l.size, min, size)) return;
                below = std::min(below.value_or(min.y), min.y);
                above = std::max(above.value_or(min.y + size.y), min.y + size.y);
                rightOf = std::max(rightOf.value_or(min.x + size.x), min.x + size.x);
            };
            for (const auto& [min, size] : controls) hit(min, size);
            for (std::size_t j = 0; j < i; ++j) hit(placed[j].layout.min, placed[j].layout.size);
            if (!below) break;
            const float down = (l.min.y + l.size.y) - (*below - 12 * s);
            // Down, unless that leaves the screen: then up, clear above what it met, and on
            // up from there; when the column has no room left either way (a short landscape
            // screen beside a tall gauge column), the panel steps right of what it met and
            // starts again from its own height.
            goUp = goUp || l.min.y - down < 0;
            const float up = (*above + 12 * s) - l.min.y;
            if (goUp && l.min.y + l.size.y + up > screen.y &&
                *rightOf + 12 * s + l.size.x <= screen.x) {
                placed[i].callout.anchor.x += (*rightOf + 12 * s) - l.min.x;
                placed[i].callout.anchor.y = startY;
                goUp = false;
            } else if (goUp) {
                placed[i].callout.anchor.y += up;
            } else {
                placed[i].callout.anchor.y -= down;
            }
            l = LayOutCallout(placed[i].callout, width);
        }
        // Whatever it met, the panel stays on the screen.
        CalloutLayout& l = placed[i].layout;
        const float over = l.min.y + l.size.y - screen.y, under = -l.min.y;
        if (over > 0 || under > 0) {
            placed[i].callout.anchor.y -= over > 0 ? over : -under;
            l = LayOutCallout(placed[i].callout, width);
        }
    }
    return placed;
}

void DrawFlightInstructions(render::DrawList& list, const FlightInput& input, const Controller& c,
                            Vec2 screen, double now) {
    if (!c.instructions.AnyShowing()) return;
    render::Renderer* renderer = c.GetServices().Get<render::Renderer>();
    const auto placed = LayOutFlightInstructions(input, c, screen,
                                                 TextWidthAt(renderer, kTextSize * input.uiScale));
    int order = 0;
    for (const PlacedCallout& p : placed) {
        DrawCallout(list, p.callout, p.layout, kInstructionLayer, order, now);
        order += 4;
    }
}

}  // namespace apo::game::flight
