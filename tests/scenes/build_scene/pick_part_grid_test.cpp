// The picker: which cell a point names, its pick and discard areas, icons and tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scenes/build_scene/description_panel.h"
#include "scenes/build_scene/pick_part_grid.h"
#include "ui_test_parts.h"

namespace apo::design {
namespace {

// A picker of three columns by four rows whose top left corner is at (10, 20). Rows run downwards,
// so local y is negative inside, and entries fill a column from top to bottom before the next
// column starts. With all four rows in use, the entry is column * 4 + row.
class Picker : public ::testing::Test {
  protected:
    void SetUp() override {
        catalogue = testing::SquareCatalogue();
        grid.width = 3;
        grid.height = 4;
        grid.position = {10, 20};
        // The list keeps bare pointers, while the catalogue owns the parts. Its five parts repeat,
        // so entries 0 and 5 are the same part.
        PickPartGrid::PickList list{"all", {}};
        // Ten entries: the last column shows entries 8 and 9 only.
        for (int i = 0; i < 10; ++i) list.parts.push_back(catalogue->parts()[i % 5].get());
        grid.pickList = {list};
    }
    // Must outlive every use of the grid's lists, which point into it. Being declared first, it is
    // destroyed after the grid.
    std::unique_ptr<PartCatalogue> catalogue;
    PickPartGrid grid;
};

TEST_F(Picker, APointNamesTheEntryOfItsCell) {
    struct Case {
        Vec2 local;
        int entry;  // -1: nothing is taken
    };
    // The point (1.3, -2.7) lies in column 1, row 2, which gives 1 * 4 + 2 = 6. The point (2.5,
    // -1.5) gives 2 * 4 + 1 = 9, the last entry, and one cell lower would be 10, which the list
    // does not have.
    const Case cases[] = {
        {{1.3f, -2.7f}, 6},  // column 1, row 2
        {{0.5f, -0.5f}, 0},
        {{2.5f, -1.5f}, 9},
        {{2.5f, -2.5f}, -1},  // an empty cell of the short last column
        {{0, 0}, 0},          // the corner is inside
        // On the right border: the last column, never a column that is not shown.
        {{3, -0.5f}, 8},
        // On the bottom border: the last row of that column, not the next column's first.
        {{0.5f, -4}, 3},
        {{3.01f, -0.5f}, -1},  // outside
        {{0.5f, 0.01f}, -1},
    };
    for (const Case& c : cases) {
        auto taken = grid.TryTakePart(grid.position + c.local, {});
        // Cases that take nothing end here, because the checks below dereference the result.
        if (c.entry < 0) {
            EXPECT_FALSE(taken) << c.local.x << "," << c.local.y;
            continue;
        }
        ASSERT_TRUE(taken) << c.local.x << "," << c.local.y;
        EXPECT_EQ(taken->part->partData, grid.pickList[0].parts[static_cast<std::size_t>(c.entry)])
            << c.local.x << "," << c.local.y;
    }
}

TEST_F(Picker, ANewPartHangsItsPivotTwoUnitsAboveTheTouchAndTakesThePickerTurn) {
    grid.orientation.Rotate90();
    auto taken = grid.TryTakePart(grid.position + Vec2{0.5f, -0.5f}, {});
    ASSERT_TRUE(taken);
    const Orientation& o = taken->part->orientation;
    EXPECT_EQ(o.z, -90);
    // The holding offset has to cancel the turned pivot, so adding the two leaves just the fixed
    // distance from the touch: nothing sideways and two units up, whatever the orientation.
    const Vec2 pivot = taken->holdingOffset + o.Apply(taken->part->partData->centerOfRotation);
    EXPECT_FLOAT_EQ(pivot.x, 0);
    EXPECT_FLOAT_EQ(pivot.y, 2);
    // The picker keeps its own orientation object.
    grid.orientation.Rotate90();
    EXPECT_EQ(o.z, -90);
}

TEST_F(Picker, AShortListSpreadsOverEveryColumnWithFewerRows) {
    struct Case {
        int parts, rows;
    };
    // Three columns, at most four rows.
    for (const Case& c :
         {Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{7, 3}, Case{10, 4}, Case{30, 4}, Case{0, 1}}) {
        // Shrinking drops entries from the end and growing fills up with the first part, since
        // only the number of entries matters to the row count. Rows are the entries divided by the
        // columns, rounded up and kept within one to four: 7 / 3 gives 3, 30 / 3 is cut to 4, and
        // an empty list still has one row.
        grid.pickList[0].parts.resize(static_cast<std::size_t>(c.parts),
                                      catalogue->parts()[0].get());
        EXPECT_EQ(grid.Rows(), c.rows) << c.parts;
        grid.LoadIcons();
        // Three columns of four rows hold 12 icons, so a list of 30 entries shows the first
        // screenful only.
        EXPECT_EQ(grid.icons.size(), static_cast<std::size_t>(std::min(c.parts, 12))) << c.parts;
        for (const auto& icon : grid.icons) EXPECT_LT(icon.row, c.rows) << c.parts;
    }
    // Four parts: two rows, so the second column shows entries 2 and 3 and a point below the
    // rows in use takes nothing.
    grid.pickList[0].parts.clear();
    // Four different parts, so that the part taken tells which entry was hit. The point is in
    // column 1, row 0: with two rows in use that is 1 * 2 + 0 = 2, whereas counting four rows to a
    // column would give 4.
    for (int i = 0; i < 4; ++i) grid.pickList[0].parts.push_back(catalogue->parts()[i].get());
    auto taken = grid.TryTakePart(grid.position + Vec2{1.5f, -0.5f}, {});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->part->partData, grid.pickList[0].parts[2]);
    EXPECT_FALSE(grid.TryTakePart(grid.position + Vec2{0.5f, -2.5f}, {}));
    EXPECT_FALSE(grid.IsInsidePickArea(grid.position + Vec2{0.5f, -2.5f}));
}

TEST_F(Picker, TheDiscardAreaWidensTheIconAreaLeftAboveAndBelow) {
    struct Case {
        Vec2 local;
        bool pick, drop;
    };
    // The icons cover x from 0 to 3 and y from -4 to 0, borders included. The pairs of points
    // close in on the discard area's borders: about two units further left, two above and one
    // below, with nothing added on the right.
    const Case cases[] = {
        {{-1.5f, -1}, false, true}, {{-2.5f, -1}, false, false}, {{1, 1.9f}, false, true},
        {{1, 2.1f}, false, false},  {{1, -4.9f}, false, true},   {{1, -5.1f}, false, false},
        {{3, -4}, true, true},      {{3.1f, -1}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.IsInsidePickArea(grid.position + c.local), c.pick)
            << c.local.x << "," << c.local.y;
        EXPECT_EQ(grid.IsInsideDropArea(grid.position + c.local), c.drop)
            << c.local.x << "," << c.local.y;
    }
}

TEST_F(Picker, PicturesFillTheBoxAboveTheNameAlsoWhenTurned) {
    // The first pass checks upright pictures, the second the same ones after a quarter turn.
    for (int turns = 0; turns < 2; ++turns) {
        grid.LoadIcons();
        ASSERT_EQ(grid.icons.size(), 10u);
        for (const auto& icon : grid.icons) {
            // The picture's extent as drawn, from the corners of the part's areas.
            Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
            // Two opposite corners of each area are enough: a quarter turn keeps its sides
            // parallel to the axes, so these corners still span the whole rectangle.
            for (const auto& area : icon.partData->areas)
                for (Vec2 corner : {area.start, area.start + area.size}) {
                    const Vec2 at =
                        icon.icon->position + icon.icon->orientation.Apply(corner) * icon.scale.x;
                    lo = {std::min(lo.x, at.x), std::min(lo.y, at.y)};
                    hi = {std::max(hi.x, at.x), std::max(hi.y, at.y)};
                }
            // A cell reaches from -row down to -row - 1 with a margin of 0.05 at both ends. The
            // name takes kBand above the lower margin, and the picture gets what is left up to
            // -row - 0.05.
            const float bandTop = -icon.row - 0.95f + PickerLabels::kBand;
            SCOPED_TRACE(icon.partData->name);
            EXPECT_NEAR((lo.x + hi.x) / 2, icon.column + 0.5f, 1e-5);
            EXPECT_NEAR((lo.y + hi.y) / 2, -icon.row - PickPartGrid::kPictureCentreDown, 1e-5);
            EXPECT_GE(lo.y, bandTop - 1e-5);  // clear of the name
            EXPECT_LE(hi.y, -icon.row - 0.05f + 1e-5f);
            EXPECT_LE(hi.x - lo.x, PickPartGrid::kCellFill + 1e-5f);
            // As large as the box allows, in one direction at least.
            EXPECT_TRUE(std::abs(hi.x - lo.x - PickPartGrid::kCellFill) < 1e-4f ||
                        std::abs(hi.y - lo.y - PickPartGrid::kPictureFill) < 1e-4f)
                << hi.x - lo.x << " x " << hi.y - lo.y;
            EXPECT_EQ(icon.icon->orientation, grid.orientation);
        }
        // Takes effect when LoadIcons runs again at the top of the loop, which must give the icons
        // the new orientation and a matching position.
        grid.orientation.Rotate90();
    }
    // An authored scale that already fits is kept.
    PartData small = *grid.pickList[0].parts[0];
    // Set on a copy, so the catalogue's own part keeps its scale.
    small.pickGridScale = 0.5f;
    EXPECT_FLOAT_EQ(PickPartGrid::IconScale(small), 0.5f);
}

TEST_F(Picker, ThePanelReachesOverEveryTab) {
    grid.pickList.push_back({"more", {catalogue->parts()[0].get()}});
    grid.pickList.push_back({"yet more", {catalogue->parts()[1].get()}});
    grid.pickList.push_back({"last", {catalogue->parts()[2].get()}});
    // Four tabs over one, two and four columns. The expected height is the highest top edge among
    // the buttons actually made, so it holds for any arrangement of them.
    for (const int columns : {1, 2, 4}) {
        grid.width = columns;
        grid.MakeTabButtons();
        float top = 0;
        for (const auto& b : grid.buttons) top = std::max(top, b.localPosition.y + b.size.y);
        EXPECT_FLOAT_EQ(grid.TabsTop(), top) << columns;
    }
    grid.buttons.clear();
    // Without tabs the height falls back to one unit rather than zero.
    EXPECT_FLOAT_EQ(grid.TabsTop(), 1);
}

TEST_F(Picker, TabsSelectTheirListAndBadIdsAreIgnored) {
    // The second list has one entry against ten in the first, so the icon count further down shows
    // that choosing a tab also reloads the icons.
    grid.pickList.push_back({"two", {catalogue->parts()[4].get()}});
    grid.MakeTabButtons();
    ASSERT_EQ(grid.buttons.size(), 2u);
    const auto& tab = grid.buttons[1];
    const auto* hit = grid.PointCastButtons(grid.position + tab.localPosition + tab.size * 0.5f);
    // Compared by address: the hit is a pointer into grid.buttons, good only while that vector is
    // left alone.
    ASSERT_EQ(hit, &tab);
    hit->customEvent();
    EXPECT_EQ(grid.selectedListId, 1);
    EXPECT_EQ(grid.icons.size(), 1u);
    grid.SelectPickList(7);
    grid.SelectPickList(-1);
    EXPECT_EQ(grid.selectedListId, 1);
    // Hidden tabs are not hit; buttons may extend either way from their position.
    grid.buttons[1].visible = false;
    EXPECT_EQ(grid.PointCastButtons(grid.position + tab.localPosition + tab.size * 0.5f), nullptr);
    // With a negative size the button covers -1 to 0 on both axes. The point tested lies on its
    // lower edge, which counts as inside.
    PickPartGrid::Button backwards;
    backwards.localPosition = {0, 0};
    backwards.size = {-1, -1};
    grid.buttons = {backwards};
    EXPECT_NE(grid.PointCastButtons(grid.position + Vec2{-0.5f, -1}), nullptr);
}

TEST_F(Picker, StockListsOfferEveryPartThatIsNotHidden) {
    auto stock = testing::StockCatalogue();
    const auto lists = PickPartGrid::DefaultLists(*stock);
    std::size_t offered = 0, shown = 0;
    for (const auto& list : lists) offered += list.parts.size();
    for (const auto& d : stock->parts()) shown += d->hidden ? 0 : 1;
    // Compares totals over all lists, so a part offered twice would raise the left side. The loop
    // below makes sure that no hidden part makes up the number.
    EXPECT_EQ(offered, shown);
    for (const auto& list : lists)
        for (const PartData* d : list.parts) EXPECT_FALSE(d->hidden) << d->name;
}

TEST(DescriptionPanel, GrowsByALinePerSlash) {
    struct Case {
        const char* raw;
        float height;
    };
    // The box starts at 55 and gains 32 for each slash: one gives 87, two give 119. An ampersand
    // adds nothing, and the width stays the same.
    const Case cases[] = {{"", 55}, {"a/b", 87}, {"质量: 1t/b/c", 119}, {"a&b", 55}};
    for (const Case& c : cases) {
        const Vec2 size = DescriptionPanel::BackgroundSize(c.raw);
        EXPECT_EQ(size.x, 445) << c.raw;
        EXPECT_EQ(size.y, c.height) << c.raw;
    }
}

}  // namespace
}  // namespace apo::design
