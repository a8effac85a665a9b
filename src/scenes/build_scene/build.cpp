/*
 * Runs the rocket editor: touches lift parts from the picker or the grid, drag them with snapping
 * and drop them, while buttons turn, undo, load and launch. A finger passes through OnTouchStart,
 * OnTouchStay and OnTouchEnd, which share the per-finger slots holdingParts, fromGrid_, spent_ and
 * touchStart_. Held parts use world positions, placed parts positions relative to
 * buildGrid.gridPosition. The picker hangs in front of the camera, so a camera move has to be
 * followed by AnchorPicker. Delayed calls and dialog buttons reach the editor through the static
 * main, which is null once that editor is destroyed.
 */
#include "scenes/build_scene/build.h"

#include <algorithm>
#include <cmath>

#include "design/launch_check.h"
#include "design/part_catalogue.h"
#include "design/part_data.h"
#include "design/utility.h"
#include "game/language.h"
#include "game/ref.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "scenes/build_scene/loose_parts.h"
#include "ui/msg_controller.h"
#include "ui/warning.h"

namespace apo::design {
namespace {

Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}

// The remainder keeps the dividend's sign: -90 % 180 is -90 and -180 % 180 is 0.
bool QuarterTurnsEven(int rotation) {
    return rotation % 180 == 0;
}

}  // namespace

// An event with a reaction is not hidden here; the reaction has to do that itself.
void Build::CustomEvent::Invoke() {
    if (reaction)
        reaction();
    else
        visible = false;
}

Build::Build(const PartCatalogue& partDatabase_, Settings settings_)
    : buildGrid(settings_.buildGridSize),
      partDatabase(partDatabase_),
      roundStrength(settings_.roundStrength),
      settings(settings_) {
    // A first layout for an empty room gives the picker its columns and rows until FitScreen
    // learns the real screen.
    layout_ = LayOutBuild(settings, {}, camera);
    pickGrid.width = layout_.pickerColumns;
    pickGrid.height = layout_.pickerRows;
    camera.position = settings.camPosExtended;
    camera.viewport = screenSize;
    exitButton = game::Caption("build.exit");
    dragAndDropInstruction.text = game::Caption("build.hintDragAndDrop");
    // The reactions capture this, so the Build must stay at its address for as long as they can
    // run.
    dragAndDropInstruction.reaction = [this] {
        dragAndDropInstruction.visible = false;
        buildInstruction.visible = true;
    };
    buildInstruction.text = game::Caption("build.hintSnap");
    buildInstruction.reaction = [this] { buildInstruction.visible = false; };
    main = this;
}

Build::~Build() {
    // If a newer Build has already taken over main, destroying the older one must not clear it.
    if (main == this) main = nullptr;
}

// Without an invoke hook the function runs at once, inside the caller, so no caller may count on
// the delay.
void Build::Later(double delay, std::function<void()> fn) {
    if (invoke)
        invoke(delay, std::move(fn));
    else
        fn();
}

Vec3 Build::ScreenToWorld(Vec2 pixel, float depth) const {
    render::Camera c = camera;
    c.viewport = screenSize;
    return c.ScreenToWorld(Vec3(pixel, depth));
}

// Returns null for an untracked finger, an empty slot and a null holding part alike, so callers
// use h->part without a further check.
const HoldingPart* Build::Held(int fingerId) const {
    if (!game::Touch::IsTracked(fingerId)) return nullptr;
    const auto& slot = holdingParts[static_cast<std::size_t>(fingerId)];
    return slot && !HoldingPart::isNull(&*slot) ? &*slot : nullptr;
}

HoldingPart* Build::Held(int fingerId) {
    return const_cast<HoldingPart*>(std::as_const(*this).Held(fingerId));
}

// Stricter than Held: the part must also have its icon, so it is false between taking a part and
// LoadHoldingIcon.
bool Build::IsHolding(int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    return h && h->part->partIcon;
}

// Builds a trial part in grid coordinates, so overlaps and surfaces can be tested at a position
// without moving the held part.
PlacedPart Build::HeldAt(const HoldingPart& h, Vec2 position) const {
    return PlacedPart(nullptr, position - buildGrid.gridPosition, h.part->orientation,
                      h.part->partData);
}

// ---------------------------------------------------------------------------------- camera

