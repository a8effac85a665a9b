#include "scenes/flight_scene/flight_instructions.h"

#include <algorithm>
#include <limits>

#include "game/language.h"
#include "parts/engine_module.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/engine/services.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_input.h"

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
    if (c.mapView || c.recoveryPanel.shown) return placed;
    const float s = input.uiScale;
    const InstructionOverlays& shown = c.instructions;
    auto add = [&](Instruction which, const char* key, Callout callout) {
        callout.text = Caption(key);
        callout.textSize = kTextSize * s;
        callout.padding = 14 * s;
        PlacedCallout p{which, callout, LayOutCallout(callout, width)};
        placed.push_back(std::move(p));
    };
    // The message line sits at 0.78 of the height: the top panels start below it, the map's
    // on the left under its button, the time warp's on the right, so that neither arrow
    // crosses the other panel.
    const float belowMessages = screen.y * 0.78f - 44 * s;
    if (shown.Showing(Instruction::Map)) {
        Callout m;
        m.anchor = {20 * s, belowMessages};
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
    if (shown.Showing(Instruction::Parts)) {
        Callout p;
        p.anchor = {screen.x - 20 * s, screen.y * 0.5f};
        p.pivot = {1, 0.5f};
        p.width = 250 * s;
        p.hasTarget = LowestEngineSpot(c, p.targetMin);
        p.targetSize = {0, 0};
        add(Instruction::Parts, "instructions.parts", p);
    }
    if (shown.Showing(Instruction::SlideThrottle)) {
        Callout t;
        t.anchor = {116 * s, 445 * s};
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
