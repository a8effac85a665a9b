// The software renderer: where things land in the picture, text, render targets, and that the
// same list always gives the same bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"

namespace apo::render {
namespace {

// Draws small lists of items into an offscreen picture and probes single pixels of the result.
// Most tests follow one path: fill a DrawList, Draw it with a camera, ReadPixels, then look up
// points with y up from the bottom. World items pass through the camera, at 10 pixels per metre
// where the orthographic helper is used, while screen items are placed directly in pixels. Probes
// mostly sit a pixel or more away from an edge, so that rounding at the border does not decide a
// test.
constexpr int kW = 160, kH = 240;

// The black clear colour is what lets a zero channel mean that nothing of that colour was drawn.
// The check is an EXPECT because ASSERT returns without a value and does not compile in a function
// that has to return one.
std::unique_ptr<Renderer> MakeRenderer() {
    Renderer::Options options;
    options.clearColor = Color::Black();
    auto r = Renderer::Offscreen(kW, kH, options);
    EXPECT_NE(r, nullptr);
    return r;
}

// Pixel (x, y) with y up from the bottom, as 0xRRGGBBAA.
std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y, int w = kW, int h = kH) {
    // Rows are stored from the top, so (0, 0) is element 239 * 160 = 38240, the start of the last
    // row.
    return pixels[static_cast<std::size_t>(h - 1 - y) * w + x];
}
// Red is the top byte and alpha the lowest: 0xFF0000FF gives 255 here and 0 for green and blue.
int Red(std::uint32_t p) {
    return (p >> 24) & 0xFF;
}
int Green(std::uint32_t p) {
    return (p >> 16) & 0xFF;
}
int Blue(std::uint32_t p) {
    return (p >> 8) & 0xFF;
}

// The size is half the visible height: 240 / (2 * 12) = 10 pixels per metre. The viewport is left
// unset, so a test that calls WorldToScreen itself has to fill it in first.
Camera OrthoCamera() {
    Camera cam;
    cam.orthographic = true;
    cam.orthographicSize = 12;  // 240 px high: 10 px per metre
    cam.position = {0, 0, -10};
    return cam;
}

TEST(Renderer, ScreenSpriteCoversExactlyItsRectangle) {
    auto r = MakeRenderer();
    DrawList list;
    Sprite s;
    s.space = Space::Screen;
    s.position = {20, 30, 0};
    s.pivot = {0, 0};
    // With the zero pivot the sprite covers x 20 to 60 and y 30 to 40; the probes lie just inside
    // two opposite corners and just outside three sides.
    s.size = {40, 10};
    s.color = Color{1, 0, 0, 1};
    list.Add(s);
    r->Draw(list, Camera{});
    const auto px = r->ReadPixels();
    ASSERT_EQ(px.size(), std::size_t(kW) * kH);
    EXPECT_EQ(Red(At(px, 21, 31)), 255);
    EXPECT_EQ(Red(At(px, 58, 38)), 255);
    EXPECT_EQ(Red(At(px, 18, 31)), 0);  // left of it
    EXPECT_EQ(Red(At(px, 30, 42)), 0);  // above it
    EXPECT_EQ(Red(At(px, 62, 35)), 0);  // right of it
}

TEST(Renderer, WorldSpriteLandsWhereTheCameraProjectsIt) {
    auto r = MakeRenderer();
    Camera cam = OrthoCamera();
    cam.position = {5, 0, -10};
    // Needed for the direct WorldToScreen call below, which has to map to the same 160 by 240
    // picture.
    cam.viewport = {kW, kH};
    DrawList list;
    Sprite s;
    s.position = {0, 0, 0};  // world origin: 5 m left of the camera centre
    s.size = {2, 2};
    s.color = Color{0, 1, 0, 1};
    list.Add(s);
    r->Draw(list, cam);
    const auto px = r->ReadPixels();
    const Vec3 centre = cam.WorldToScreen({0, 0, 0});  // with the viewport the renderer uses
    EXPECT_NEAR(centre.x, 80 - 50, 1e-3);
    EXPECT_EQ(Green(At(px, 30, 120)), 255);
    // The sprite is 20 pixels wide around x = 30, so it ends at 40 and 42 is clear. The next
    // probe, at the picture's centre, would be green if the camera's position were ignored.
    EXPECT_EQ(Green(At(px, 30 + 12, 120)), 0);
    EXPECT_EQ(Green(At(px, 80, 120)), 0);
}

TEST(Renderer, InterfaceDrawsOverTheWorldAndLayersOrderWithinEach) {
    auto r = MakeRenderer();
    DrawList list;
    Sprite ui;
    ui.space = Space::Screen;
    ui.position = {80, 120, 0};
    ui.size = {20, 20};
    ui.color = Color{0, 0, 1, 1};
    ui.sorting.layer = -100;  // still above any world item
    Sprite world;
    world.position = {0, 0, 0};
    world.size = {10, 10};
    world.color = Color{1, 0, 0, 1};
    world.sorting.layer = 100;
    // A copy with the same place and size, so only the layer can decide which of the two is seen.
    Sprite lowWorld = world;
    lowWorld.color = Color{0, 1, 0, 1};
    lowWorld.sorting.layer = 5;  // added later but below the red one
    list.Add(ui);
    list.Add(world);
    list.Add(lowWorld);
    r->Draw(list, OrthoCamera());
    const auto px = r->ReadPixels();
    EXPECT_EQ(Blue(At(px, 80, 120)), 255);
    EXPECT_EQ(Red(At(px, 80, 120)), 0);
    // The world squares span x 30 to 130 and the interface square 70 to 90, so x = 110 shows the
    // world alone.
    EXPECT_EQ(Red(At(px, 80 + 30, 120)), 255);  // world red shows beside the interface square
    EXPECT_EQ(Green(At(px, 80 + 30, 120)), 0);
}

TEST(Renderer, TiledSpriteRepeatsTheTexture) {
    auto r = MakeRenderer();
    // 4x1 texture: red, green, blue, white; tiled every 20 px over 80 px, so each texel covers
    // five pixels of each tile.
    const TextureId tex = r->CreateTexture(4, 1, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF});
    ASSERT_NE(tex, 0);
    DrawList list;
    Sprite s;
    s.space = Space::Screen;
    s.texture = tex;
    s.position = {0, 0, 0};
    s.pivot = {0, 0};
    s.size = {80, 10};
    s.tiled = true;
    s.tileSize = {20, 10};
    list.Add(s);
    r->Draw(list, Camera{});
    const auto px = r->ReadPixels();
    const std::uint32_t texel[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    for (int x = 0; x < 80; ++x) {
        // For x = 47 the place within the tile is 7, and 7 / 5 = 1 selects the green texel; 7 % 5
        // = 2 is clear of the texel's borders.
        const int local = x % 20;
        if (local % 5 == 0 || local % 5 == 4) continue;  // texel borders may round either way
        EXPECT_EQ(At(px, x, 5), texel[local / 5]) << "x " << x;
    }
    EXPECT_EQ(At(px, 82, 5), 0x000000FFu);  // nothing past the sprite
}

TEST(Renderer, LineHasItsWidthInPixels) {
    auto r = MakeRenderer();
    DrawList list;
    Line l;
    l.space = Space::Screen;
    l.points = {{10, 100}, {150, 100}};
    l.width = 8;
    l.color = Color::White();
    list.Add(l);
    r->Draw(list, Camera{});
    const auto px = r->ReadPixels();
    int lit = 0;
    // Counts lit rows in one column far from the line's ends. The line spans y 96 to 104, and the
    // tolerance of one allows for how its edge rows round.
    for (int y = 80; y < 120; ++y) lit += Red(At(px, 80, y)) > 128;
    EXPECT_NEAR(lit, 8, 1);
}

TEST(Renderer, ChineseTextIsDrawnWithTheRequestedAlignment) {
    auto r = MakeRenderer();
    ASSERT_TRUE(r->FontLoaded());
    const Vec2 size = r->MeasureText("无控制设备", 24);
    // CJK glyphs are about one em wide each.
    EXPECT_NEAR(size.x, 5 * 24, 12);
    EXPECT_GT(size.y, 20);
    EXPECT_GT(r->Advance(U'无', 24), r->Advance(U'i', 24));

    DrawList list;
    Text t;
    t.text = "无控制设备";
    t.position = {80, 120, 0};
    t.size = 24;
    // The anchor becomes the right end of the text. At about 120 pixels wide it begins near x =
    // -40, so only the part from x = 0 to 80 is in the picture to be counted.
    t.align = Text::Align::Right;
    t.valign = Text::VAlign::Middle;
    list.Add(t);
    r->Draw(list, Camera{});
    const auto px = r->ReadPixels();
    int left = 0, right = 0;
    // The rows reach 20 pixels either side of the anchor, enough for 24 pixel text centred on it.
    for (int y = 100; y < 140; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (Red(At(px, x, y)) > 100) (x < 80 ? left : right)++;
        }
    }
    EXPECT_GT(left, 200);  // strokes of five glyphs, all left of the anchor
    EXPECT_EQ(right, 0);
}