void Build::MoveCamera(Vec3 delta) {
    // A NaN would pass through std::clamp and stay in the camera position for good, so such a move
    // is dropped whole.
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) return;
    Vec3 p = camera.position;
    p.x = std::clamp(p.x + delta.x, 0.0f, buildGrid.width());
    p.y = std::clamp(p.y + delta.y, 0.0f, buildGrid.height());
    // The camera looks from negative z, and delta.z is a fraction of the distance: from z = -20, a
    // delta of 0.1 gives distance 18 and so z = -18, if the zoom limits allow it.
    const float distance = (1 - delta.z) * -p.z;
    // An overflowing distance falls back to the farthest zoom.
    p.z = -std::clamp(std::isfinite(distance) ? distance : settings.maxZoomFull, settings.minZoom,
                      settings.maxZoomFull);
    camera.position = p;
    AnchorPicker();
}

float Build::PickerDistance() const {
    return layout_.pickerDistance;
}

Vec3 Build::StartCamera() const {
    Vec3 p = settings.camPosExtended;
    p.x += layout_.cameraShift;
    return p;
}

float Build::RoomCentreShift() const {
    // Turns the layout's pixel shift into world units at the current zoom: 100 pixels at 50 pixels
    // per unit are 2 units. The negated comparison also catches NaN.
    const float pixels = camera.PixelsPerUnit(camera.Distance());
    if (!(pixels > 0) || layout_.viewCentreShiftPx == 0) return 0;
    return layout_.viewCentreShiftPx / pixels;
}

Vec3 Build::RecordedCamera() const {
    Vec3 p = camera.position;
    // Designs store the centre of the free room, not the camera itself, so PlaceRecordedCamera can
    // subtract the shift of whatever screen loads them.
    p.x += RoomCentreShift();
    return p;
}

void Build::PlaceRecordedCamera(Vec3 recorded) {
    // The recorded position goes in first, because the shift is measured at the camera's distance.
    camera.position = recorded;
    camera.position.x -= RoomCentreShift();
}

float Build::AreaWidthFor(const PartList& parts) const {
    Vec2 lo{0, 0}, hi{0, 0};
    PartGrid::GetMinMax(parts, lo, hi);
    // A rightmost edge at 17.2 asks for a width of 18. The result is capped at kWidestArea but
    // does not fall below the layout's own width, which also covers a non-finite edge.
    const float reach = std::isfinite(hi.x) ? std::ceil(hi.x) : 0;
    return std::max(layout_.areaWidth, std::min(reach, BuildLayout::kWidestArea));
}

void Build::FitScreen(Vec2 screen, float bottomControlsTop, float rightControlsLeft) {
    BuildLayout::Room room;
    room.screen = screen;
    room.bottomControlsTop = bottomControlsTop;
    room.rightControlsLeft = rightControlsLeft;
    for (const auto& list : pickGrid.pickList)
        room.longestList = std::max(room.longestList, list.parts.size());
    // The longest picker list is part of the room, so a change in it causes a new layout even when
    // the screen stays the same.
    if (fitted_ && room == layout_.room) return;
    const BuildLayout next = LayOutBuild(settings, room, camera);
    // Only the difference between the two shifts is applied, so the player's own panning survives:
    // going from shift 2 to 3 moves the camera by 1.
    if (fitted_) camera.position.x += next.cameraShift - layout_.cameraShift;
    fitted_ = true;
    // Must be stored before AreaWidthFor runs below, since that reads layout_.areaWidth.
    layout_ = next;
    screenSize = screen;
    buildGrid.buildGridSizeExtended.x =
        std::max(AreaWidthFor(buildGrid.parts), AreaWidthFor(buildGrid.inactiveParts));
    // Tabs and icons are rebuilt only when the picker's shape changes, and icons only if some were
    // loaded before.
    if (pickGrid.width != layout_.pickerColumns || pickGrid.height != layout_.pickerRows) {
        pickGrid.width = layout_.pickerColumns;
        pickGrid.height = layout_.pickerRows;
        pickGrid.MakeTabButtons();
        if (!pickGrid.icons.empty()) pickGrid.LoadIcons();
    }
    // A zero move brings the camera back inside the new area and limits, and anchors the picker
    // again.
    MoveCamera({0, 0, 0});
}

void Build::AnchorPicker() {
    camera.viewport = screenSize;
    // The corner is projected at the picker's distance, so the picker keeps its place on the
    // screen however the camera pans or zooms.
    const Vec3 corner = ScreenToWorld({0, screenSize.y}, PickerDistance());
    pickGrid.position = corner.XY() + settings.pickMenuPosition;
}

bool Build::OverPickerDropArea(Vec2 worldPoint) const {
    // The point lies on the build plane and the picker at another depth, so it is carried to the
    // picker's depth before the test.
    const Vec2 p = Utility::ToDepth(Vec3(worldPoint, 0), PickerDistance(), camera.position);
    return pickGrid.IsInsideDropArea(p);
}

