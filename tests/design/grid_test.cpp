/*
 * Drives the build grid by placing, taking, removing, undoing, loading and centring parts, then
 * checks the part lists, icon states and launch warnings that follow. The fixture's parts point
 * into its catalogue; Place hands a part to the shared grid, while Make returns a loose one for
 * tests that need their own list or grid. Expected positions are worked out by hand from simple
 * shapes, a Block being 1 x 1 and a Wide 2 x 1 with the origin at the lower left corner. The last
 * test instead derives contacts from the rectangles and holds the quick distance test to them.
 */
#include "design/part_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "design/launch_check.h"
#include "design/part_connections.h"
#include "test_catalogue.h"

namespace apo::design {
namespace {

class GridTest : public ::testing::Test {
  protected:
    // Must stay declared before grid: members are destroyed in reverse order, so the parts go
    // before the PartData they point to.
    std::unique_ptr<PartCatalogue> catalogue = test::TestCatalogue();
    PartGrid grid{{10, 10}};

    const PartData* Part(const char* name) { return catalogue->Find(name); }
    std::unique_ptr<PlacedPart> Make(const char* name, Vec2 at, Orientation o = {}) {
        return std::make_unique<PlacedPart>(nullptr, at, o, Part(name));
    }
    // The raw pointer is taken before the move empties p. The grid owns the part afterwards, so
    // the pointer is good only while the grid keeps that part, active or pushed aside.
    PlacedPart* Place(const char* name, Vec2 at, Orientation o = {}) {
        auto p = Make(name, at, o);
        PlacedPart* raw = p.get();
        grid.PlacePart(std::move(p), true);
        return raw;
    }
};

TEST_F(GridTest, OverlapNeedsMoreThanAHundredthOfAUnit) {
    struct Case {
        float secondX;
        bool overlap;
    };
    // Blocks are one unit wide, so a second one at 0.98 shares 0.02 and overlaps, while one at
    // 0.995 shares 0.005 and does not.
    for (const Case& c : {Case{1.0f, false}, Case{0.98f, true}, Case{0.995f, false},
                          Case{1.02f, false}, Case{0.5f, true}}) {
        PlacedPart a(nullptr, {0, 0}, {}, Part("Block")),
            b(nullptr, {c.secondX, 0}, {}, Part("Block"));
        EXPECT_EQ(PlacedPart::IsOverplaing(a, b), c.overlap) << c.secondX;
    }
    // Both parts sit at the same origin and still do not overlap, so the answer depends on the
    // part data and not on position alone.
    PlacedPart hollow(nullptr, {0, 0}, {}, Part("Hollow")),
        block(nullptr, {0, 0}, {}, Part("Block"));
    EXPECT_FALSE(PlacedPart::IsOverplaing(hollow, block));
}

TEST_F(GridTest, SurfacesAttachOnTheSameLineOnly) {
    const auto& s = Part("Block")->attachmentSurfaces;  // 0 top, 1 bottom, 2 left, 3 right
    const auto& w = Part("Wide")->attachmentSurfaces;   // 0 top, 1 bottom (2 long)
    // mine and theirs index the surfaces of the base and of the other part; expected is the length
    // the two surfaces share, 0 meaning no contact.
    struct Case {
        const char* what;
        Vec2 otherAt;
        int mine, theirs;
        float expected;
    };
    PlacedPart base(nullptr, {0, 0}, {}, Part("Block"));
    for (const Case& c :
         {Case{"stacked", {0, 1}, 0, 1, 1}, Case{"0.05 higher", {0, 1.05f}, 0, 1, 1},
          Case{"0.2 higher", {0, 1.2f}, 0, 1, 0}, Case{"side by side", {1, 0}, 3, 2, 1},
          Case{"horizontal to vertical", {0, 1}, 0, 2, 0},
          Case{"top to top", {0.5f, 0}, 0, 0, 0.5f}}) {
        PlacedPart other(nullptr, c.otherAt, {}, Part("Block"));
        EXPECT_EQ(PlacedPart::SurfacesConnect(base, s[c.mine], other, s[c.theirs]), c.expected)
            << c.what;
    }
    // [0, 2] against [1.8, 3.8] shares 0.2, rounded to 0; against [1.5, 3.5] 0.5.
    PlacedPart wideA(nullptr, {0, 0}, {}, Part("Wide"));
    PlacedPart wideB(nullptr, {1.8f, 1}, {}, Part("Wide")),
        wideC(nullptr, {1.5f, 1}, {}, Part("Wide"));
    EXPECT_EQ(PlacedPart::SurfacesConnect(wideA, w[0], wideB, w[1]), 0);
    EXPECT_EQ(PlacedPart::SurfacesConnect(wideA, w[0], wideC, w[1]), 0.5f);
    // A Block turned a quarter clockwise about its origin occupies [0, 1] x [-1, 0]; placed at
    // (0, 2) its old right side lies on the base's top and its old left side a unit above.
    PlacedPart turned(nullptr, {0, 2}, {1, 1, -90}, Part("Block"));
    EXPECT_EQ(PlacedPart::SurfacesConnect(base, s[0], turned, s[3]), 1);
    EXPECT_EQ(PlacedPart::SurfacesConnect(base, s[0], turned, s[2]), 0);
}

TEST_F(GridTest, DroppedPartPushesBothNeighboursAsideAndTakingItBackRestoresThem) {
    PlacedPart* a = Place("Block", {2, 0});
    PlacedPart* b = Place("Block", {3, 0});
    // The Wide covers x 2..4, which is the room of both Blocks.
    PlacedPart* wide = Place("Wide", {2, 0});
    ASSERT_EQ(grid.parts.size(), 1u);
    ASSERT_EQ(grid.inactiveParts.size(), 2u);
    // Pushed parts are kept in the order of the active list; their icons get a sorting offset of
    // -50 in place of 0.
    EXPECT_EQ(grid.inactiveParts[0].get(), a);
    EXPECT_EQ(grid.inactiveParts[1].get(), b);
    EXPECT_EQ(grid.parts[0]->partIcon->sortingOffset(), 0);
    EXPECT_EQ(grid.inactiveParts[0]->partIcon->sortingOffset(), -50);

    auto held = grid.TryTakePart({2.5f, 0.5f}, true);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->part->partData, Part("Wide"));
    // The offset is the part's origin measured from the finger: 2 - 2.5 = -0.5.
    EXPECT_EQ(held->holdingOffset.x, -0.5f);
    (void)wide;
    ASSERT_EQ(grid.parts.size(), 2u);
    EXPECT_TRUE(grid.inactiveParts.empty());
    // The very same objects return, in their old order, so pointers to them held elsewhere stay
    // good.
    EXPECT_EQ(grid.parts[0].get(), a);
    EXPECT_EQ(grid.parts[1].get(), b);
}

TEST_F(GridTest, OfTwoOverlappingPushedPartsTheFirstComesBack) {
    Place("Block", {2, 0});
    grid.PlacePart(Make("Block", {2.5f, 0}), false);
    EXPECT_EQ(grid.inactiveParts.size(), 1u);
    Place("Wide", {2, 0});  // pushes the first aside too
    ASSERT_EQ(grid.inactiveParts.size(), 2u);
    // With the Wide gone, the Blocks at 2 and 2.5 would still cover each other over x 2.5..3, so
    // only one can return and the other stays inactive.
    grid.RemovePart(grid.parts[0].get());
    ASSERT_EQ(grid.parts.size(), 1u);
    EXPECT_EQ(grid.parts[0]->position.x, 2.5f);  // pushed aside first
    EXPECT_EQ(grid.inactiveParts.size(), 1u);
}

TEST_F(GridTest, PartsAreKeptInsideTheArea) {
    struct Case {
        Vec2 at;
        Orientation o;
        Vec2 expected;
    };
    // A Wide at x 9.5 would reach 11.5, so it moves back to 8. Mirrored in x it extends to the
    // left of its origin: at 0 it covers -2..0, so its origin has to move to 2.
    for (const Case& c :
         {Case{{9.5f, 0}, {}, {8, 0}}, Case{{-0.5f, -2}, {}, {0, 0}}, Case{{4, 9.5f}, {}, {4, 9}},
          Case{{0, 3}, {-1, 1, 0}, {2, 3}}, Case{{3, 3}, {}, {3, 3}}}) {
        auto p = Make("Wide", c.at, c.o);
        grid.ClampToLimits(*p);
        EXPECT_EQ(p->position.x, c.expected.x);
        EXPECT_EQ(p->position.y, c.expected.y);
    }
}

TEST_F(GridTest, UndoKeepsFifteenSnapshotsAndRestoresPushedPartsAsInactive) {
    // Sixteen Blocks fill cells x 0..9 at y 0 and x 0..5 at y 1, so none pushes another aside.
    for (int i = 0; i < 16; ++i) Place("Block", {float(i % 10), float(i / 10)});
    EXPECT_EQ(grid.undoSaves.size(), PartGrid::kMaxUndoSaves);
    EXPECT_EQ(grid.undoIconAlpha, 0.9f);
    // Each drop saves the state before it. Sixteen drops save the states with 0 to 15 parts, the
    // empty one falls off the end, and fifteen undos therefore stop at one part.
    for (int i = 0; i < 15; ++i) grid.Undo();
    EXPECT_EQ(grid.undoIconAlpha, 0.6f);
    EXPECT_EQ(grid.parts.size(), 1u);  // the oldest snapshot (after the first drop) was dropped
    // Undo with no snapshot left must leave the grid as it is.
    grid.Undo();
    EXPECT_EQ(grid.parts.size(), 1u);

    PartGrid g({10, 10});
    g.PlacePart(Make("Block", {1, 1}), true);
    g.PlacePart(Make("Wide", {1, 1}), true);
    g.PlacePart(Make("Block", {5, 5}), true);
    // Takes back the third drop only. The Block under the Wide was already pushed aside in that
    // snapshot, and must not come back as an active part overlapping the Wide.
    g.Undo();
    ASSERT_EQ(g.parts.size(), 1u);
    ASSERT_EQ(g.inactiveParts.size(), 1u);
    EXPECT_EQ(g.inactiveParts[0]->partData, Part("Block"));
    EXPECT_EQ(g.inactiveParts[0]->partIcon->sortingOffset(), -50);
}

TEST_F(GridTest, TakingFromEmptySpaceMakesNoSnapshot) {
    Place("Block", {1, 1});
    const auto before = grid.undoSaves.size();
    EXPECT_FALSE(grid.TryTakePart({6, 6}, true));
    // A snapshot for a take that found nothing would give the player an undo step with no visible
    // effect.
    EXPECT_EQ(grid.undoSaves.size(), before);
}

TEST_F(GridTest, PointCastWidensBySecondPassAndPrefersDepth) {
    PartList list;
    list.push_back(Make("Block", {0, 0}));
    // The Block ends at x = 1. A point 0.1 outside still hits it, a point 0.3 outside does not.
    EXPECT_NE(PartGrid::PointCastParts({1.1f, 0.5f}, list), nullptr);
    EXPECT_EQ(PartGrid::PointCastParts({1.3f, 0.5f}, list), nullptr);
    list.push_back(Make("Deep", {0, 0}));
    list.push_back(Make("Block", {0, 0}));
    // Three parts lie under the point. The Deep one wins from the middle of the list, so neither
    // the first nor the last entry is preferred.
    EXPECT_EQ(PartGrid::PointCastParts({0.5f, 0.5f}, list), list[1].get());
}

TEST_F(GridTest, AttachmentSpritesFollowNeighbours) {
    PlacedPart* low = Place("Block", {1, 1});
    const auto& icon = *low->partIcon;
    // The two sprites work in opposite senses: the cap at {0} shows while the top is free, the
    // ring at {1} while the bottom is attached.
    EXPECT_TRUE(icon.IsActive({0}));  // free top: cap shown
    EXPECT_FALSE(icon.IsActive({1}));
    PlacedPart* high = Place("Block", {1, 2});
    EXPECT_FALSE(low->partIcon->IsActive({0}));
    EXPECT_TRUE(high->partIcon->IsActive({1}));  // bottom attached: ring shown
    // Removal must refresh the neighbours too, or the lower Block would keep its cap hidden. high
    // no longer belongs to the grid after this call.
    grid.RemovePart(high);
    EXPECT_TRUE(low->partIcon->IsActive({0}));
}

TEST_F(GridTest, LoadBuildMovesDesignsInsideOnly) {
    struct Case {
        float x, y, expectedX, expectedY;
    };
    // A design that already fits keeps its place. Loading is not the same as clamping: the last
    // case ends at y 8.5, whereas ClampToLimits leaves a Wide at 9.
    for (const Case& c :
         {Case{3, 2, 3, 2}, Case{-2, 0, 0, 0}, Case{9.5f, 1, 8, 1}, Case{1, 9.25f, 1, 8.5f}}) {
        PartList parts;
        parts.push_back(Make("Wide", {c.x, c.y}));
        // Each load replaces what the grid held, so parts[0] is the part of the current case.
        grid.LoadBuild(std::move(parts), {});
        EXPECT_EQ(grid.parts[0]->position.x, c.expectedX);
        EXPECT_EQ(grid.parts[0]->position.y, c.expectedY);
    }
    PartList wide;
    wide.push_back(Make("Wide", {-3, 0}));
    wide.push_back(Make("Wide", {12, 0}));
    grid.LoadBuild(std::move(wide), {});
    // The two parts span x -3..14, which is 17 units in an area of 10, so no shift can fit both.
    EXPECT_EQ(grid.parts[0]->position.x, 0);  // too wide: the left edge stays at 0
}

TEST_F(GridTest, PositionForLaunchCentresOnHalfUnits) {
    // Wide blocks spanning x 3..6.5 and y 1..5 move by (-5, -1).
    std::vector<BuildSave::PlacedPartSave> records = {
        {"Wide", {3, 1}, {}}, {"Wide", {4.5f, 4}, {}}, {"Nothing", {7, 7}, {}}};
    // The middle of 3..6.5 is 4.75, which becomes 5 on half units, so x drops by 5; the lowest
    // edge, 1, goes to 0. The unknown part has no size and is left out of the extent, or the
    // middle would lie further right.
    PartGrid::PositionForLaunch(records, *catalogue, 0);
    EXPECT_EQ(records[0].position.x, -2);
    EXPECT_EQ(records[0].position.y, 0);
    EXPECT_EQ(records[1].position.x, -0.5f);
    EXPECT_EQ(records[2].position.x, 2);  // unknown parts still move
    EXPECT_EQ(records[2].position.y, 6);

    // Entirely left of 0: the design still straddles 0.
    std::vector<BuildSave::PlacedPartSave> left = {{"Wide", {-6, -3}, {}}, {"Wide", {-4, -3}, {}}};
    // The span -6..-2 has its middle at -4, so the parts move right by 4, and up by 3 to stand on
    // 0.
    PartGrid::PositionForLaunch(left, *catalogue, 0);
    EXPECT_EQ(left[0].position.x, -2);
    EXPECT_EQ(left[1].position.x, 0);
    EXPECT_EQ(left[0].position.y, 0);

    // Nothing known: nothing moves, nothing becomes NaN.
    std::vector<BuildSave::PlacedPartSave> unknown = {{"Nothing", {1, 2}, {}}};
    PartGrid::PositionForLaunch(unknown, *catalogue, 0);
    EXPECT_EQ(unknown[0].position.x, 1);
    EXPECT_EQ(unknown[0].position.y, 2);
    // Filled with 9 beforehand so that the check sees the function write 0 and not merely leave
    // the value alone.
    Vec2 size{9, 9};
    PartGrid::CenterToPositon(unknown, *catalogue, size, {0, -200});
    EXPECT_EQ(size.x, 0);
    EXPECT_FALSE(std::isnan(unknown[0].position.x));
}

TEST_F(GridTest, CentringReportsTheExtent) {
    std::vector<BuildSave::PlacedPartSave> records = {{"Block", {-5, -5}, {}},
                                                      {"Wide", {2, 3}, {}}};
    Vec2 size;
    // The parts span -5..4 both ways, so the size is 9 and the middle -0.5. Moving that to (0,
    // -200) adds 0.5 to x and takes 199.5 from y.
    PartGrid::CenterToPositon(records, *catalogue, size, {0, -200});
    EXPECT_EQ(size.x, 9);
    EXPECT_EQ(size.y, 9);
    EXPECT_EQ(records[0].position.x, -4.5f);
    EXPECT_EQ(records[0].position.y, -204.5f);
}

TEST_F(GridTest, LaunchChecksInTheirOrder) {
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::NoParts);
    // Each part added from here on answers the warning just seen and so brings out the next one.
    Place("Engine", {1, 0});
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::NoControl);
    EXPECT_FLOAT_EQ(grid.GetThrust(), 100);
    // 100 kN over 9.8 m/s^2 lifts exactly 10.2040816 t.
    Place("Pod", {1, 1});
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::NoParachute);
    Place("Chute", {1, 2});
    EXPECT_TRUE(grid.HasParachute());
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::None);
    EXPECT_FLOAT_EQ(grid.GetMass(), 2.1f);
    EXPECT_FLOAT_EQ(grid.GetTWR(), 100 / 9.8f / 2.1f);

    // An engine with something below it is covered and does not lift.
    grid.ClearBuildSpace();
    Place("Block", {1, 0});
    Place("Engine", {1, 1});
    Place("Pod", {1, 2});
    EXPECT_EQ(grid.GetThrust(), 0);
    // This design has no parachute either, so the thrust warning comes before the parachute
    // warning.
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::LowThrust);
}

