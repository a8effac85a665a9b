#include "scenes/flight_scene/vessel_buttons.h"

#include <algorithm>

#include "game/language.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_hud.h"
#include "scenes/flight_scene/flight_input.h"
#include "ui/ui_widgets.h"

namespace apo::game::flight {
namespace {

using Box = InputController::BoxCollider;
using render::Color;

constexpr int kPanelLayer = 10;
// The column's buttons: right edge under the readout.
constexpr float kColumnX = -120;
constexpr Vec2 kColumnButton{200, 48};
// The panel: below the message line, the buttons along its bottom edge.
constexpr Vec2 kPanelSize{660, 700};
constexpr float kPanelCenterY = -40;

std::string WithoutCarriageReturns(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

void AddText(render::DrawList& list, const std::string& text, Vec2 at, float size,
             render::Text::Align align, Color color, int order) {
    render::Text t;
    t.text = text;
    t.position = {at.x, at.y, 0};
    t.size = size;
    t.align = align;
    t.valign = render::Text::VAlign::Top;
    t.color = color;
    t.sorting = {kPanelLayer, order};
    list.Add(t);
}

// The panel's bottom-left corner and size in pixels: centred a little low, but kept under the
// top row of buttons and above the bottom edge (a landscape screen is not tall enough for it).
void RecoveryPanelRect(Vec2 screen, float s, Vec2& min, Vec2& size) {
    size = {std::min(kPanelSize.x * s, screen.x - 20), kPanelSize.y * s};
    const float centerY = screen.y / 2 + kPanelCenterY * s;
    const float top = std::min(centerY + size.y / 2, screen.y - 100 * s);
    const float bottom = std::max(centerY - size.y / 2, std::min(10.0f, top));
    min = {screen.x / 2 - size.x / 2, bottom};
    size.y = top - bottom;
}

}  // namespace

void AddVesselButtons(FlightInput& input, Controller& c) {
    Controller* controller = &c;
    InputController::UIColliders group{"Vessel", {}};
    // The recovery panel's buttons first: while it is up they sit over the flight controls.
    group.colliders.push_back(MakeBox(kCompleteMissionButton, Caption("vessel.completeMission"),
                                      {0.5f, 0.5f}, {110, kPanelCenterY - kPanelSize.y / 2 + 60},
                                      {220, 74}, nullptr, kRecoveryHolder));
    group.colliders.push_back(MakeBox(kCancelRecoveryButton, Caption("vessel.cancel"), {0.5f, 0.5f},
                                      {-110, kPanelCenterY - kPanelSize.y / 2 + 60}, {180, 74},
                                      nullptr, kRecoveryHolder));
    // Switching and destroying act at once; recovering goes through the named routing.
    group.colliders.push_back(MakeBox(kSwitchToButton, Caption("vessel.switchTo"), {1, 1},
                                      {kColumnX, -290}, kColumnButton,
                                      [controller] { controller->SwitchVessel(); }));
    group.colliders.push_back(MakeBox(kRecoverButton, Caption("vessel.recover"), {1, 1},
                                      {kColumnX, -290}, kColumnButton, nullptr));
    group.colliders.push_back(MakeBox(kDestroyButton, Caption("vessel.destroy"), {1, 1},
                                      {kColumnX, -290}, kColumnButton,
                                      [controller] { controller->DestroySelectedVessel(); }));
    group.colliders.push_back(MakeBox(
        kClearDebrisButton, Caption("vessel.clearDebris"), {0.5f, 1}, {0, -460}, {260, 70},
        [&input, controller] {
            // The menu closes under the question.
            input.menu.Close();
            controller->AskEliminateDebris();
        },
        kMenuHolder));
    input.uIColliders.insert(
        input.uIColliders.begin() +
            std::min<std::ptrdiff_t>(1, std::ptrdiff_t(input.uIColliders.size())),
        std::move(group));
    input.SetHolderActive(kRecoveryHolder, false);
    for (const char* name : {kSwitchToButton, kRecoverButton, kDestroyButton})
        if (Box* b = input.FindCollider(name)) b->active = false;
}

void UpdateVesselButtons(FlightInput& input, const Controller& c) {
    const parts::VesselButtons& offer = c.vesselButtons;
    // Hidden buttons leave the column; the panel's open hides the column altogether.
    const bool panel = c.recoveryPanel.shown;
    const VesselButtonsLayout layout =
        LayOutVesselButtons(offer.switchWanted, offer.recoverPossible, offer.destroyPossible);
    auto place = [&](const char* name, bool wanted, float y) {
        Box* b = input.FindCollider(name);
        if (!b) return;
        b->active = wanted && !panel;
        b->offset.y = y - kVesselColumnDrop;
    };
    place(kSwitchToButton, offer.switchWanted, layout.switchY);
    place(kRecoverButton, offer.recoverPossible, layout.recoverY);
    place(kDestroyButton, offer.destroyPossible, layout.destroyY);
    if (Box* complete = input.FindCollider(kCompleteMissionButton))
        complete->caption = c.recoveryPanel.title.empty() ? Caption("vessel.completeMission")
                                                          : c.recoveryPanel.title;
    // The two buttons along the panel's bottom edge, wherever the screen puts that edge.
    if (input.uiScale > 0) {
        Vec2 min, size;
        RecoveryPanelRect(input.screenSize, input.uiScale, min, size);
        const float y = (min.y + 60 * input.uiScale - input.screenSize.y / 2) / input.uiScale;
        for (const char* name : {kCompleteMissionButton, kCancelRecoveryButton})
            if (Box* b = input.FindCollider(name)) b->offset.y = y;
    }
    if (input.HolderActive(kRecoveryHolder) != panel) input.SetHolderActive(kRecoveryHolder, panel);
    for (const std::string* arrow : {&input.leftArrow, &input.rightArrow})
        if (Box* b = input.FindCollider(*arrow)) b->active = !c.controlPadHidden;
    // Nothing behind the summary takes a touch: the throttle and the stage key go with the fuel
    // gauges.
    for (const char* name : {kThrottleSlider, "Throttle Toggle", "Stage Button"})
        if (Box* b = input.FindCollider(name)) b->active = !panel;
}

void DrawRecoveryPanel(render::DrawList& list, const FlightInput& input, const Controller& c,
                       Vec2 screen) {
    const auto& panel = c.recoveryPanel;
    if (!panel.shown) return;
    const float s = input.uiScale;
    Vec2 min, size;
    RecoveryPanelRect(screen, s, min, size);
    const Vec2 center = min + size * 0.5f;
    DrawPanel(list, min, size, Color{0.06f, 0.08f, 0.13f, 0.92f}, Color{0.85f, 0.9f, 1, 0.8f}, -2,
              3 * s);
    const Color ink{0.95f, 0.97f, 1, 1};
    AddText(list, panel.title, {center.x, min.y + size.y - 24 * s}, 40 * s,
            render::Text::Align::Center, Color{1, 0.85f, 0.4f, 1}, 3);
    const float top = min.y + size.y - 90 * s;
    const float textSize = 22 * s;
    if (panel.summary.twoColumns) {
        AddText(list, WithoutCarriageReturns(panel.summary.columns[0]), {min.x + 24 * s, top},
                textSize, render::Text::Align::Left, ink, 3);
        AddText(list, WithoutCarriageReturns(panel.summary.columns[1]), {center.x + 12 * s, top},
                textSize, render::Text::Align::Left, ink, 3);
    } else if (panel.summary.columns[0].find_first_not_of(" \r\n") == std::string::npos) {
        // A flight that reached nothing worth listing still says so, not an empty box.
        AddText(list, Caption("recovery.noMilestones"), {center.x, top}, textSize,
                render::Text::Align::Center, ink, 3);
    } else {
        AddText(list, WithoutCarriageReturns(panel.summary.columns[0]), {min.x + 24 * s, top},
                textSize, render::Text::Align::Left, ink, 3);
    }
}

}  // namespace apo::game::flight