std::optional<Vec2> Build::HeldPivot(int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    if (!h || !h->part->partIcon) return std::nullopt;
    // Uses the icon's position, so the pivot follows what the player sees, even while the part is
    // still easing towards its snapped place.
    return h->part->partIcon->position +
           h->part->orientation.Apply(h->part->partData->centerOfRotation);
}

void Build::FrameUpdate(float horizontalAxis, float frameTime) {
    // Kept for OnTouchStay, which lets the rounding strength decay by this time.
    deltaTime = frameTime;
    camera.viewport = screenSize;
    if (horizontalAxis != 0)
        MoveCamera({0, 0, -horizontalAxis * frameTime});
    else
        AnchorPicker();  // the screen may have changed size
    bool holding = false;
    for (int f = 0; f < game::Touch::kFingers; ++f) holding = holding || IsHolding(f);
    zoomButtonsShown = !holding;
    description.visible = false;
    // The first finger that holds a part decides alone whether the description shows; later
    // fingers are not looked at.
    for (int f = 0; f < game::Touch::kFingers; ++f) {
        if (!Held(f)) continue;
        const auto pivot = HeldPivot(f);
        description.visible = pivot && OverPickerDropArea(*pivot);
        break;
    }
}

// ---------------------------------------------------------------------------------- touches

void Build::OnTouchStart(int fingerId, Vec2 touchPosWorld) {
    if (!game::Touch::IsTracked(fingerId) || !IsFinite(touchPosWorld)) return;
    spent_[static_cast<std::size_t>(fingerId)] = false;
    touchStart_[static_cast<std::size_t>(fingerId)] = touchPosWorld;
    const Vec2 p = Utility::ToDepth(Vec3(touchPosWorld, 0), PickerDistance(), camera.position);
    // Buttons come before parts: a touch on one is marked as a UI touch and takes nothing, even if
    // a part lies beneath it.
    if (const PickPartGrid::Button* button = pickGrid.PointCastButtons(p)) {
        if (touch) {
            auto& info = touch->touchesInfo[static_cast<std::size_t>(fingerId)];
            info.touchState = game::Touch::TouchState::OnUI;
            info.touchDownButton = button->name;
        }
        return;
    }
    TryTakePart(fingerId, touchPosWorld);
}

void Build::TryTakePart(int fingerId, Vec2 touchPosWorld) {
    const auto f = static_cast<std::size_t>(fingerId);
    auto& slot = holdingParts[f];
    // A finger that still holds a part keeps it; only the icon is dropped here, and
    // LoadHoldingIcon makes a new one at the new touch point.
    if (IsHolding(fingerId)) slot->part->partIcon.reset();
    // The picker is asked before the grid, so where both lie under the finger the picker wins.
    // fromGrid_ records the source, which Undo and the tap test in OnTouchEnd depend on.
    if (!slot || HoldingPart::isNull(&*slot)) {
        const Vec2 p = Utility::ToDepth(Vec3(touchPosWorld, 0), PickerDistance(), camera.position);
        slot = pickGrid.TryTakePart(p, touchPosWorld);
        fromGrid_[f] = false;
    }
    if (!slot || HoldingPart::isNull(&*slot)) {
        slot = buildGrid.TryTakePart(touchPosWorld, true);
        fromGrid_[f] = slot.has_value();
    }
    if (!slot || HoldingPart::isNull(&*slot)) {
        slot.reset();
        return;
    }
    // The part just lifted may be the selected one, which then no longer belongs to the grid.
    selected_ = nullptr;
    LoadHoldingIcon(fingerId, touchPosWorld);
    FixOrientation();

    if (buildGrid.HasAnyParts() && buildInstruction.visible) buildInstruction.Invoke();
    if (dragAndDropInstruction.visible) {
        dragAndDropInstruction.Invoke();
        // The first part out of the picker brings the view to the build area; a part lifted off
        // the grid stays under the finger, so the view stays too.
        if (!fromGrid_[f]) {
            // Only x and y jump to the build area; the player's zoom is kept.
            camera.position = {settings.camPosBasic.x + layout_.cameraShift, settings.camPosBasic.y,
                               camera.position.z};
            AnchorPicker();
        }
    }
}

