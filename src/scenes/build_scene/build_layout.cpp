#include "scenes/build_scene/build_layout.h"

#include <algorithm>
#include <cmath>

#include "scenes/build_scene/build.h"

namespace apo::design {
namespace {

// The portrait screen whose picker cells landscape matches, per interface scale.
constexpr Vec2 kReferencePortrait{720, 1280};
// More columns than this would crowd the hints beside the picker.
constexpr int kMostPickerColumns = 5;

}  // namespace

BuildLayout LayOutBuild(const BuildSettings& settings, const BuildLayout::Room& room,
                        const render::Camera& camera) {
    BuildLayout layout;
    layout.room = room;
    layout.pickerColumns = std::max(settings.pickWidth, 1);
    layout.pickerRows = std::max(settings.pickHeight, 1);
    layout.pickerDistance = settings.pickMenuDistance;
    layout.areaWidth = settings.buildGridSize.x;
    const Vec2 screen = room.screen;
    if (!BuildLayout::Landscape(screen) || !(screen.y > 0)) return layout;

    render::Camera view = camera;
    view.viewport = screen;
    render::Camera reference = camera;
    reference.viewport = kReferencePortrait;
    const float uiScale = screen.y / 720.0f;
    const float cellPx = reference.PixelsPerUnit(settings.pickMenuDistance) * uiScale;
    const float focal = view.PixelsPerUnit(1);
    if (!(cellPx > 0) || !(focal > 0)) return layout;
    layout.pickerDistance = focal / cellPx;

    // Rows from the picker's corner down to the bottom controls, its frame and a margin clear.
    const float margin = 8 * uiScale;
    const float cornerY = screen.y + settings.pickMenuPosition.y * cellPx;
    const float roomPx = cornerY - room.bottomControlsTop - margin - 0.1f * cellPx;
    const int rowsFit = static_cast<int>(std::floor(roomPx / cellPx));
    layout.pickerRows = std::clamp(rowsFit, 1, std::max(settings.pickHeight, 1));
    const auto longest = static_cast<long long>(room.longestList);
    const long long columns = (longest + layout.pickerRows - 1) / layout.pickerRows;
    layout.pickerColumns =
        static_cast<int>(std::clamp<long long>(columns, layout.pickerColumns, kMostPickerColumns));

    // The area from beside the picker to the controls on the right, at the starting distance.
    const float gap = 12 * uiScale;
    const float left =
        (settings.pickMenuPosition.x + static_cast<float>(layout.pickerColumns) + 0.1f) * cellPx +
        gap;
    const float right = std::min(room.rightControlsLeft, screen.x) - gap;
    layout.areaLeftPx = left;
    if (right > left) layout.viewCentreShiftPx = (left + right) / 2 - screen.x / 2;
    const float areaPx = view.PixelsPerUnit(-settings.camPosExtended.z);
    if (!(areaPx > 0)) return layout;
    const float fill = std::floor((right - left) / areaPx);
    layout.areaWidth = std::max(settings.buildGridSize.x, std::min(fill, BuildLayout::kWidestArea));
    const float startX = std::clamp((screen.x / 2 - left) / areaPx, 0.0f, layout.areaWidth);
    layout.cameraShift = startX - settings.camPosExtended.x;
    return layout;
}

}  // namespace apo::design
