/*
 * Holds the design being built as two lists: parts, the active ones, and inactiveParts, those set
 * aside, mostly because a newer part overlaps them. PlacePart moves overlapped parts to the
 * inactive list, and RemovePart lets them return through UpdateInactive when nothing active
 * overlaps them any more. PlacePart and TryTakePart store an undo copy before they change the
 * lists, and Undo puts one back through LoadBuild, which makes the icons and connections anew. The
 * remaining functions measure or move designs and add up mass and thrust.
 */
#include "design/part_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/part_catalogue.h"
#include "design/utility.h"

namespace apo::design {

namespace {

constexpr int kActiveSorting = 0;
constexpr int kInactiveSorting = -50;

// Every area corner of a part in grid coordinates.
template <typename Fn>
void ForEachCorner(const PartData& data, Vec2 position, const Orientation& o, Fn fn) {
    // Gives fn two opposite corners per area. Either may be the lower one, since sizes can be
    // negative, so callers take the minimum and maximum over both.
    for (const PartData::Area& area : data.areas) {
        fn(position + o.Apply(area.start));
        fn(position + o.Apply(area.start + area.size));
    }
}

// Bounds of the known parts of a design's records; false when none has an area.
bool RecordBounds(const std::vector<BuildSave::PlacedPartSave>& parts,
                  const PartCatalogue& catalogue, Vec2& lo, Vec2& hi) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starting at the infinities lets the first corner replace both bounds.
    lo = {inf, inf};
    hi = {-inf, -inf};
    bool any = false;
    for (const auto& record : parts) {
        const PartData* data = catalogue.Find(record.partName);
        if (!data) continue;
        ForEachCorner(*data, record.position, record.orientation, [&](Vec2 c) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
            any = true;
        });
    }
    // Callers get zeros instead of infinities when nothing was measured.
    if (!any) lo = hi = {0, 0};
    return any;
}

}  // namespace

// The copies carry no icons; Undo gets new ones through LoadBuild.
PartGrid::UndoSave::UndoSave(const PartList& parts_, const PartList& innactiveParts_)
    : parts(PlacedPart::CopyWithoutIcons(parts_)),
      innactiveParts(PlacedPart::CopyWithoutIcons(innactiveParts_)) {}

PartGrid::PartGrid(Vec2 size) : buildGridSizeExtended(size) {}

PartGrid::Pictures PartGrid::SetBuildGridSize() const {
    const float w = width(), h = height();
    Pictures p;
    // With w = 10 and h = 20.5 the height used is 20: the first sprite is (20, 40) at (5, 10) and
    // the second is (5, 10).
    p.gridSprite1Size = Vec2{w, h - 0.5f} * 2.0f;
    p.gridSprite1Position = {w / 2, (h - 0.5f) / 2};
    p.gridSprite2Size = Vec2{w, h - 0.5f} / 2.0f;
    p.topShadePosition = {0, h - 0.5f};
    p.topShadeScale = {w, 22, 1};
    p.rightShadePosition = {w, 0};
    p.rightShadeScale = {5, h + 22 - 0.5f, 1};
    return p;
}

// Returns null for a part without a template, so partIcon may be empty and users have to test it.
// Without a factory a plain PartIcon is made; either way the icon takes over the part's position
// and orientation.
std::unique_ptr<PartIcon> PartGrid::MakeIcon(const PlacedPart& part, int sortingOffset) {
    if (!part.partData || !part.partData->partTemplate) return nullptr;
    std::unique_ptr<PartIcon> icon =
        iconFactory_ ? iconFactory_->CreateIcon(part, sortingOffset)
                     : std::make_unique<PartIcon>(*part.partData, sortingOffset);
    if (icon) {
        icon->position = part.position;
        icon->orientation = part.orientation;
    }
    return icon;
}

void PartGrid::SetUndoAlpha(float alpha) {
    undoIconAlpha = alpha;
}

void PartGrid::PlayClick(float volume) {
    if (onClickSound) onClickSound(volume);
}