void Build::OnTouchStay(int fingerId, Vec2 touchPosWorld, Vec2 deltaPixel) {
    if (!game::Touch::IsTracked(fingerId) || !IsFinite(touchPosWorld) || !IsFinite(deltaPixel))
        return;
    // The finger's movement on the build plane.
    const Vec2 half{std::floor(screenSize.x / 2), std::floor(screenSize.y / 2)};
    // The pixel movement is added to the screen centre and projected; subtracting the camera
    // position leaves the movement in world units.
    const Vec2 worldDelta =
        ScreenToWorld(deltaPixel + half, camera.Distance()).XY() - camera.position.XY();
    // Strength 1 shows the part exactly under the finger, 0 at its corrected place. Movement
    // raises it and time lowers it, so a part glides into its snap as the finger comes to rest.
    roundStrength = std::clamp(roundStrength + worldDelta.Length() * settings.smoothIncrease -
                                   settings.smoothDecay * deltaTime,
                               0.0f, 1.0f);
    // std::clamp lets NaN through, so it is replaced here before it can reach the icon position.
    if (!std::isfinite(roundStrength)) roundStrength = 1;

    HoldingPart* h = Held(fingerId);
    if (!h) {
        // A finger whose part was taken away by ReleaseAll or Undo must not start panning the
        // camera until it is lifted.
        if (spent_[static_cast<std::size_t>(fingerId)]) return;
        MoveCamera({worldDelta.x, worldDelta.y, 0});
        return;
    }
    const Vec2 target = touchPosWorld + h->holdingOffset;
    const Vec2 pivot = target + h->part->orientation.Apply(h->part->partData->centerOfRotation);
    // Over the picker the part follows the finger without any snapping, because a drop there does
    // not place it.
    if (OverPickerDropArea(pivot)) roundStrength = 1;
    const Vec2 corrected = GetAutoCorrect(target, fingerId);
    if (h->part->partIcon) h->part->partIcon->position = Lerp(target, corrected, 1 - roundStrength);
}

void Build::OnTouchEnd(int fingerId, Vec2 touchPosWorld) {
    if (!game::Touch::IsTracked(fingerId)) return;
    const auto f = static_cast<std::size_t>(fingerId);
    spent_[f] = false;
    HoldingPart* h = Held(fingerId);
    // Without a usable position the part is let go and not placed.
    if (!h || !IsFinite(touchPosWorld)) {
        holdingParts[f].reset();
        return;
    }
    const Vec2 target = touchPosWorld + h->holdingOffset;
    Vec2 corrected = GetAutoCorrect(target, fingerId);
    // The drop is judged by the pivot as shown on the screen, while the part itself is placed at
    // the fully corrected position.
    const Vec2 shown = Lerp(target, corrected, 1 - roundStrength) +
                       h->part->orientation.Apply(h->part->partData->centerOfRotation);
    const Vec2 local = shown - buildGrid.gridPosition;
    // The border lets a part be dropped slightly outside the grid. Beyond it, or over the picker,
    // the part is simply released, which is how a part is removed from the design.
    const bool insideArea = local.x >= -kDropBorder && local.x <= buildGrid.width() + kDropBorder &&
                            local.y >= -kDropBorder && local.y <= buildGrid.height() + kDropBorder;
    if (insideArea && !OverPickerDropArea(shown)) {
        // Such a part is mirrored when it would touch nothing as it is. The mirrored form stays
        // only if it connects at its own corrected place; otherwise the second flip restores it.
        if (h->part->partData->flip2stickX && ConnectedSurface(corrected, fingerId) == 0) {
            h->FlipX();
            const Vec2 corrected2 = GetAutoCorrect(touchPosWorld + h->holdingOffset, fingerId);
            if (ConnectedSurface(corrected2, fingerId) != 0)
                corrected = corrected2;
            else
                h->FlipX();
        }
        auto placed =
            std::make_unique<PlacedPart>(nullptr, corrected - buildGrid.gridPosition,
                                         h->part->orientation.DeepCopy(), h->part->partData);
        // The address is taken before ownership moves to the grid, since the loose check and the
        // selection both identify the part by it.
        const PlacedPart* placedPart = placed.get();
        buildGrid.PlacePart(std::move(placed), true);
        TellIfLoose(*placedPart);
        // A part lifted off the grid and put down without a drag is a tap: it is selected.
        const Vec2 moved = touchPosWorld - touchStart_[f];
        // The limit is 0.3 units, compared in squares: a movement of (0.2, 0.2) gives 0.08, below
        // 0.09, and counts as a tap, while (0.3, 0.1) gives 0.10 and does not.
        if (fromGrid_[f] && moved.SqrLength() < 0.3f * 0.3f) selected_ = placedPart;
    }
    holdingParts[f].reset();
    fromGrid_[f] = false;
}

void Build::TellIfLoose(const PlacedPart& part) {
    const auto& parts = buildGrid.parts;
    const auto at =
        std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.get() == &part; });
    // If the grid did not keep the part under this address, there is nothing to tell.
    if (at == parts.end()) return;
    const std::vector<bool> loose = LooseParts(parts);
    if (loose[static_cast<std::size_t>(at - parts.begin())])
        game::MsgController::ShowMsg(game::Caption("build.partLoose"));
}