TEST_F(GridTest, PartsAreJoinedOnlyWhereSurfacesMeet) {
    // Pod on an engine on a block, a block beside that block (side surfaces meet), a block a
    // hair off to the right of that one (no surface within 0.1), and one block stacked on a
    // stray block. The engine has no side surfaces: a block beside it would not hold.
    Place("Block", {1, 0});
    Place("Engine", {1, 1});
    Place("Pod", {1, 2});
    Place("Block", {2, 0});
    Place("Block", {2, 1});
    Place("Block", {3.2f, 0});
    Place("Block", {6, 6});
    Place("Block", {6, 7});
    // Groups are numbered in the order their first part appears in the list. The Block at 3.2 is
    // 0.2 from its neighbour's edge at 3 and forms group 1 alone; the stray pair is group 2.
    EXPECT_EQ(ConnectionGroups(grid.parts), (std::vector<int>{0, 0, 0, 0, 0, 1, 2, 2}));
    EXPECT_EQ(ConnectedToControl(grid.parts),
              (std::vector<bool>{true, true, true, true, true, false, false, false}));
    EXPECT_EQ(PartsCutOffFromControl(grid.parts), 3);
    // The engine here stands on a Block and there is no parachute, yet neither is reported:
    // detached parts rank above both warnings.
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::Detached);
    EXPECT_FALSE(WarningText(LaunchWarning::Detached).text.empty());

    // Surfaces within 0.1 still join, as the launch's joints do.
    grid.ClearBuildSpace();
    Place("Block", {1, 0});
    Place("Pod", {1, 1.05f});
    EXPECT_EQ(PartsCutOffFromControl(grid.parts), 0);
    // With no control part nothing counts as cut off: the no-control warning says it.
    grid.ClearBuildSpace();
    Place("Block", {1, 0});
    Place("Block", {5, 5});
    EXPECT_EQ(PartsCutOffFromControl(grid.parts), 0);
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::NoControl);
    EXPECT_TRUE(ConnectionGroups({}).empty());
}

