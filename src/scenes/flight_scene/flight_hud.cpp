#include "scenes/flight_scene/flight_hud.h"

#include <algorithm>
#include <cmath>

#include "flight/vessel_lifecycle.h"
#include "game/language.h"
#include "game/ref.h"
#include "parts/resource_group.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/render/renderer.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_camera.h"
#include "scenes/flight_scene/flight_input.h"
#include "scenes/flight_scene/flight_saves.h"
#include "scenes/flight_scene/flight_text.h"
#include "scenes/flight_scene/marker_clearance.h"
#include "scenes/flight_scene/vessel_buttons.h"
#include "ui/msg_controller.h"
#include "ui/text_wrap.h"
#include "ui/touch_keyboard.h"
#include "ui/ui_widgets.h"
#include "ui/warning.h"

namespace apo::game::flight {
namespace {

using Box = InputController::BoxCollider;
using render::Color;

constexpr const char* kRcsHolder = "RCS";
// Pixels per icon unit of the gauge column, before the interface scale.
constexpr float kIconUnit = 150;
constexpr int kHudLayer = 10;

void AddRect(render::DrawList& list, Vec2 min, Vec2 size, Color color, int order = 0) {
    render::Mesh m;
    m.space = render::Space::Screen;
    m.vertices = {{min, color, {}},
                  {{min.x + size.x, min.y}, color, {}},
                  {min + size, color, {}},
                  {{min.x, min.y + size.y}, color, {}}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.sorting = {kHudLayer, order};
    list.Add(std::move(m));
}

void AddOutline(render::DrawList& list, Vec2 min, Vec2 size, Color color, float width, int order) {
    list.Add(ScreenRectOutline(min, size, color, width, {kHudLayer, order}));
}

void AddTriangle(render::DrawList& list, Vec2 a, Vec2 b, Vec2 c, Color color, int order) {
    render::Mesh m;
    m.space = render::Space::Screen;
    m.vertices = {{a, color, {}}, {b, color, {}}, {c, color, {}}};
    m.sorting = {kHudLayer, order};
    list.Add(std::move(m));
}

void AddText(render::DrawList& list, const std::string& text, Vec2 at, float size,
             render::Text::Align align, render::Text::VAlign valign, Color color, int order = 5,
             float maxWidth = 0) {
    render::Text t;
    t.maxWidth = maxWidth;
    t.text = text;
    t.position = {at.x, at.y, 0};
    t.size = size;
    t.align = align;
    t.valign = valign;
    t.color = color;
    t.sorting = {kHudLayer, order};
    // A dark copy behind, so the text reads over bright sky.
    render::Text shadow = t;
    shadow.position = {at.x + size * 0.06f, at.y - size * 0.06f, 0};
    shadow.color = Color{0, 0, 0, 0.7f * color.a};
    shadow.sorting.order = order - 1;
    list.Add(shadow);
    list.Add(t);
}

// The screen box of the menu's entries (empty when none shows).
struct MenuBox {
    float left, right, bottom, top;
    bool Empty() const { return right <= left; }
};
MenuBox MenuEntriesBox(const FlightInput& input, Vec2 screen) {
    MenuBox m{screen.x, 0, screen.y, 0};
    for (const auto& group : input.uIColliders)
        for (const Box& b : group.colliders) {
            if (b.holder != kMenuHolder || !b.active) continue;
            Vec2 min, size;
            InputController::ColliderRect(b, screen, input.uiScale, min, size);
            m.left = std::min(m.left, min.x);
            m.right = std::max(m.right, min.x + size.x);
            m.bottom = std::min(m.bottom, min.y);
            m.top = std::max(m.top, min.y + size.y);
        }
    return m;
}

// The "Paused" label goes under the entries when it clears the controls along the bottom edge
// (they reach 400 units high), else beside them.
bool PausedLabelBelow(const MenuBox& m, float scale) {
    return m.bottom - 1.5f * 34 * scale > 400 * scale;
}

bool PausedLabelBelowMenu(const FlightInput& input, Vec2 screen) {
    const MenuBox m = MenuEntriesBox(input, screen);
    return !m.Empty() && PausedLabelBelow(m, input.uiScale);
}

// The gauge column's geometry in pixels: where icon unit 0 is, the size of one bar and of the
// room right of it that holds the bar's percentage, and the labels' text size.
struct FuelColumn {
    Vec2 base, barSize;
    float unit = 0, numberWidth = 0, labelSize = 0, numberSize = 0;
    explicit FuelColumn(float scale) {
        unit = kIconUnit * scale;
        base = {125 * scale, 120 * scale};
        barSize = {unit * 0.74f, unit * 0.2f};
        numberWidth = unit * 0.36f;
        labelSize = 24 * scale;
        numberSize = 19 * scale;
    }
    float Right() const { return base.x + barSize.x + numberWidth; }
    float LabelBottom(float labelY) const { return base.y + (labelY - 0.06f) * unit; }
};

FuelIconLayout MainVesselFuelLayout(const parts::Vessel& main) {
    std::vector<parts::Resource::Type> types;
    for (const auto& g : main.partsManager.resourceGrups) types.push_back(g->resourceType);
    return LayOutFuelIcons(types);
}

}  // namespace

FuelIconLayout LayOutFuelIcons(const std::vector<parts::Resource::Type>& groupTypes) {
    using Type = parts::Resource::Type;
    FuelIconLayout layout;
    std::vector<std::size_t> listed;
    // Up from the corner; read from the top, the fuel tanks come before the boosters.
    for (Type wanted : {Type::SolidFuel, Type::Fuel, Type::Power})
        for (std::size_t i = 0; i < groupTypes.size(); ++i)
            if (groupTypes[i] == wanted) listed.push_back(i);
    float a = 0.08f;
    for (std::size_t j = 0; j < listed.size(); ++j) {
        const Type type = groupTypes[listed[j]];
        // Room for the label of the kind before.
        if (j > 0 && type != groupTypes[listed[j - 1]]) a += 0.24f;
        const float y = float(j) * 0.32f + a;
        switch (type) {
            case Type::Fuel:
                layout.fuelLabelShown = true;
                layout.fuelLabelY = y + 0.28f;
                break;
            case Type::SolidFuel:
                layout.solidFuelLabelShown = true;
                layout.solidFuelLabelY = y + 0.28f;
                break;
            case Type::Power:
                layout.powerLabelShown = true;
                layout.powerLabelY = y + 0.28f;
                break;
        }
        layout.icons.push_back({listed[j], type, y});
    }
    return layout;
}

VesselButtonsLayout LayOutVesselButtons(bool switchWanted, bool recoverPossible,
                                        bool destroyPossible) {
    VesselButtonsLayout layout;
    layout.switchY = switchWanted ? -290.0f : 100.0f;
    float y0 = switchWanted ? -344.0f : -290.0f;
    if (recoverPossible) {
        layout.recoverY = y0;
        y0 -= 54;
    }
    if (destroyPossible) {
        layout.destroyY = y0;
        y0 -= 54;
    }
    layout.warpCounter = {4.5f, y0 + 2};
    return layout;
}

void AddFlightButtons(FlightInput& input, Controller& c) {
    Controller* controller = &c;
    InputController::UIColliders menu{"Menu", {}};
    menu.colliders.push_back(MakeBox(kMenuButton, Caption("hud.menu"), {0.5f, 1}, {0, -55},
                                     {150, 70}, [&input] { input.menu.Toggle(); }));
    menu.colliders.push_back(MakeBox(
        "Relaunch Button", Caption("hud.relaunch"), {0.5f, 1}, {0, -140}, {260, 70},
        [controller] { controller->Relaunch(); }, kMenuHolder));
    menu.colliders.push_back(MakeBox(
        "Build New Button", Caption("hud.buildNew"), {0.5f, 1}, {0, -220}, {260, 70},
        [controller] { controller->BuildNew(); }, kMenuHolder));
    menu.colliders.push_back(MakeBox(
        "Exit Button", Caption("hud.exit"), {0.5f, 1}, {0, -300}, {260, 70},
        [controller] { controller->ExitGameScene(); }, kMenuHolder));
    menu.colliders.push_back(MakeBox(
        "Tutorial Button", Caption("hud.tutorial"), {0.5f, 1}, {0, -380}, {260, 70},
        [controller] { controller->AskOpenTutorial(); }, kMenuHolder));

    InputController::UIColliders controls{"Controls", {}};
    controls.colliders.push_back(MakeBox("Slower Button", "<<", {0, 1}, {65, -55}, {100, 70},
                                         [controller] { controller->DecelerateTime(); }));
    controls.colliders.push_back(MakeBox("Faster Button", ">>", {0, 1}, {175, -55}, {100, 70},
                                         [controller] { controller->AccelerateTime(); }));
    controls.colliders.push_back(MakeBox("Map Button", Caption("hud.map"), {0, 1}, {120, -140},
                                         {210, 70}, [controller] { controller->ToggleMap(); }));
    controls.colliders.push_back(MakeBox(input.leftArrow, "", {1, 0}, {-235, 85}, {120, 120}));
    controls.colliders.push_back(MakeBox(input.rightArrow, "", {1, 0}, {-90, 85}, {120, 120}));
    controls.colliders.push_back(MakeBox(kThrottleSlider, "", {0, 0}, {60, 265}, {80, 300}));
    controls.colliders.push_back(MakeBox("Throttle Toggle", Caption("hud.throttle"), {0, 0},
                                         {60, 62}, {100, 76}, [controller, &input] {
                                             if (controller->ToggleThrottle())
                                                 input.PlayClickSound(0.6f);
                                         }));
    // The stage key for touch screens: engines first, then the next separator.
    controls.colliders.push_back(MakeBox("Stage Button", Caption("hud.stage"), {0, 0}, {205, 62},
                                         {170, 76}, [controller] { controller->ActivateStage(); }));
    controls.colliders.push_back(
        MakeBox(input.up, "", {1, 0}, {-162, 330}, {80, 80}, nullptr, kRcsHolder));
    controls.colliders.push_back(
        MakeBox(input.down, "", {1, 0}, {-162, 230}, {80, 80}, nullptr, kRcsHolder));
    controls.colliders.push_back(
        MakeBox(input.left, "", {1, 0}, {-250, 280}, {80, 80}, nullptr, kRcsHolder));
    controls.colliders.push_back(
        MakeBox(input.right, "", {1, 0}, {-74, 280}, {80, 80}, nullptr, kRcsHolder));
    input.uIColliders = {std::move(menu), std::move(controls)};
    input.SetHolderActive(kMenuHolder, false);
    input.SetHolderActive(kRcsHolder, false);
}

void UpdateFlightButtons(FlightInput& input, const Controller& controller, Vec2 screen) {
    input.screenSize = screen;
    input.uiScale = std::max(0.4f, std::min(screen.x, screen.y) / 720.0f);
    // The message line goes under the top row and the readout, and under the open menu's and
    // the context column's lowest button; in landscape it keeps between the gauges on the left
    // and the turn pad on the right, and within the recovery summary while that is up.
    if (MsgController::main) {
        MsgController& line = *MsgController::main;
        const float s = input.uiScale;
        float lowest = screen.y - 430 * s;
        for (const auto& group : input.uIColliders)
            for (const Box& b : group.colliders) {
                const bool counts = (b.holder == kMenuHolder && input.menu.Open()) ||
                                    b.name == kSwitchToButton || b.name == kRecoverButton ||
                                    b.name == kDestroyButton;
                if (!counts || !b.active) continue;
                Vec2 min, size;
                InputController::ColliderRect(b, screen, s, min, size);
                if (min.y >= screen.y) continue;  // parked out of view
                lowest = std::min(lowest, min.y - 12 * s);
            }
        // Under the open menu the "Paused" label comes first, when it goes below the entries.
        const float half = MsgController::HalfHeight(screen.x);
        if (input.menu.Open() && PausedLabelBelowMenu(input, screen)) lowest -= 1.8f * 34 * s;
        line.lineX = screen.x / 2;
        line.lineY = lowest - half;
        // No room left above the bottom edge: the line waits for the menu to close.
        line.lineHeld = line.lineY - half < 0;
        line.lineWidth = screen.x > screen.y ? screen.x - 640 * s : screen.x - 24;
        if (controller.recoveryPanel.shown)
            line.lineWidth = std::min(line.lineWidth, std::min(660 * s, screen.x - 20) - 24);
    }
    if (input.HolderActive(kRcsHolder) != controller.view.rcsOn)
        input.SetHolderActive(kRcsHolder, controller.view.rcsOn);
}

PixelRect FuelColumnRect(const Controller& c, float uiScale) {
    const parts::Vessel* main = c.State().mainVessel;
    if (!main || c.recoveryPanel.shown) return {};
    const FuelIconLayout layout = MainVesselFuelLayout(*main);
    if (layout.icons.empty()) return {};
    const FuelColumn column(uiScale);
    const float topLabel =
        std::max({layout.fuelLabelY, layout.solidFuelLabelY, layout.powerLabelY});
    // A label's line is a little taller than its text size.
    const float top = column.LabelBottom(topLabel) + column.labelSize * 1.3f;
    return {{column.base.x, column.base.y + layout.icons.front().y * column.unit},
            {column.Right(), top}};
}

std::vector<PixelRect> FlightControlRects(const FlightInput& input, Vec2 screen) {
    std::vector<PixelRect> rects;
    const auto& hidden = input.HiddenHolders();
    for (const auto& group : input.uIColliders)
        for (const Box& b : group.colliders) {
            if (!b.active || !(b.holder.empty() || b.holder == kRcsHolder)) continue;
            if (!b.holder.empty() &&
                std::find(hidden.begin(), hidden.end(), b.holder) != hidden.end())
                continue;
            Vec2 min, size;
            InputController::ColliderRect(b, screen, input.uiScale, min, size);
            if (min.y >= screen.y || min.y + size.y <= 0) continue;  // parked out of view
            rects.push_back({min, min + size});
        }
    return rects;
}

namespace {

void DrawButtons(render::DrawList& list, const FlightInput& input, const Controller& c, Vec2 screen,
                 double now) {
    const auto& hidden = input.HiddenHolders();
    for (const auto& group : input.uIColliders) {
        for (const Box& b : group.colliders) {
            if (!b.active) continue;
            if (!b.holder.empty() &&
                std::find(hidden.begin(), hidden.end(), b.holder) != hidden.end())
                continue;
            // The keyboard's touch area is drawn by the keyboard itself.
            if (b.name == kThrottleSlider || b.name == TouchKeyboard::kKeyboardButton) continue;
            Vec2 min, size;
            InputController::ColliderRect(b, screen, input.uiScale, min, size);
            min = min + b.drawOffset * input.uiScale;
            const bool held = (b.name == input.leftArrow && input.horizontalAxis < 0) ||
                              (b.name == input.rightArrow && input.horizontalAxis > 0) ||
                              (b.name == input.up && input.rcsInput.y > 0) ||
                              (b.name == input.down && input.rcsInput.y < 0) ||
                              (b.name == input.left && input.rcsInput.x < 0) ||
                              (b.name == input.right && input.rcsInput.x > 0);
            const bool glow = b.glowUntil > now;
            const bool lit = b.name == "Throttle Toggle" && c.view.throttleOn;
            Color face{0.08f, 0.1f, 0.16f, 0.6f};
            if (lit) face = Color{0.2f, 0.65f, 0.3f, 0.85f};
            if (held || glow) face = Color{0.95f, 0.75f, 0.3f, 0.85f};
            AddRect(list, min, size, face);
            AddOutline(list, min, size, Color{0.85f, 0.9f, 1, 0.8f}, 2 * input.uiScale, 1);
            const Vec2 c = min + size * 0.5f;
            const float s = std::min(size.x, size.y) * 0.3f;
            const Color ink{0.95f, 0.97f, 1, 1};
            if (b.name == input.leftArrow || b.name == input.left)
                AddTriangle(list, {c.x - s, c.y}, {c.x + s, c.y - s}, {c.x + s, c.y + s}, ink, 2);
            else if (b.name == input.rightArrow || b.name == input.right)
                AddTriangle(list, {c.x + s, c.y}, {c.x - s, c.y + s}, {c.x - s, c.y - s}, ink, 2);
            else if (b.name == input.up)
                AddTriangle(list, {c.x, c.y + s}, {c.x - s, c.y - s}, {c.x + s, c.y - s}, ink, 2);
            else if (b.name == input.down)
                AddTriangle(list, {c.x, c.y - s}, {c.x + s, c.y + s}, {c.x - s, c.y + s}, ink, 2);
            // Nothing saved to load: its entry is dimmed (pressed, it says so).
            const bool dim =
                b.name == kLoadGameButton && SaveMenu::main && !SaveMenu::main->CanLoad();
            if (!b.caption.empty())
                AddText(list, b.caption, c, 30 * input.uiScale, render::Text::Align::Center,
                        render::Text::VAlign::Middle, dim ? ink.WithAlpha(0.6f) : ink, 5,
                        size.x - 12 * input.uiScale);
        }
    }
}

void DrawThrottle(render::DrawList& list, const FlightInput& input, const Controller& c,
                  Vec2 screen) {
    const auto& groups = input.uIColliders;
    for (const auto& group : groups)
        for (const Box& b : group.colliders) {
            if (b.name != kThrottleSlider || !b.active) continue;
            Vec2 min, size;
            InputController::ColliderRect(b, screen, input.uiScale, min, size);
            AddRect(list, min, size, Color{0.08f, 0.1f, 0.16f, 0.6f});
            // A craft without an engine has nothing to throttle: no level is shown for it.
            const float level = c.view.hasEngine ? std::clamp(c.view.throttleRaw, 0.0f, 1.0f) : 0;
            const Color fill = c.view.throttleOn ? Color{0.35f, 0.9f, 0.45f, 0.9f}
                                                 : Color{0.55f, 0.6f, 0.65f, 0.8f};
            const float pad = 6 * input.uiScale;
            AddRect(list, {min.x + pad, min.y + pad},
                    {size.x - 2 * pad, (size.y - 2 * pad) * level}, fill, 1);
            AddOutline(list, min, size, Color{0.85f, 0.9f, 1, 0.8f}, 2 * input.uiScale, 2);
            // The percentage sits centred over the slider; the longer "no engine" starts at
            // its left edge so that it stays on the screen.
            if (c.view.hasEngine)
                AddText(list, parts::ThrottlePercentText(c.view.throttleRaw),
                        {min.x + size.x / 2, min.y + size.y + 8 * input.uiScale},
                        28 * input.uiScale, render::Text::Align::Center,
                        render::Text::VAlign::Bottom, Color{0.95f, 0.97f, 1, 1});
            else
                AddText(list, Caption("hud.noEngine"), {min.x, min.y + size.y + 8 * input.uiScale},
                        28 * input.uiScale, render::Text::Align::Left, render::Text::VAlign::Bottom,
                        Color{0.95f, 0.97f, 1, 1});
        }
}

// "100%" only when full: the level is truncated, as the readout's figures are.
std::string LevelText(double fraction) {
    const double p = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    return std::to_string(int(std::floor(p * 100 + 1e-9))) + "%";
}

void DrawFuel(render::DrawList& list, const FlightInput& input, const Controller& c) {
    const parts::Vessel* main = c.State().mainVessel;
    if (!main) return;
    using Type = parts::Resource::Type;
    const FuelIconLayout layout = MainVesselFuelLayout(*main);
    const FuelColumn column(input.uiScale);
    const Color ink{0.95f, 0.97f, 1, 1};
    for (const auto& icon : layout.icons) {
        const auto& group = *main->partsManager.resourceGrups[icon.group];
        const Vec2 at{column.base.x, column.base.y + icon.y * column.unit};
        const Vec2 barSize = column.barSize;
        AddRect(list, at, barSize, Color{0.08f, 0.1f, 0.16f, 0.6f});
        const float p = float(std::clamp(group.resourcePercent, 0.0, 1.0));
        const Color fill = icon.type == Type::Power       ? Color{0.4f, 0.75f, 1, 0.9f}
                           : icon.type == Type::SolidFuel ? Color{0.95f, 0.45f, 0.3f, 0.9f}
                                                          : Color{1, 0.7f, 0.25f, 0.9f};
        AddRect(list, at, {barSize.x * p, barSize.y}, fill, 1);
        AddOutline(list, at, barSize, Color{0.85f, 0.9f, 1, 0.7f}, 1.5f * input.uiScale, 2);
        // A dark backing under the figure, so that it reads over flames and bright ground.
        const float gap = 3 * input.uiScale;
        AddRect(list, {at.x + barSize.x + gap, at.y}, {column.numberWidth - gap, barSize.y},
                Color{0.05f, 0.07f, 0.12f, 0.75f}, 3);
        AddText(list, LevelText(group.resourcePercent),
                {column.Right() - gap, at.y + barSize.y / 2}, column.numberSize,
                render::Text::Align::Right, render::Text::VAlign::Middle, ink);
    }
    auto label = [&](bool shown, float y, const char* key) {
        if (!shown) return;
        AddText(list, Caption(key), {column.base.x, column.LabelBottom(y)}, column.labelSize,
                render::Text::Align::Left, render::Text::VAlign::Bottom, ink);
    };
    label(layout.fuelLabelShown, layout.fuelLabelY, "hud.fuel");
    label(layout.solidFuelLabelShown, layout.solidFuelLabelY, "hud.solidFuel");
    label(layout.powerLabelShown, layout.powerLabelY, "hud.power");
}

// The arrow keeps off the controls, the open menu's entries, the gauges and the readout.
void DrawVelocityArrow(render::DrawList& list, const FlightInput& input, const Controller& c,
                       Vec2 screen, float scale, const std::vector<PixelRect>& texts) {
    const VelocityMarker& m = c.view.velocityMarker;
    if (!m.shown) return;
    const float s = 22 * scale;
    std::vector<PixelRect> taken = FlightControlRects(input, screen);
    if (const MenuBox menu = MenuEntriesBox(input, screen); !menu.Empty())
        taken.push_back({{menu.left, menu.bottom}, {menu.right, menu.top}});
    if (const PixelRect g = FuelColumnRect(c, scale); g.max.x > g.min.x) taken.push_back(g);
    taken.insert(taken.end(), texts.begin(), texts.end());
    const float fov = c.view.fieldOfView;
    const Vec2 centre = PixelOfCameraPoint({0, 0}, screen, fov);
    const Vec2 corner = PixelOfCameraPoint(VelocityMarkerEdge(screen, fov), screen, fov);
    const Vec2 p = ClearMarkerSpot(PixelOfCameraPoint(m.position, screen, fov), centre,
                                   corner - centre, s + 4 * scale, taken);
    const float r = m.rotationDeg;
    auto at = [&](Vec2 local) { return p + RotateDeg(local, r); };
    AddTriangle(list, at({0, s}), at({-s * 0.7f, -s * 0.6f}), at({s * 0.7f, -s * 0.6f}),
                Color{0.45f, 1, 0.55f, 0.9f}, 3);
}

}  // namespace

namespace {

// While the menu holds the flight: under the menu's last entry where the screen leaves room
// above the controls, else beside the entries (landscape).
void DrawPausedLabel(render::DrawList& list, const FlightInput& input, Vec2 screen) {
    const float scale = input.uiScale;
    const MenuBox m = MenuEntriesBox(input, screen);
    if (m.Empty()) return;
    const float left = m.left, right = m.right, bottom = m.bottom, top = m.top;
    const float size = 34 * scale;
    const Color amber{1, 0.85f, 0.4f, 1};
    if (PausedLabelBelow(m, scale))
        AddText(list, Caption("hud.paused"), {(left + right) / 2, bottom - 0.9f * size}, size,
                render::Text::Align::Center, render::Text::VAlign::Middle, amber);
    else
        AddText(list, Caption("hud.paused"), {right + 24 * scale, (top + bottom) / 2}, size,
                render::Text::Align::Left, render::Text::VAlign::Middle, amber);
}

// The readout's text size: the full size unless its longest forms need less to fit the width.
float ReadoutTextSize(const Controller& c, float fullSize, float width) {
    if (!(width > 0)) return fullSize;
    const TextWidth measure = TextWidthAt(c.GetServices().Get<render::Renderer>(), fullSize);
    const std::string forms = LongestReadoutForms(c.orbitInfo) + c.cheatEnabledText;
    float widest = 0;
    for (std::size_t from = 0; from <= forms.size();) {
        const std::size_t end = std::min(forms.find('\n', from), forms.size());
        widest = std::max(widest, measure(std::string_view(forms).substr(from, end - from)));
        from = end + 1;
    }
    return widest > width ? fullSize * width / widest : fullSize;
}

// Under the readout, or under the last of the context buttons when there are any.
float WarpCounterY(const VesselButtonsLayout& column) {
    if (column.warpCounter.y >= -290) return column.warpCounter.y + 80;
    return column.warpCounter.y + 28 - kVesselColumnDrop;
}

}  // namespace

void DrawFlightHud(render::DrawList& list, const FlightInput& input, const Controller& c,
                   Vec2 screen, double now) {
    const float scale = input.uiScale;
    const Color ink{0.95f, 0.97f, 1, 1};
    const Vec2 topRight{screen.x - 20 * scale, screen.y - 20 * scale};
    // The readout keeps clear of the menu button in the middle of the top edge, and of the
    // wider entries below it while the menu is open (its lines shrink to fit).
    const float menuHalfWidth = input.menu.Open() ? 140 : 85;
    const float readoutWidth = topRight.x - (screen.x / 2 + menuHalfWidth * scale);
    // One size for every line the readout can show, so that it does not jump as the height
    // changes form or the figures grow.
    const float readoutSize = ReadoutTextSize(c, 30 * scale, readoutWidth);
    AddText(list, c.view.readout, topRight, readoutSize, render::Text::Align::Right,
            render::Text::VAlign::Top, ink, 5, readoutWidth);
    const VesselButtonsLayout column =
        LayOutVesselButtons(c.vesselButtons.switchWanted, c.vesselButtons.recoverPossible,
                            c.vesselButtons.destroyPossible);
    const bool warpShown = c.State().timeWarping && !c.view.warpCounter.empty();
    // Where the readout's texts take the screen (its whole width), for the arrow to keep off.
    std::vector<PixelRect> texts;
    {
        const auto lines = std::count(c.view.readout.begin(), c.view.readout.end(), '\n') + 1 +
                           (warpShown && column.warpCounter.y >= -290 ? 1 : 0);
        texts.push_back(
            {{topRight.x - readoutWidth, topRight.y - float(lines) * readoutSize * 1.15f},
             {topRight.x, screen.y}});
        if (warpShown && column.warpCounter.y < -290) {
            const float top = screen.y + WarpCounterY(column) * scale;
            texts.push_back(
                {{topRight.x - readoutWidth, top - readoutSize * 1.15f}, {topRight.x, top}});
        }
    }
    if (warpShown) {
        const Color gold{1, 0.85f, 0.4f, 1};
        if (column.warpCounter.y >= -290) {
            // No context buttons: on the line after the readout's last, however many lines the
            // orbit figures and cheats give it (blank lines take no room of their own).
            const auto lines = std::count(c.view.readout.begin(), c.view.readout.end(), '\n') + 1;
            AddText(list,
                    std::string(std::size_t(lines), '\n') + WarpElapsedText(c.view.warpCounter),
                    topRight, readoutSize, render::Text::Align::Right, render::Text::VAlign::Top,
                    gold, 5, readoutWidth);
        } else {
            AddText(list, WarpElapsedText(c.view.warpCounter),
                    {topRight.x, screen.y + WarpCounterY(column) * scale}, readoutSize,
                    render::Text::Align::Right, render::Text::VAlign::Top, gold, 5, readoutWidth);
        }
    }
    DrawButtons(list, input, c, screen, now);
    DrawThrottle(list, input, c, screen);
    if (!c.recoveryPanel.shown) DrawFuel(list, input, c);
    DrawVelocityArrow(list, input, c, screen, scale, texts);
    // Beside the flight menu's entries; the save menu and the dialog say enough by themselves.
    if (c.paused && !(Ref::warning && Ref::warning->Visible()) &&
        !(SaveMenu::main && SaveMenu::main->Open()))
        DrawPausedLabel(list, input, screen);
    // The faster button's mark says warp may not start; it stays inside the button.
    if (!c.view.warpAllowed)
        AddText(list, "×", {175 * scale + 40 * scale, screen.y - 34 * scale}, 22 * scale,
                render::Text::Align::Center, render::Text::VAlign::Middle, Color{1, 0.4f, 0.35f, 1},
                8);
}

}  // namespace apo::game::flight