// Takes ownership of newPart. Clamping touches just the new part, so the undo copy taken after it
// still shows the grid as it was before the placement.
void PartGrid::PlacePart(std::unique_ptr<PlacedPart> newPart, bool placeActive) {
    if (!newPart) return;
    ClampToLimits(*newPart);
    CreateUndoSave();
    PlayClick(0.6f);
    PlacedPart* placed = newPart.get();
    if (placeActive) {
        // The index stays put after an erase because the next part has moved into that slot.
        // Displaced parts get a new icon with the inactive sorting.
        for (std::size_t i = 0; i < parts.size();) {
            if (PlacedPart::IsOverplaing(*parts[i], *placed)) {
                parts[i]->partIcon = MakeIcon(*parts[i], kInactiveSorting);
                inactiveParts.push_back(std::move(parts[i]));
                parts.erase(parts.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        placed->partIcon = MakeIcon(*placed, kActiveSorting);
        parts.push_back(std::move(newPart));
        // Runs after the push, so that the neighbours find the new part in parts when they update.
        // The pointer is still good: the list owns the same object.
        UpdateNeighboursOf(*placed);
    } else {
        placed->partIcon = MakeIcon(*placed, kInactiveSorting);
        inactiveParts.push_back(std::move(newPart));
    }
    placed->UpdateConnected(parts);
}

bool PartGrid::Overlap(const PlacedPart& part) const {
    for (std::size_t i = parts.size(); i-- > 0;)
        if (PlacedPart::IsOverplaing(*parts[i], part)) return true;
    return false;
}

void PartGrid::ClampToLimits(PlacedPart& part) const {
    if (!part.partData) return;
    // Both bounds start at 0, so a part inside the grid gives no shift. With a width of 10,
    // corners at 8 and 12 give a shift of 2 and the part ends at 6 to 10; corners at -1 and 1 give
    // -1 and it ends at 0 to 2.
    Vec2 lo{0, 0}, hi{0, 0};
    ForEachCorner(*part.partData, part.position, part.orientation, [&](Vec2 c) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    });
    const Vec2 shift{std::min(0.0f, lo.x) + std::max(0.0f, hi.x - width()),
                     std::min(0.0f, lo.y) + std::max(0.0f, hi.y - height())};
    part.position -= shift;
}

// Takes the part out of its list but keeps it alive until the end, because UpdateNeighboursOf
// still needs its position and surfaces. It makes no undo copy; TryTakePart does that beforehand.
void PartGrid::RemovePart(const PlacedPart* partToRemove) {
    if (!partToRemove) return;
    std::unique_ptr<PlacedPart> removed;
    for (PartList* list : {&parts, &inactiveParts}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [&](const auto& p) { return p.get() == partToRemove; });
        if (it != list->end()) {
            if (!removed) removed = std::move(*it);
            list->erase(it);
        }
    }
    if (!removed) return;
    removed->partIcon.reset();
    // Parts that were covered return first, so the neighbours then update against the final list.
    UpdateInactive();
    UpdateNeighboursOf(*removed);
}

// Refreshes the active parts that have a surface meeting one of the given part's. That part need
// not be in the list itself, which is what lets RemovePart use this.
void PartGrid::UpdateNeighboursOf(const PlacedPart& part) {
    if (!part.partData) return;
    for (const auto& b : parts) {
        if (!b->partData || PlacedPart::FarApart(part, *b)) continue;
        const auto touches = [&] {
            for (const auto& s : part.partData->attachmentSurfaces)
                for (const auto& t : b->partData->attachmentSurfaces)
                    if (PlacedPart::SurfacesConnect(part, s, *b, t) > 0) return true;
            return false;
        };
        if (touches()) b->UpdateConnected(parts);
    }
}

// Active parts are tried before inactive ones. What is handed out is a new PlacedPart without an
// icon, also when the original stays on the grid.
std::optional<HoldingPart> PartGrid::TryTakePart(Vec2 mousePos, bool remove) {
    const Vec2 local = mousePos - gridPosition;
    PlacedPart* hit = PointCastParts(local, parts);
    if (!hit) hit = PointCastParts(local, inactiveParts);
    if (!hit) return std::nullopt;
    CreateUndoSave();
    auto part = std::make_unique<PlacedPart>(nullptr, hit->position, hit->orientation.DeepCopy(),
                                             hit->partData);
    // Has to be read before RemovePart, which destroys the part hit points to. Keeping the offset
    // lets the part stay where it was relative to the mouse.
    const Vec2 offset = hit->position - local;
    if (remove) RemovePart(hit);
    PlayClick(0.2f);
    return HoldingPart(offset, std::move(part));
}

// Tries an exact hit first and then one with an edge of 0.2, so a part under the point wins over
// one that is merely near. Among hits the greatest depth wins, and >= gives ties to the later
// part: depths 1, 3, 3 pick the third.
PlacedPart* PartGrid::PointCastParts(Vec2 point, const PartList& castParts) {
    for (float edge : {0.0f, 0.2f}) {
        PlacedPart* best = nullptr;
        for (const auto& p : castParts)
            if (p && p->partData && PlacedPart::IsInside(point, *p, edge) &&
                (!best || p->partData->depth >= best->partData->depth))
                best = p.get();
        if (best) return best;
    }
    return nullptr;
}

// A part that returns is in parts for the tests that follow, so of two inactive parts that overlap
// each other just the earlier one comes back.
void PartGrid::UpdateInactive() {
    std::vector<PlacedPart*> back;
    for (std::size_t i = 0; i < inactiveParts.size();) {
        if (!Overlap(*inactiveParts[i])) {
            PlacedPart* p = inactiveParts[i].get();
            p->partIcon = MakeIcon(*p, kActiveSorting);
            parts.push_back(std::move(inactiveParts[i]));
            inactiveParts.erase(inactiveParts.begin() + std::ptrdiff_t(i));
            back.push_back(p);
        } else {
            ++i;
        }
    }
    // Left until the loop is done so that each returning part sees the complete list.
    for (PlacedPart* p : back) p->UpdateConnected(parts);
}

void PartGrid::UpdateAllConnections() {
    static const PartList none;
    PlacedPart::UpdateAllConnected(parts);
    // Inactive parts are matched against an empty list, so they do not pick up connections to
    // active ones.
    for (const auto& p : inactiveParts) p->UpdateConnected(none);
}

void PartGrid::CreateUndoSave() {
    // At the limit the oldest copy makes room for the new one.
    if (undoSaves.size() >= kMaxUndoSaves) undoSaves.erase(undoSaves.begin());
    undoSaves.emplace_back(parts, inactiveParts);
    SetUndoAlpha(kUndoAlphaAvailable);
}

void PartGrid::Undo() {
    if (undoSaves.empty()) return;
    // The copy leaves the stack before it is loaded, and the replaced state is not stored, so
    // there is no redo.
    UndoSave save = std::move(undoSaves.back());
    undoSaves.pop_back();
    LoadBuild(std::move(save.parts), std::move(save.innactiveParts));
    SetUndoAlpha(undoSaves.empty() ? kUndoAlphaEmpty : kUndoAlphaAvailable);
}

// Replaces the whole design and shifts it into the grid if its active parts stick out.
void PartGrid::LoadBuild(PartList newParts, PartList newInactiveParts) {
    DeleteAllIcons();
    Vec2 min{0, 0}, max{0, 0};
    GetMinMax(newParts, min, max);
    const Vec2 excess{std::max(0.0f, max.x - width()), std::max(0.0f, max.y - (height() - 0.5f))};
    // With a width of 10: x from 2 to 6 has no excess and stays; 5 to 13 has 3 and becomes 2 to
    // 10; -2 to 3 moves to 0 to 5. A design that is too wide, 1 to 13, shifts by min(1, 3) = 1 and
    // starts at 0.
    const Vec2 shift{std::min(min.x, excess.x), std::min(min.y, excess.y)};
    for (auto& p : newParts) p->position -= shift;
    parts = std::move(newParts);
    inactiveParts = std::move(newInactiveParts);
    LoadAllIcons();
}

void PartGrid::ClearBuildSpace() {
    DeleteAllIcons();
    parts.clear();
    inactiveParts.clear();
}

// Leaves min and max untouched when there is nothing to measure; LoadBuild presets them to 0 and
// so gets no shift.
void PartGrid::GetMinMax(const PartList& list, Vec2& min, Vec2& max) {
    bool any = false;
    Vec2 lo, hi;
    for (const auto& p : list) {
        if (!p || !p->partData) continue;
        ForEachCorner(*p->partData, p->position, p->orientation, [&](Vec2 c) {
            lo = any ? Vec2{std::min(lo.x, c.x), std::min(lo.y, c.y)} : c;
            hi = any ? Vec2{std::max(hi.x, c.x), std::max(hi.y, c.y)} : c;
            any = true;
        });
    }
    if (any) {
        min = lo;
        max = hi;
    }
}

void PartGrid::PositionForLaunch(std::vector<BuildSave::PlacedPartSave>& records,
                                 const PartCatalogue& catalogue, int /*rotation*/) {
    Vec2 lo, hi;
    // A design without any known part has no bounds: it stays where it is.
    if (!RecordBounds(records, catalogue, lo, hi)) return;
    // After the shift the lowest corner is at y = 0 and the left edge at minus half the width, as
    // rounded by RoundToHalf, which puts the design about x = 0.
    const Vec2 shift{lo.x - Utility::RoundToHalf((lo.x - hi.x) * 0.5f), lo.y};
    for (auto& r : records) r.position -= shift;
}

void PartGrid::CenterToPositon(std::vector<BuildSave::PlacedPartSave>& records,
                               const PartCatalogue& catalogue, Vec2& size, Vec2 targetCenter) {
    Vec2 lo, hi;
    if (!RecordBounds(records, catalogue, lo, hi)) {
        size = {0, 0};
        return;
    }
    // Bounds (2, 0) to (6, 10) have their middle at (4, 5), so a target of (0, 0) moves the
    // records by (-4, -5) and size becomes (4, 10). Records of unknown parts move along though
    // they were not measured.
    const Vec2 move = targetCenter - (lo + hi) * 0.5f;
    for (auto& r : records) r.position += move;
    size = hi - lo;
}

void PartGrid::LoadAllIcons() {
    DeleteAllIcons();
    for (const auto& p : parts) p->partIcon = MakeIcon(*p, kActiveSorting);
    for (const auto& p : inactiveParts) p->partIcon = MakeIcon(*p, kInactiveSorting);
    UpdateAllConnections();
}

void PartGrid::DeleteAllIcons() {
    for (const auto& p : parts) p->partIcon.reset();
    for (const auto& p : inactiveParts) p->partIcon.reset();
}

// Looks at active parts only, as do HasParachute, GetMass and GetThrust.
bool PartGrid::HasControlAuthority() const {
    return std::any_of(parts.begin(), parts.end(), [](const auto& p) {
        return p->partData && p->partData->partTemplate &&
               p->partData->partTemplate->HasModule("ControlModule");
    });
}

bool PartGrid::HasParachute() const {
    return std::any_of(parts.begin(), parts.end(), [](const auto& p) {
        return p->partData && p->partData->partTemplate &&
               p->partData->partTemplate->HasModule("ParachuteModule");
    });
}

float PartGrid::GetMass() const {
    float mass = 0;
    for (const auto& p : parts)
        if (p->partData) mass += p->partData->Mass();
    return mass;
}

// Adds the authored thrust of the first EngineModule of each active part; a record without
// "thrust" adds 0.
float PartGrid::GetThrust() const {
    float thrust = 0;
    for (const auto& p : parts) {
        if (!p->partData || !p->partData->partTemplate) continue;
        const PartData::Template& t = *p->partData->partTemplate;
        const PartData::ModuleRecord* engine = t.FindModule("EngineModule");
        if (!engine) continue;
        std::vector<int> path;
        if (auto it = engine->record.find("interstagePath");
            it != engine->record.end() && it->is_array())
            for (const auto& i : *it)
                if (i.is_number_integer()) path.push_back(i.get<int>());
        // An engine under a shown interstage cover does not count toward lift-off thrust.
        if (p->partIcon && p->partIcon->IsActive(path)) continue;
        // Without an icon the authored state of the picture decides instead of the one on display.
        if (!p->partIcon && t.visual.ByPath(path) && t.visual.ByPath(path)->active) continue;
        thrust += json::GetFloat(engine->record, "thrust", 0);
    }
    return thrust;
}

float PartGrid::GetTWR() const {
    // Thrust is in kN and mass in tonnes, so the factors of 1000 cancel: 196 kN at 10 t gives 196
    // / 9.8 / 10 = 2.
    return GetThrust() / 9.8f / GetMass();
}

}  // namespace apo::design
