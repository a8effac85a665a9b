/*
 * Small components that work in Start or in a per-frame hook and share no state with one another.
 * The icon loader builds its icon once, then moves it to its node and draws it every frame; the
 * others store a value at the start or copy a position.
 */
#include "ui/small_widgets.h"

#include <algorithm>
#include <cmath>

#include "design/part_data.h"
#include "design/part_icon.h"
#include "platform/engine/node.h"
#include "platform/engine/services.h"
#include "ui/part_drawing.h"

namespace apo::game {

IconLoad::IconLoad() = default;
// Defined here, where PartIcon is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
IconLoad::~IconLoad() = default;

void IconLoad::Start() {
    // Built only here, so a part assigned later draws nothing.
    if (partToLoad) icon_ = std::make_unique<design::PartIcon>(*partToLoad, 50);
}

engine::Vec2 IconLoad::IconOffset() const {
    if (!partToLoad) return {};
    return partToLoad->centerOfRotation * -partToLoad->pickGridScale;
}

float IconLoad::IconScale() const {
    return partToLoad ? partToLoad->pickGridScale : 1.0f;
}

void IconLoad::LateUpdate() {
    auto* list = GetServices().Get<render::DrawList>();
    if (!icon_ || !list || !GetNode()) return;
    const engine::Vec3 at = GetNode()->WorldPosition();
    const engine::Vec2 nodeScale = GetNode()->WorldScale();
    design::ArtPlacement placement;
    placement.space = space;
    placement.sortingLayer = sortingLayer;
    placement.scale = {IconScale() * nodeScale.x, IconScale() * nodeScale.y};
    placement.tint = render::Color::White();
    const engine::Vec2 offset = IconOffset();
    // The position goes into the icon because DrawPartIcon overwrites the placement's own.
    icon_->position = {at.x + offset.x * nodeScale.x, at.y + offset.y * nodeScale.y};
    design::DrawPartIcon(*list, *icon_, *partToLoad, placement);
}

int ButtonController::Alpha255(float alpha) {
    if (!std::isfinite(alpha)) return 0;
    // An alpha of 0.5 gives 127.5, which rounds to the even 128.
    return static_cast<int>(std::clamp(std::nearbyint(alpha * 255.0f), 0.0f, 255.0f));
}

void ButtonController::Start() {
    startColor_ = color;
    startAlpha_ = Alpha255(color.a);
}

float ScrollController::ScrollDelta(float holderHeight, float objectHeight) {
    // The difference is absolute, so a list shorter than its holder also gives a positive
    // distance.
    const float d = std::abs(holderHeight - objectHeight);
    return std::isfinite(d) ? d : 0.0f;
}

void ScrollController::Start() {
    scrollDelta = ScrollDelta(holderHeight, objectHeight);
}

void AdditionalCanvasController::Update() {
    if (additionalPanel && mainMenuUIPanel)
        additionalPanel->SetWorldPosition(mainMenuUIPanel->WorldPosition());
}

}  // namespace apo::game
