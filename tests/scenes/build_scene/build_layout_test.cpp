// The Build scene's fit to the screen, checked through the camera's own projection: portrait
// keeps the authored picker and area; landscape cells are as many pixels per interface scale as
// on a 720 x 1280 portrait screen, the picker stays above the bottom controls, and the build area
// at the starting view reaches from beside the picker to the zoom buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/camera.h"
#include "scenes/build_scene/build.h"
#include "scenes/build_scene/build_layout.h"
#include "ui_test_parts.h"

namespace apo::design {
namespace {

using engine::Vec2;
using engine::Vec3;

// The controls as the scene lays them out: a bottom row 112 units high and zoom buttons whose
// left edge is 112 units from the right edge, in interface units of a 720-pixel shorter side.
BuildLayout::Room RoomFor(Vec2 screen, std::size_t longestList = 10) {
    const float s = std::min(screen.x, screen.y) / 720.0f;
    BuildLayout::Room room;
    room.screen = screen;
    room.bottomControlsTop = 112 * s;
    room.rightControlsLeft = screen.x - 112 * s;
    room.longestList = longestList;
    return room;
}

// Pixels per unit of a plane this far in front of a camera on this screen, measured by
// projecting two points one unit apart.
float CellPixels(Vec2 screen, float distance) {
    render::Camera c;
    c.viewport = screen;
    c.position = {0, 0, -distance};
    return c.WorldToScreen({1, 0, 0}).x - c.WorldToScreen({0, 0, 0}).x;
}

TEST(BuildLayout, PortraitKeepsTheAuthoredNumbers) {
    const BuildSettings settings;
    for (const Vec2 screen : {Vec2{720, 1280}, Vec2{1080, 2340}, Vec2{720, 720}}) {
        SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
        const BuildLayout l = LayOutBuild(settings, RoomFor(screen, 30), render::Camera{});
        EXPECT_EQ(l.pickerColumns, settings.pickWidth);
        EXPECT_EQ(l.pickerRows, settings.pickHeight);
        EXPECT_EQ(l.pickerDistance, settings.pickMenuDistance);
        EXPECT_EQ(l.areaWidth, settings.buildGridSize.x);
        EXPECT_EQ(l.cameraShift, 0);
    }
}

TEST(BuildLayout, LandscapeCellsAreAsLargeAsInPortraitAndTheAreaFillsTheWidth) {
    const BuildSettings settings;
    const float portraitCell = CellPixels({720, 1280}, settings.pickMenuDistance);
    ASSERT_NEAR(portraitCell, 100.8f, 0.1f);
    // `fills`: the room beside the picker is wider than the authored area, which it then fills.
    struct Case {
        Vec2 screen;
        std::size_t longest;
        int columns, rows;
        bool fills;
    };
    const Case cases[] = {
        {{1280, 720}, 10, 3, 4, true},   {{2340, 1080}, 10, 3, 4, true},
        {{1600, 720}, 10, 3, 4, true},   {{1280, 720}, 6, 2, 4, true},
        {{1280, 720}, 16, 4, 4, false},  {{1280, 720}, 40, 5, 4, false},
        {{1280, 1000}, 10, 3, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << ", " << c.longest);
        const BuildLayout l = LayOutBuild(settings, RoomFor(c.screen, c.longest), render::Camera{});
        const float s = c.screen.y / 720;
        EXPECT_EQ(l.pickerColumns, c.columns);
        EXPECT_EQ(l.pickerRows, c.rows);
        const float cell = CellPixels(c.screen, l.pickerDistance);
        EXPECT_NEAR(cell / s, portraitCell, 0.05f);
        // The picker's frame, from its top-left corner down its rows, clears the bottom row.
        const float corner = c.screen.y + settings.pickMenuPosition.y * cell;
        EXPECT_GT(corner - (static_cast<float>(l.pickerRows) + 0.1f) * cell, 112 * s);
        // The area at the starting view, in pixels: from beside the picker to the zoom buttons,
        // less than one unit short.
        render::Camera view;
        view.viewport = c.screen;
        view.position = settings.camPosExtended;
        view.position.x += l.cameraShift;
        const float left = view.WorldToScreen({0, 0, 0}).x;
        const float right = view.WorldToScreen({l.areaWidth, 0, 0}).x;
        const float unit = view.WorldToScreen({1, 0, 0}).x - left;
        const float pickerRight = (settings.pickMenuPosition.x + l.pickerColumns + 0.1f) * cell;
        EXPECT_NEAR(left, pickerRight + 12 * s, 0.5f);
        if (c.fills) {
            EXPECT_GT(l.areaWidth, settings.buildGridSize.x);
            EXPECT_LE(right, c.screen.x - 112 * s - 12 * s + 0.5f);
            EXPECT_GT(right, c.screen.x - 112 * s - 12 * s - unit);
        } else {
            EXPECT_EQ(l.areaWidth, settings.buildGridSize.x);
        }
    }
}

TEST(BuildLayout, ExtremeScreensStayWithinBounds) {
    const BuildSettings settings;
    for (const Vec2 screen : {Vec2{16384, 160}, Vec2{161, 160}, Vec2{16384, 16383}}) {
        SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
        const BuildLayout l = LayOutBuild(settings, RoomFor(screen, 1000), render::Camera{});
        EXPECT_GE(l.pickerRows, 1);
        EXPECT_LE(l.pickerRows, settings.pickHeight);
        EXPECT_LE(l.pickerColumns, 5);
        EXPECT_TRUE(std::isfinite(l.pickerDistance) && l.pickerDistance > 0);
        EXPECT_GE(l.areaWidth, settings.buildGridSize.x);
        EXPECT_LE(l.areaWidth, BuildLayout::kWidestArea);
        EXPECT_TRUE(std::isfinite(l.cameraShift));
    }
}

// A Build scene's controller on a screen that turns: the picker and the area follow, the camera
// keeps its place beside the picker, and no part ends up outside the area.
class ScreenFit : public ::testing::Test {
  protected:
    void SetUp() override {
        catalogue = testing::StockCatalogue();
        build = std::make_unique<Build>(*catalogue);
        build->pickGrid.pickList = PickPartGrid::DefaultLists(*catalogue);
        build->pickGrid.MakeTabButtons();
        build->pickGrid.LoadIcons();
    }
    void Fit(Vec2 screen) {
        const BuildLayout::Room room = RoomFor(screen);
        build->FitScreen(screen, room.bottomControlsTop, room.rightControlsLeft);
    }
    std::unique_ptr<PartCatalogue> catalogue;
    std::unique_ptr<Build> build;
};

TEST_F(ScreenFit, TurningTheScreenRefitsPickerAndAreaAndKeepsEveryPartInside) {
    Fit({720, 1280});
    build->camera.position = build->StartCamera();
    EXPECT_EQ(build->pickGrid.width, 2);
    EXPECT_EQ(build->pickGrid.height, 7);
    EXPECT_EQ(build->buildGrid.width(), 30);
    EXPECT_EQ(build->PickerDistance(), 11);
    EXPECT_EQ(build->camera.position.x, 15);

    Fit({1280, 720});
    EXPECT_EQ(build->pickGrid.width, 3);
    EXPECT_EQ(build->pickGrid.height, 4);
    EXPECT_EQ(build->buildGrid.width(), 34);
    const float shift = build->Layout().cameraShift;
    EXPECT_LT(shift, 0);  // the area's left edge moves right, beside the wider picker
    EXPECT_FLOAT_EQ(build->camera.position.x, 15 + shift);
    // Tabs and icons made again for three columns.
    ASSERT_EQ(build->pickGrid.buttons.size(), build->pickGrid.pickList.size());
    for (const auto& tab : build->pickGrid.buttons) EXPECT_FLOAT_EQ(tab.size.x, 1);
    ASSERT_FALSE(build->pickGrid.icons.empty());
    for (const auto& icon : build->pickGrid.icons) {
        EXPECT_LT(icon.column, 3);
        EXPECT_LT(icon.row, 4);
    }

    // A part near the right edge of the wide area, then portrait again.
    build->buildGrid.PlacePart(std::make_unique<PlacedPart>(nullptr, Vec2{32, 0}, Orientation{},
                                                            catalogue->Find("TankSmall")),
                               true);
    ASSERT_EQ(build->buildGrid.parts.size(), 1u);
    const Vec2 placed = build->buildGrid.parts[0]->position;
    Fit({720, 1280});
    EXPECT_EQ(build->pickGrid.width, 2);
    EXPECT_EQ(build->pickGrid.height, 7);
    EXPECT_EQ(build->buildGrid.parts[0]->position.x, placed.x);
    Vec2 lo, hi;
    PartGrid::GetMinMax(build->buildGrid.parts, lo, hi);
    EXPECT_GE(build->buildGrid.width(), hi.x);
    EXPECT_GT(build->buildGrid.width(), 30);
    EXPECT_FLOAT_EQ(build->camera.position.x, 15);
}

TEST_F(ScreenFit, ADesignWiderThanTheAreaOpensWholeUpToTheWidestArea) {
    Fit({720, 1280});
    auto design = [](float farX) {
        return std::string(R"({"saveName":"wide","cameraPosition":{"x":15,"y":9,"z":-26},)") +
               R"("parts":[{"partName":"TankSmall","position":{"x":1,"y":0},)" +
               R"("orientation":{"x":1,"y":1,"z":0}},{"partName":"TankSmall","position":{"x":)" +
               std::to_string(farX) +
               R"(,"y":0},"orientation":{"x":1,"y":1,"z":0}}],"rotation":0})";
    };
    std::string error;
    ASSERT_TRUE(build->LoadSaveText(design(50), &error)) << error;
    ASSERT_EQ(build->buildGrid.parts.size(), 2u);
    EXPECT_EQ(build->buildGrid.parts[0]->position.x, 1);
    EXPECT_EQ(build->buildGrid.parts[1]->position.x, 50);
    Vec2 lo, hi;
    PartGrid::GetMinMax(build->buildGrid.parts, lo, hi);
    EXPECT_EQ(build->buildGrid.width(), std::ceil(hi.x));
    // A design reaching far beyond: the widest area, and every part still there.
    ASSERT_TRUE(build->LoadSaveText(design(100000), &error)) << error;
    EXPECT_EQ(build->buildGrid.width(), BuildLayout::kWidestArea);
    EXPECT_EQ(build->buildGrid.parts.size(), 2u);
    // A narrow one afterwards: back to the screen's own width.
    ASSERT_TRUE(build->LoadSaveText(design(10), &error)) << error;
    EXPECT_EQ(build->buildGrid.width(), 30);
}

}  // namespace
}  // namespace apo::design