TEST_F(GridTest, ADesignWithoutEnginesIsNotToldItsEngineIsTooWeak) {
    // A pod on a block (a rover-like craft): no engine, so no thrust warning.
    Place("Block", {1, 0});
    Place("Pod", {1, 1});
    EXPECT_FALSE(HasEngine(grid));
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::NoParachute);
    // A covered engine is still an engine that cannot lift.
    Place("Engine", {1, 2});
    Place("Pod", {1, 3});
    EXPECT_TRUE(HasEngine(grid));
    EXPECT_EQ(CheckLaunch(grid), LaunchWarning::LowThrust);
}

TEST(LaunchCheck, NaNCannotLiftOff) {
    struct Case {
        float twr;
        bool cannot;
    };
    // Comparisons with NaN are false, so a plain "below 1" test would let NaN pass as able to
    // lift. A ratio of exactly 1 counts as enough.
    for (const Case& c : {Case{std::nanf(""), true}, Case{0.99f, true}, Case{1, false},
                          Case{0, true}, Case{INFINITY, false}}) {
        EXPECT_EQ(CannotLiftOff(c.twr), c.cannot) << c.twr;
    }
    EXPECT_EQ(WarningText(LaunchWarning::NoControl).windowWidth, 1200);
    EXPECT_EQ(WarningText(LaunchWarning::LowThrust).windowHeight, 395);
}