TEST(Renderer, RenderTargetKeepsItsOwnPicture) {
    auto r = MakeRenderer();
    const TextureId target = r->CreateTarget(32, 16);
    ASSERT_NE(target, 0);
    DrawList list;
    Sprite s;
    s.space = Space::Screen;
    s.position = {16, 8, 0};
    s.size = {32, 16};
    s.color = Color{0, 0, 1, 1};
    list.Add(s);
    r->Draw(list, Camera{}, target);
    const auto pixels = r->ReadPixels(target);
    ASSERT_EQ(pixels.size(), 32u * 16u);
    // Row 8, column 16 is the middle of the target, which the sprite fills completely, so the
    // order of the rows does not matter here.
    EXPECT_EQ(Blue(pixels[8 * 32 + 16]), 255);
    // The main picture was not touched by drawing into the target.
    DrawList empty;
    // An empty list still has to produce a picture, a cleared one; blue at (16, 8) would mean the
    // target's drawing had reached it.
    r->Draw(empty, Camera{});
    EXPECT_EQ(Blue(At(r->ReadPixels(), 16, 8)), 0);
    EXPECT_EQ(r->TextureSize(target).x, 32);
}

TEST(Renderer, UnusableItemsAreSkippedNotDrawnAsGarbage) {
    auto r = MakeRenderer();
    DrawList list;
    Sprite nan;
    nan.space = Space::Screen;
    nan.position = {NAN, 10, 0};
    nan.size = {1e30f, 1e30f};
    list.Add(nan);
    Mesh badIndex;
    badIndex.space = Space::Screen;
    badIndex.vertices = {
        {{0, 0}, Color::White(), {}}, {{10, 0}, Color::White(), {}}, {{0, 10}, Color::White(), {}}};
    // Index 7 is past the three vertices, so following it would read outside the array.
    badIndex.indices = {0, 1, 7};
    list.Add(badIndex);
    Sprite missingTexture;
    missingTexture.texture = 999;
    list.Add(missingTexture);
    Sprite huge;  // far beyond the screen on every side: clipped, and fills everything
    huge.space = Space::Screen;
    huge.position = {80, 120, 0};
    // Large enough that the picture stays deep inside the sprite even when it is turned by 10
    // degrees.
    huge.size = {1e7f, 1e7f};
    huge.rotation = 10;
    huge.color = Color{0, 1, 0, 1};
    list.Add(huge);
    r->Draw(list, Camera{});
    const auto px = r->ReadPixels();
    // Two opposite corners show that clipping kept the whole picture covered, and that the
    // unusable items added earlier did not stop the drawing.
    EXPECT_EQ(Green(At(px, 0, 0)), 255);
    EXPECT_EQ(Green(At(px, kW - 1, kH - 1)), 255);
    EXPECT_EQ(Red(At(px, 2, 2)), 0);
}

