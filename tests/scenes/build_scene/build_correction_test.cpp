// Correction of a held part: half-unit rounding, half a unit out of overlap, snapping.
#include <gtest/gtest.h>

#include "scenes/build_scene/build.h"
#include "ui_test_parts.h"

namespace apo::design {
namespace {

class Correction : public ::testing::Test {
  protected:
    void SetUp() override {
        catalogue = testing::SquareCatalogue();
        build = std::make_unique<Build>(*catalogue);
    }
    void Place(const char* name, Vec2 at, Orientation o = {}) {
        build->buildGrid.PlacePart(
            std::make_unique<PlacedPart>(nullptr, at, o, catalogue->Find(name)), true);
    }
    void Hold(const char* name, Orientation o = {}) {
        build->holdingParts[0] = HoldingPart(
            {0, 0}, std::make_unique<PlacedPart>(nullptr, Vec2{0, 0}, o, catalogue->Find(name)));
    }
    std::unique_ptr<PartCatalogue> catalogue;
    std::unique_ptr<Build> build;
};

struct Case {
    const char* name;
    Vec2 held;
    Vec2 expected;
};

TEST_F(Correction, RoundsToHalfUnitsOnAnEmptyGrid) {
    Hold("Box");
    // Doubled values ending in .5 go to the even integer.
    const Case cases[] = {
        {"plain", {3.2f, 3.3f}, {3, 3.5f}},
        {"halves to even", {3.25f, 3.75f}, {3, 4}},
        {"negative quarter", {-0.25f, 0.75f}, {0, 1}},
        {"negative", {-0.75f, 1.3f}, {-1, 1.5f}},
        {"on the grid", {7.5f, 2}, {7.5f, 2}},
    };
    for (const Case& c : cases) {
        const Vec2 got = build->GetAutoCorrect(c.held, 0);
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
}

TEST_F(Correction, StepsHalfAUnitOutOfOverlapTowardsTheLeaningSide) {
    Place("Box", {5, 5});
    Hold("Box");
    const Case cases[] = {
        // Leaning up: half a unit higher is free.
        {"up", {5.4f, 5.6f}, {5.5f, 6}},
        // Leaning down-left: lower and left still overlap; then up is tried.
        {"down then up", {5.4f, 5.4f}, {5.5f, 6}},
        {"right", {5.6f, 5.5f}, {6, 5.5f}},
        {"left", {4.4f, 5.5f}, {4, 5.5f}},
        // Right on top: no half step frees it, so it stays (and would push the part aside).
        {"stuck", {5, 5}, {5, 5}},
        {"free already", {3, 5}, {3, 5}},
    };
    for (const Case& c : cases) {
        const Vec2 got = build->GetAutoCorrect(c.held, 0);
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
}

struct SnapCase {
    const char* name;
    const char* placed;
    Vec2 placedAt;
    Vec2 held;
    Vec2 expected;
};

TEST_F(Correction, SnapsMatchingPointsWithinRange) {
    const SnapCase cases[] = {
        // Held bottom point (6, 6) against the placed top point.
        {"0.3 apart pulls exactly", "Tank", {5.2f, 5}, {5.5f, 6}, {5.2f, 6}},
        {"0.6 apart does not", "Tank", {4.9f, 5}, {5.5f, 6}, {5.5f, 6}},
        {"0.5 apart pulls", "Tank", {5, 5}, {5.5f, 6}, {5, 6}},
        {"other type never pulls", "Sep", {5.2f, 5}, {5.5f, 6}, {5.5f, 6}},
        {"already on the point", "Tank", {5.5f, 5}, {5.5f, 6}, {5.5f, 6}},
    };
    for (const SnapCase& c : cases) {
        SetUp();
        Place(c.placed, c.placedAt);
        Hold("Tank");
        const Vec2 got = build->GetAutoCorrect(c.held, 0);
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.name;
    }
}

TEST_F(Correction, SnapsOnlyAlongTheAllowedScreenAxisOfTurnedParts) {
    // Points that allow part-local x only; both parts turned a quarter clockwise, so local x
    // runs along screen y.
    const Orientation turned(1, 1, -90);
    Place("Rail", {5, 5}, turned);
    Hold("Rail", turned);
    // Placed top point at (6, 4.5); held bottom point half a unit above it: pulled down.
    Vec2 got = build->GetAutoCorrect({6, 5.4f}, 0);
    EXPECT_EQ(got.x, 6);
    EXPECT_EQ(got.y, 5);
    // Half a unit to the right of it: no pull along screen x.
    got = build->GetAutoCorrect({6.5f, 5}, 0);
    EXPECT_EQ(got.x, 6.5f);
    EXPECT_EQ(got.y, 5);
}

TEST_F(Correction, SnapIsRefusedWhereThePulledPartWouldOverlap) {
    Place("Tank", {5, 5});
    Place("Box", {4, 6});  // sits where a pull to the left would put the held part
    Hold("Tank");
    const Vec2 got = build->GetAutoCorrect({4.6f, 6}, 0);
    // Rounded to (4.5, 6): it overlaps the box, steps right to (5, 6), which snaps exactly.
    EXPECT_EQ(got.x, 5);
    EXPECT_EQ(got.y, 6);
}

TEST_F(Correction, APartDroppedAHairAwayStepsHalfAUnitToAttach) {
    // Boxes attach by their top and bottom edges only; a placed box at (5, 5).
    const Case cases[] = {
        // About 16 pixels (0.35 units) above: rounds to half a unit above, then attaches.
        {"above", {5.1f, 6.35f}, {5, 6}},
        {"below", {5.2f, 3.65f}, {5, 4}},
        // Already attached or far away: left where it rounds.
        {"attached", {5.4f, 6.1f}, {5.5f, 6}},
        {"far", {5, 8.3f}, {5, 8.5f}},
        // Beside it, the sides do not attach and no half step makes them: it stays.
        {"beside", {6.2f, 5}, {6, 5}},
        // Half a unit up and to the side: the step down attaches along half the edge.
        {"diagonal", {5.6f, 6.4f}, {5.5f, 6}},
    };
    for (const Case& c : cases) {
        SetUp();
        Place("Box", {5, 5});
        Hold("Box");
        const Vec2 got = build->GetAutoCorrect(c.held, 0);
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
    // Snap points of different types do not stop it: a tank a hair above a separator.
    SetUp();
    Place("Sep", {5, 5});
    Hold("Tank");
    Vec2 tank = build->GetAutoCorrect({5, 6.35f}, 0);
    EXPECT_EQ(tank.x, 5);
    EXPECT_EQ(tank.y, 6);
    // Where the attaching step would overlap another part, the part stays.
    SetUp();
    Place("Box", {5, 5});
    Place("Box", {6, 5.5f});
    Hold("Box");
    const Vec2 got = build->GetAutoCorrect({5.6f, 6.4f}, 0);
    EXPECT_EQ(got.x, 5.5f);
    EXPECT_EQ(got.y, 6.5f);
}

TEST_F(Correction, NonFiniteTouchesAreLeftAlone) {
    Hold("Box");
    const Vec2 got = build->GetAutoCorrect({NAN, 2}, 0);
    EXPECT_TRUE(std::isnan(got.x));
    // Nothing held: the position comes back unchanged.
    EXPECT_EQ(build->GetAutoCorrect({1.3f, 1.3f}, 3).x, 1.3f);
}

}  // namespace
}  // namespace apo::design