void Build::OnClickUI(Vec2 clickPosPixel) {
    if (!IsFinite(clickPosPixel)) return;
    const Vec2 p = ScreenToWorld(clickPosPixel, PickerDistance()).XY();
    const PickPartGrid::Button* button = pickGrid.PointCastButtons(p);
    if (button && button->customEvent) {
        auto action = button->customEvent;  // it may rebuild the buttons
        action();
    }
}

void Build::ReleaseAll() {
    for (std::size_t f = 0; f < holdingParts.size(); ++f) {
        // The finger may still be down, and marking it spent stops OnTouchStay from moving the
        // camera with it.
        if (holdingParts[f]) spent_[f] = true;
        holdingParts[f].reset();
        fromGrid_[f] = false;
    }
}

// ---------------------------------------------------------------------------------- correction

Vec2 Build::GetAutoCorrect(Vec2 partPos, int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    if (!h || !IsFinite(partPos)) return partPos;
    // The correction runs in a fixed order: round to half units, step out of an overlap, pull to a
    // snap point, and only then look for a surface to touch. Each step starts from the previous
    // result. A finger at x = 3.3 rounds to 3.5 and leaves an offset of -0.2, so a way out to the
    // left is preferred.
    Vec2 rounded = Utility::RoundToHalf(partPos);
    const Vec2 offset = partPos - rounded;
    if (buildGrid.Overlap(HeldAt(*h, rounded)))
        rounded = GetAutoCorrectForOverlaping(rounded, offset, fingerId);
    return GetAutoCorrectForAttachment(GetAutoCorrectForSnap(rounded, fingerId), partPos, fingerId);
}

