// Part pictures as draw items: shown nodes only, placed, mirrored and turned as the part.
#include <gtest/gtest.h>

#include "design/part_icon.h"
#include "scenes/build_scene/ui_test_parts.h"
#include "ui/part_drawing.h"

namespace apo::design {
namespace {

// Drawn whole, this picture gives three items: the square's fill, its outline and the cap. The
// square's fill is mesh 0 and the cap mesh 1, and the tests index the draw list by that order.
ArtNode Square() {
    ArtNode root;
    ArtShape s;
    s.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    s.fill = {1, 0, 0, 1};
    s.outlineWidth = 0.1f;
    root.shapes = {s};
    ArtNode cap;
    cap.position = {0, 1};
    ArtShape c;
    c.kind = ArtShape::Kind::Circle;
    c.radius = 0.25f;
    c.fill = {0, 0, 1, 1};
    cap.shapes = {c};
    // The build colour's blue of 0.5 differs from the fill's blue of 1, so one channel tells which
    // of the two was drawn.
    cap.hasBuildColor = true;
    cap.buildColor = {0.5f, 0.5f, 0.5f, 1};
    root.children = {cap};
    return root;
}

TEST(PartDrawing, PlacesMirrorsAndTurnsThePicture) {
    struct Case {
        const char* name;
        Orientation o;
        Vec2 corner;  // where the picture's (1, 0) lands, from the position
    };
    // The last case fixes the order of the steps: mirroring first takes (1, 0) to (-1, 0), and 90
    // degrees counter-clockwise then gives (0, -1). Turning first would end at (0, 1).
    const Case cases[] = {
        {"plain", {1, 1, 0}, {1, 0}},
        {"mirrored", {-1, 1, 0}, {-1, 0}},
        {"quarter clockwise", {1, 1, -90}, {0, -1}},
        {"mirrored and turned", {-1, 1, 90}, {0, -1}},
    };
    for (const Case& c : cases) {
        render::DrawList list;
        ArtPlacement p;
        p.position = {5, 7};
        p.orientation = c.o;
        p.scale = {2, 2};
        DrawArt(list, Square(), p);
        ASSERT_FALSE(list.Meshes().empty()) << c.name;
        const render::Mesh& mesh = list.Meshes()[0];
        // Vertex 1 is the square's (1, 0) corner as long as the mesh keeps the order of the
        // shape's points. Scale acts before position, so the quarter clockwise case lands at (5, 7
        // - 2) = (5, 5).
        const Vec2 at = mesh.transform.Apply(mesh.vertices[1].position);
        EXPECT_NEAR(at.x, 5 + 2 * c.corner.x, 1e-5) << c.name;
        EXPECT_NEAR(at.y, 7 + 2 * c.corner.y, 1e-5) << c.name;
        // Outline widths follow the scale.
        ASSERT_FALSE(list.Lines().empty()) << c.name;
        EXPECT_NEAR(list.Lines()[0].width, 0.2f, 1e-5) << c.name;
    }
}

TEST(PartDrawing, HiddenNodesAndBuildColours) {
    ArtNode art = Square();
    render::DrawList list;
    ArtPlacement p;
    EXPECT_EQ(DrawArt(list, art, p), 3);                 // square, its outline, the cap
    EXPECT_EQ(list.Meshes()[1].vertices[0].color.b, 1);  // no grid colouring in the picker
    // Without clearing, index 1 would still find the cap of the previous drawing.
    list.Clear();
    p.forGrid = true;
    DrawArt(list, art, p);
    EXPECT_EQ(list.Meshes()[1].vertices[0].color.b, 0.5f);
    EXPECT_EQ(list.Meshes()[0].vertices[0].color.r, 1);  // only the node with a colour
    art.children[0].active = false;
    list.Clear();
    EXPECT_EQ(DrawArt(list, art, p), 2);
    art.active = false;
    list.Clear();
    EXPECT_EQ(DrawArt(list, art, p), 0);
}

TEST(PartDrawing, AttachmentCapsFollowTheIcon) {
    auto catalogue = testing::StockCatalogue();
    const PartData* tank = catalogue->Find("TankMedium");
    ASSERT_NE(tank, nullptr);
    // With no attachment sprites the loop below would switch nothing off, and the two drawings
    // could not differ.
    ASSERT_FALSE(tank->attachmentSprites.empty());
    PartIcon icon(*tank, 0);
    render::DrawList all, capless;
    DrawPartIcon(all, icon, *tank, {});
    // Nodes are switched off by path on the icon, between two drawings of that same icon.
    for (const auto& sprite : tank->attachmentSprites) icon.SetActive(sprite.path, false);
    DrawPartIcon(capless, icon, *tank, {});
    EXPECT_LT(capless.Size(), all.Size());
}

// One coordinate that is not a number is enough to reject the whole picture, outline and child
// included.
TEST(PartDrawing, NonFinitePlacementsDrawNothing) {
    render::DrawList list;
    ArtPlacement p;
    p.position = {NAN, 0};
    EXPECT_EQ(DrawArt(list, Square(), p), 0);
}

}  // namespace
}  // namespace apo::design