TEST(Renderer, SpriteOnANodeFollowsTheNodeAndHidesWithIt) {
    engine::Scene scene("S");
    engine::Node* parent = scene.CreateNode("parent");
    parent->localPosition = {3, 0, 0};
    parent->localRotation = 90;
    engine::Node* child = scene.CreateNode("child", parent);
    child->localPosition = {2, 0, 0};  // world (3, 2) after the quarter turn
    // The order is set on the node, not on the sprite, and is expected to arrive in the sprite
    // that DrawScene adds.
    child->sortingOrder = 4;
    auto* sr = child->AddComponent<SpriteRenderer>();
    sr->sprite.size = {2, 1};
    sr->sprite.color = Color{1, 0, 0, 1};
    DrawList list;
    DrawScene(scene, list);
    ASSERT_EQ(list.Sprites().size(), 1u);
    const Sprite& s = list.Sprites()[0];
    EXPECT_NEAR(s.position.x, 3, 1e-5);
    EXPECT_NEAR(s.position.y, 2, 1e-5);
    EXPECT_NEAR(s.rotation, 90, 1e-5);
    EXPECT_EQ(s.sorting.order, 4);

    auto r = MakeRenderer();
    Camera cam = OrthoCamera();
    // World (3, 2) at 10 pixels per metre from the centre (80, 120) is (80 + 30, 120 + 20) = (110,
    // 140).
    cam.viewport = {kW, kH};
    r->Draw(list, cam);
    // Turned a quarter, the 2x1 sprite is 10 px wide and 20 px high around (110, 140).
    const auto px = r->ReadPixels();
    // Both probes are 8 pixels from the centre and tell the turn apart: unturned, the sprite would
    // reach 10 pixels sideways and only 5 upwards, so each of the two results would be reversed.
    EXPECT_EQ(Red(At(px, 110, 148)), 255);
    EXPECT_EQ(Red(At(px, 118, 140)), 0);

    // Only the parent is switched off; the child's sprite has to vanish with it, leaving the list
    // empty.
    parent->SetActive(false);
    DrawList hidden;
    DrawScene(scene, hidden);
    EXPECT_EQ(hidden.Size(), 0u);
}

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty string,
// not an error, so the caller has to check the size.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Renderer, SameListGivesByteIdenticalPngs) {
    // Per process: another run of the suite may be writing its own shots at the same time.
    const auto dir =
        std::filesystem::temp_directory_path() / ("apo-render-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string files[2];
    for (int run = 0; run < 2; ++run) {
        // A new renderer for each run, so nothing kept from the first picture can help the second
        // to match.
        auto r = MakeRenderer();
        DrawList list;
        for (int i = 0; i < 30; ++i) {
            Sprite s;
            s.position = {i * 0.7f - 10, std::sin(i * 0.5f) * 8, 0};
            s.rotation = i * 13.0f;
            s.size = {1.5f, 0.8f};
            // The sprites are translucent, so where they overlap a different drawing order would
            // change the blended bytes.
            s.color = Color{i / 30.0f, 0.5f, 1 - i / 30.0f, 0.7f};
            list.Add(s);
        }
        Text t;
        t.text = "第 7 帧 Apoapsis";
        t.position = {80, 200, 0};
        t.size = 18;
        t.align = Text::Align::Center;
        list.Add(t);
        Camera cam;
        cam.position = {0, 0, -20};
        cam.roll = 12;
        r->Draw(list, cam);
        files[run] = (dir / ("shot" + std::to_string(run) + ".png")).string();
        ASSERT_TRUE(r->SavePng(files[run]));
    }
    const std::string a = ReadFile(files[0]), b = ReadFile(files[1]);
    // Checked before the comparison matters, because two unreadable files would also be equal.
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a.substr(1, 3), "PNG");
    EXPECT_TRUE(a == b);
    std::filesystem::remove_all(dir);
}

TEST(Renderer, MissingFontLeavesTextOutButDrawsTheRest) {
    Renderer::Options options;
    options.fontPath = "/nonexistent/font.ttf";
    auto r = Renderer::Offscreen(kW, kH, options);
    // A font that cannot be loaded must not prevent the renderer from being created; it only shows
    // in FontLoaded and in a measured width of 0.
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->FontLoaded());
    EXPECT_EQ(r->MeasureText("abc", 20).x, 0);
    DrawList list;
    Text t;
    t.text = "abc";
    list.Add(t);
    Sprite s;
    s.space = Space::Screen;
    s.position = {80, 120, 0};
    s.size = {10, 10};
    list.Add(s);
    r->Draw(list, Camera{});
    // The lit pixel at the sprite's centre shows that the list is still drawn when its text cannot
    // be.
    EXPECT_EQ(Red(At(r->ReadPixels(), 80, 120)), 255);
}

}  // namespace
}  // namespace apo::render