Vec2 Build::GetAutoCorrectForAttachment(Vec2 partPos, Vec2 fingerPos, int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    if (!h || buildGrid.parts.empty() || ConnectedSurface(partPos, fingerId) > 0) return partPos;
    // Where a snap point of the same type is in reach, its authored pull (or refusal) holds.
    const Vec2 gridPos = partPos - buildGrid.gridPosition;
    for (const PartData::SnapPoint& a : h->part->partData->snapPoints) {
        const Vec2 pa = gridPos + h->part->orientation.Apply(a.position);
        for (const auto& b : buildGrid.parts) {
            if (!b || !b->partData) continue;
            for (const PartData::SnapPoint& sp : b->partData->snapPoints) {
                const Vec2 d = pa - (b->position + b->orientation.Apply(sp.position));
                // The reach is one half-unit step plus a little slack for float error: a gap of
                // 0.5 counts, a gap of 1 does not.
                if (sp.type == a.type && std::fabs(d.x) <= 0.51f && std::fabs(d.y) <= 0.51f)
                    return partPos;
            }
        }
    }
    // A part dropped a hair beside another would touch nothing: half a unit closer, where it
    // attaches without overlapping, it holds. The step nearest the finger wins.
    const Vec2 steps[] = {{0, -0.5f}, {0, 0.5f}, {-0.5f, 0}, {0.5f, 0}};
    std::optional<Vec2> best;
    float bestDistance = 0;
    for (const Vec2 step : steps) {
        const Vec2 candidate = partPos + step;
        if (buildGrid.Overlap(HeldAt(*h, candidate)) || ConnectedSurface(candidate, fingerId) <= 0)
            continue;
        const float distance = (candidate - fingerPos).SqrLength();
        // The strict comparison lets the earlier step win a tie, so down comes before up and left
        // before right.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best.value_or(partPos);
}

bool Build::TryCorrect(Vec2 partPosRounded, Vec2 change, int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    return h && !buildGrid.Overlap(HeldAt(*h, partPosRounded + change));
}

Vec2 Build::GetAutoCorrectForOverlaping(Vec2 partPosRounded, Vec2 offset, int fingerId) const {
    const double ox = offset.x, oy = offset.y;
    struct Candidate {
        bool allowed;
        Vec2 change;
    };
    // The side the finger leans towards first, then up, down, right, left.
    const Candidate candidates[] = {
        {oy > 0, {0, 0.5f}},     {oy < 0, {0, -0.5f}},    {ox > 0, {0.5f, 0}},
        {ox < 0, {-0.5f, 0}},    {oy > -0.35, {0, 0.5f}}, {oy < 0.35, {0, -0.5f}},
        {ox > -0.35, {0.5f, 0}}, {ox < 0.35, {-0.5f, 0}},
    };
    for (const Candidate& c : candidates)
        if (c.allowed && TryCorrect(partPosRounded, c.change, fingerId))
            return partPosRounded + c.change;
    // Every way out is blocked, so the position stays where it was and still overlaps.
    return partPosRounded;
}

Vec2 Build::GetAutoCorrectForSnap(Vec2 partPos, int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    if (!h) return partPos;
    const PartData& data = *h->part->partData;
    const Orientation& oH = h->part->orientation;
    Vec2 pull{0, 0};
    if (data.snapPoints.empty()) return partPos;
    const Vec2 gridPos = partPos - buildGrid.gridPosition;
    for (const PartData::SnapPoint& a : data.snapPoints) {
        const Vec2 pa = gridPos + oH.Apply(a.position);
        for (const auto& b : buildGrid.parts) {
            if (!b || !b->partData || b->partData->snapPoints.empty()) continue;
            for (const PartData::SnapPoint& s : b->partData->snapPoints) {
                if (s.type != a.type) continue;
                const Vec2 d = pa - (b->position + b->orientation.Apply(s.position));
                // Two matching points already meet exactly, so the part stays put, even if an
                // earlier pair had suggested a pull.
                if (d.x == 0 && d.y == 0) return partPos;
                if (std::fabs(d.x) > 0.51f || std::fabs(d.y) > 0.51f) continue;
                const bool hEven = QuarterTurnsEven(oH.z);
                const bool bEven = QuarterTurnsEven(b->orientation.z);
                // At an odd number of quarter turns a part's own x axis lies along the world's y,
                // so its snapX and snapY change places. Both points must permit the axis.
                const bool canX = (hEven ? a.snapX : a.snapY) && (bEven ? s.snapX : s.snapY);
                const bool canY = (hEven ? a.snapY : a.snapX) && (bEven ? s.snapY : s.snapX);
                // Permission is needed only on an axis that would really move: d = (0.5, 0) asks
                // for canX alone.
                if ((d.x != 0 && !canX) || (d.y != 0 && !canY)) continue;
                if (buildGrid.Overlap(HeldAt(*h, partPos - d))) continue;
                // A later fitting pair replaces an earlier one. With the held point at x = 4.5 and
                // the placed one at 4, d.x is 0.5 and the part moves half a unit left.
                pull = d;
            }
        }
    }
    return partPos - pull;
}

float Build::ConnectedSurface(Vec2 position, int fingerId) const {
    const HoldingPart* h = Held(fingerId);
    if (!h) return 0;
    const PlacedPart held = HeldAt(*h, position);
    float sum = 0;
    // Adds up the contact over all surface pairs. Negative results count as 0, so surfaces that
    // miss each other cannot cancel a real contact; callers only compare the sum with 0.
    for (const auto& s : held.partData->attachmentSurfaces)
        for (const auto& b : buildGrid.parts) {
            if (!b || !b->partData) continue;
            for (const auto& t : b->partData->attachmentSurfaces)
                sum += std::max(0.0f, PlacedPart::SurfacesConnect(held, s, *b, t));
        }
    return sum;
}

// ---------------------------------------------------------------------------------- turning

void Build::FixOrientation() {
    for (int f = 0; f < game::Touch::kFingers; ++f) {
        HoldingPart* h = Held(f);
        if (!h || !h->part->partData->simX) continue;
        // Follows the part's left side through its orientation: if it ends up pointing right the
        // part is mirrored in x, if down in y, and left or up is accepted. This applies only to
        // parts marked simX.
        const Vec2 v = h->part->orientation.Apply(Vec2{-1, 0});
        if (v.x == 1)
            h->FlipX();
        else if (v.y == -1)
            h->FlipY();
    }
}

const PlacedPart* Build::Selected() const {
    if (!selected_) return nullptr;
    // The grid may have destroyed or replaced the part since it was chosen, so the stored pointer
    // is only compared with the living parts and not followed until it is found among them.
    for (const auto& p : buildGrid.parts)
        if (p.get() == selected_) return selected_;
    return nullptr;
}

bool Build::TurnSelected(void (Orientation::*turn)()) {
    const PlacedPart* chosen = Selected();
    if (!chosen || !chosen->partData) return false;
    PlacedPart* part = nullptr;
    for (auto& p : buildGrid.parts)
        if (p.get() == chosen) part = p.get();
    Orientation turned = part->orientation.DeepCopy();
    (turned.*turn)();
    // About the part's pivot, back on whole half units.
    const Vec2 pivot = part->position + part->orientation.Apply(part->partData->centerOfRotation);
    // An unrotated part at (4, 3) with its centre at (0.5, 1) has its pivot at (4.5, 4); flipped
    // in x its centre offset becomes (-0.5, 1), so it moves to (5, 3) and turns in place.
    const Vec2 position =
        Utility::RoundToHalf(pivot - turned.Apply(part->partData->centerOfRotation));
    // The turn is tried on a copy, so a refusal leaves the part, its icon and the undo history
    // untouched.
    PlacedPart trial(nullptr, position, turned.DeepCopy(), part->partData);
    buildGrid.ClampToLimits(trial);
    for (const auto& other : buildGrid.parts)
        if (other.get() != part && PlacedPart::IsOverplaing(*other, trial)) {
            log::Info("build: the selected part cannot turn there, it would overlap");
            return false;
        }
    // The snapshot must come before the change, or undo would restore the part already turned.
    buildGrid.CreateUndoSave();
    part->orientation = trial.orientation.DeepCopy();
    part->position = trial.position;
    if (part->partIcon) {
        part->partIcon->position = part->position;
        part->partIcon->orientation = part->orientation;
    }
    // Turning can make or break contact with neighbours, so the connections are worked out again
    // once the part has its final place.
    buildGrid.UpdateAllConnections();
    if (clickSound) clickSound(0.6f);
    return true;
}

// Chooses one target: all held parts if there are any, else the selected part, else the whole
// picker, whose icons are then reloaded. A selected part that cannot turn does not pass the action
// on to the picker.
void Build::Rotate90() {
    bool any = false;
    for (int f = 0; f < game::Touch::kFingers; ++f)
        if (HoldingPart* h = Held(f)) {
            h->Rotate90();
            any = true;
        }
    if (any) {
        FixOrientation();
        return;
    }
    if (Selected()) {
        TurnSelected(&Orientation::Rotate90);
        return;
    }
    pickGrid.orientation.Rotate90();
    pickGrid.LoadIcons();
}

void Build::FlipX() {
    bool any = false;
    for (int f = 0; f < game::Touch::kFingers; ++f)
        if (HoldingPart* h = Held(f)) {
            h->FlipX();
            any = true;
        }
    if (any) {
        // A simX part whose left side pointed left is mirrored straight back here, so flipping it
        // in x leaves it as it was.
        FixOrientation();
        return;
    }
    if (Selected()) {
        TurnSelected(&Orientation::FlipX);
        return;
    }
    pickGrid.orientation.FlipX();
    pickGrid.LoadIcons();
}

void Build::FlipY() {
    bool any = false;
    for (int f = 0; f < game::Touch::kFingers; ++f)
        if (HoldingPart* h = Held(f)) {
            h->FlipY();
            any = true;
        }
    if (any) {
        // Here the correction undoes the flip of a simX part whose left side pointed up, since it
        // would now point down.
        FixOrientation();
        return;
    }
    if (Selected()) {
        TurnSelected(&Orientation::FlipY);
        return;
    }
    pickGrid.orientation.FlipY();
    pickGrid.LoadIcons();
}

// ---------------------------------------------------------------------------------- undo

void Build::Undo() {
    // Undo can replace the placed parts, so the old selection is not carried over.
    selected_ = nullptr;
    // A part lifted off the grid is still in the snapshot: let go of it, or the undo would
    // bring it back while the finger keeps a second copy.
    for (std::size_t f = 0; f < holdingParts.size(); ++f) {
        // Parts fresh from the picker are not in the snapshot, so those fingers keep what they
        // hold.
        if (!fromGrid_[f] || !holdingParts[f]) continue;
        holdingParts[f].reset();
        fromGrid_[f] = false;
        spent_[f] = true;
    }
    buildGrid.Undo();
}

void Build::ClearBuildSpace() {
    selected_ = nullptr;
    buildGrid.ClearBuildSpace();
}

// ---------------------------------------------------------------------------------- launch

void Build::Launch() {
    // The delayed function captures nothing and looks up main when it runs, so it does nothing if
    // the editor has gone in the meantime.
    Later(0.1, [] {
        if (Build::main) Build::main->TryLaunch();
    });
}

void Build::ShowWarning(std::string_view text, float width, float height, std::string_view cancel) {
    // Without a dialog the player cannot confirm, so the launch stops here with only a log entry.
    if (!warning) {
        log::Warning("build: no dialog for the launch warning");
        return;
    }
    warning->ShowWarning(
        Utility::SplitLines(text), {width, height}, LaunchConfirmCaption(game::Texts()),
        [] {
            if (Build::main) Build::main->GoForLaunch();
        },
        cancel, nullptr, kLaunchWarningButtonSize);
}

void Build::TryLaunch() {
    const LaunchWarning check = CheckLaunch(buildGrid);
    // An empty grid ends the attempt silently; a design with any other warning launches only after
    // the player confirms.
    if (check == LaunchWarning::NoParts) return;
    if (check == LaunchWarning::None) {
        GoForLaunch();
        return;
    }
    const LaunchWarningText t = WarningText(check, game::Texts());
    ShowWarning(t.text, static_cast<float>(t.windowWidth), static_cast<float>(t.windowHeight),
                t.cancelCaption);
}

void Build::GoForLaunch() {
    const BuildSave save("To Launch", RecordedCamera(), buildGrid.parts, 0);
    // The design is stored before the scene change is requested, so it is in place by the time the
    // flight scene loads.
    SaveToLaunch(prefs::Global(), save);
    game::Ref::LoadScene(game::SceneType::Game);
}

void Build::ExitBuildScene() {
    Later(0.1, [] {
        if (Build::main) Build::main->AskExit();
    });
}

void Build::AskExit() {
    // With nothing built, or no dialog to ask with, the exit goes ahead without a question.
    if (!buildGrid.HasAnyParts() || !warning) {
        Exit();
        return;
    }
    warning->ShowWarning(
        Utility::SplitLines(game::Caption("build.exitAsk")), {1200, 265},
        game::Caption("build.exitConfirm"),
        [] {
            if (Build::main) Build::main->Exit();
        },
        game::Caption("build.cancel"), nullptr, 160);
}

bool Build::ExitResumesFlight() {
    if (game::Ref::lastScene != game::SceneType::Game) return false;
    const std::string text = game::Ref::LoadJsonString(saving::SaveKey::PersistantGameSave);
    if (text.empty()) return false;
    auto save = json::Parse(text);
    // A missing mainVesselId reads as -1 and counts as no flight to resume, as does a text that
    // does not parse to an object.
    return save && save->is_object() && json::GetInt(*save, "mainVesselId", -1) != -1;
}

void Build::Exit() {
    if (ExitResumesFlight()) {
        game::Ref::LoadScene(game::SceneType::Game);
        // Set after LoadScene, so MainMenu is the value that remains; ExitResumesFlight is then
        // false until lastScene becomes Game again.
        game::Ref::lastScene = game::SceneType::MainMenu;
    } else {
        game::Ref::LoadScene(game::SceneType::MainMenu);
    }
}

// ---------------------------------------------------------------------------------- designs

std::string Build::GetBuildJson(std::string_view name) const {
    return BuildSave(std::string(name), RecordedCamera(), buildGrid.parts, 0).ToJsonText();
}

void Build::LoadSave(const BuildSave& buildSaveToLoad) {
    // Held parts belong to the design being replaced.
    ReleaseAll();
    selected_ = nullptr;
    buildGrid.DeleteAllIcons();
    PlaceRecordedCamera(buildSaveToLoad.cameraPosition);
    PartList parts = BuildSave::PlacedPartSave::FromSave(buildSaveToLoad.parts, partDatabase);
    // A design made on a wider screen keeps its place, within reason.
    buildGrid.buildGridSizeExtended.x = AreaWidthFor(parts);
    // The width above has to be computed first, because the move hands the part list over to the
    // grid.
    buildGrid.LoadBuild(std::move(parts), PartList{});
    // The recorded camera may lie outside this area or its zoom limits; a zero move clamps it and
    // anchors the picker.
    MoveCamera({0, 0, 0});
}

bool Build::LoadSaveText(std::string_view text, std::string* error) {
    std::string reason;
    auto save = BuildSave::Parse(text, &reason);
    // Parsing finishes before anything is replaced, so a bad text leaves the current design as it
    // is and only fills error, if the caller passed one.
    if (!save) {
        if (error) *error = reason;
        return false;
    }
    LoadSave(*save);
    return true;
}

// ---------------------------------------------------------------------------------- icons

void Build::LoadPartDescription(const PartData& partData) {
    description.Load(partData);
}

void Build::LoadHoldingIcon(int fingerId, Vec2 touchPosWorld) {
    // The slot must already hold its part, otherwise nothing is made. Loading the description here
    // only fills it; FrameUpdate decides whether it is visible.
    HoldingPart* h = Held(fingerId);
    if (!h) return;
    const PartData& data = *h->part->partData;
    LoadPartDescription(data);
    auto icon = std::make_unique<PartIcon>(data, 100);
    icon->position = touchPosWorld;
    h->part->partIcon = std::move(icon);
    // As in the picker: caps that show there show on the held part too.
    for (const auto& sprite : data.attachmentSprites)
        h->part->partIcon->SetActive(sprite.path, sprite.showInPick);
    // Mirroring twice applies the held orientation and leaves the visual at the touch point.
    h->FlipX();
    h->FlipX();
}

}  // namespace apo::design
