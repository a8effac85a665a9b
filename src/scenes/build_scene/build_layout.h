#pragma once
// How the Build scene fits its screen: the picker's columns, rows and plane, the build area's
// width and where the camera starts across it.
//
// Portrait keeps the authored numbers. Landscape has a lower height and room to spare across:
// the picker comes nearer, so that a cell is as many pixels per interface scale as on a 720 x
// 1280 portrait screen, and trades rows for columns to fit above the bottom row of controls;
// the build area widens to reach from the picker to the controls on the right edge, and the
// camera starts with its left edge beside the picker.
//
// Pixels for the screen (origin bottom-left, y up), world units for the area and the camera.

#include <cstddef>

#include "platform/engine/vector.h"
#include "platform/render/camera.h"

namespace apo::design {

struct BuildSettings;
using engine::Vec2;

struct BuildLayout {
    // What the layout is made for: the screen and where the controls along its edges begin.
    struct Room {
        Vec2 screen{720, 1280};
        float bottomControlsTop = 0;     // the top of the row of controls along the bottom
        float rightControlsLeft = 1e9f;  // the left edge of the controls on the right edge
        std::size_t longestList = 0;     // the most parts a picker tab holds
        bool operator==(const Room&) const = default;
    };

    Room room;
    int pickerColumns = 2;
    int pickerRows = 7;
    float pickerDistance = 11;  // from the camera to the picker's plane
    float areaWidth = 30;       // the build area's width, at least the authored one
    // How far the camera's authored places move across the area (0 in portrait).
    float cameraShift = 0;
    // Landscape: the screen x where the build area begins beside the picker (0 in portrait), and
    // how far right of the screen's centre the middle of the room between picker and controls
    // lies: a design's recorded view is centred there, not on the screen.
    float areaLeftPx = 0;
    float viewCentreShiftPx = 0;

    static bool Landscape(Vec2 screen) { return screen.x > screen.y; }
    // An area wider than this (world units) would cost a grid line per unit for nothing.
    static constexpr float kWidestArea = 120;
};

// The camera gives the field of view; its position does not matter.
BuildLayout LayOutBuild(const BuildSettings& settings, const BuildLayout::Room& room,
                        const render::Camera& camera);

}  // namespace apo::design