TEST_F(GridTest, HeldPartsTurnAboutTheirPivot) {
    HoldingPart h({-1, -1}, Make("Wide", {0, 0}));
    // The part is not turned yet, so its centre of rotation can be added without Apply.
    const Vec2 pivotFromFinger = h.holdingOffset + Part("Wide")->centerOfRotation;
    h.Rotate90();
    // Turning moves the pivot relative to the origin, so the offset must change to make up for it.
    // With a pivot at (1, 0.5), say, the turn takes it to (0.5, -1) and the offset from (-1, -1)
    // to (-0.5, 0.5).
    const Vec2 after = h.holdingOffset + h.part->orientation.Apply(Part("Wide")->centerOfRotation);
    EXPECT_EQ(after.x, pivotFromFinger.x);
    EXPECT_EQ(after.y, pivotFromFinger.y);
    EXPECT_EQ(h.part->orientation.z, -90);
}

}  // namespace
}  // namespace apo::design

namespace apo::design {
namespace {

// The quick distance test must never hide a real contact: every pair that attaches or
// overlaps (found here from the rectangles directly) is "near".
TEST_F(GridTest, FarApartNeverHidesAContact) {
    const std::vector<Orientation> turns = {{1, 1, 0}, {-1, 1, -90}, {1, -1, -180}, {-1, -1, -270}};
    // Mirroring or turning can swap the two corners, hence the min and max on each axis. Only the
    // first area is used, so the parts tested here should have just one.
    auto box = [](const PlacedPart& p, Vec2& lo, Vec2& hi) {
        const auto& a = p.partData->areas[0];
        const Vec2 c1 = p.GetWorldPosition(a.start), c2 = p.GetWorldPosition(a.start + a.size);
        lo = {std::min(c1.x, c2.x), std::min(c1.y, c2.y)};
        hi = {std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
    };
    int contacts = 0;
    // Four turns at 33 x 33 positions. Steps of 0.25 are exact in float, so the loops do reach 4.
    for (const Orientation& o : turns)
        for (float x = -4; x <= 4; x += 0.25f)
            for (float y = -4; y <= 4; y += 0.25f) {
                PlacedPart a(nullptr, {0, 0}, {}, Part("Wide"));
                PlacedPart b(nullptr, {x, y}, o, Part("Block"));
                Vec2 alo, ahi, blo, bhi;
                box(a, alo, ahi);
                box(b, blo, bhi);
                bool contact = blo.x < ahi.x - 0.01f && alo.x < bhi.x - 0.01f &&
                               blo.y < ahi.y - 0.01f && alo.y < bhi.y - 0.01f;
                for (const auto& s : a.partData->attachmentSurfaces)
                    for (const auto& t : b.partData->attachmentSurfaces)
                        contact = contact || PlacedPart::SurfacesConnect(a, s, b, t) > 0;
                if (!contact) continue;
                ++contacts;
                // Checked one way only: FarApart may call a distant pair near, which costs time,
                // but must not call a touching pair far.
                EXPECT_FALSE(PlacedPart::FarApart(a, b)) << x << " " << y << " " << o.z;
            }
    // Makes sure the loops met enough real contacts for the check above to mean something.
    EXPECT_GT(contacts, 100);
}

}  // namespace
}  // namespace apo::design
