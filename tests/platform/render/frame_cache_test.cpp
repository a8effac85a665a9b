// Drawing only what changed: a renderer that keeps the picture of the unchanged leading items
// must give exactly the pixels of one that draws every item, frame after frame, whatever changes;
// and the fills that stand in for triangles must agree with SDL's rasteriser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/renderer.h"

namespace apo::render {
namespace {

constexpr int kW = 160, kH = 240;

std::unique_ptr<Renderer> MakeRenderer(bool reuse, bool fastFills = true) {
    Renderer::Options options;
    options.reuseUnchanged = reuse;
    options.fastFills = fastFills;
    auto r = Renderer::Offscreen(kW, kH, options);
    EXPECT_NE(r, nullptr);
    return r;
}

Mesh Quad(Space space, Vec2 lo, Vec2 hi, Color bottom, Color top, int layer) {
    Mesh m;
    m.space = space;
    m.vertices = {{{lo.x, lo.y}, bottom, {}},
                  {{hi.x, lo.y}, bottom, {}},
                  {{hi.x, hi.y}, top, {}},
                  {{lo.x, hi.y}, top, {}}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.sorting.layer = layer;
    return m;
}

// A scene like the game's: a backdrop, world shapes, a line, a label, a panel.
struct Frame {
    Color backdropTop = Color::FromRgb(0x02040c);
    float shipX = 0;
    float panelAlpha = 0.6f;
    std::string label = "高度 20 km";
    int extraStars = 0;
    TextureId shown = 0;  // a texture drawn by a sprite, when set
    Camera camera;

    DrawList List() const {
        DrawList list;
        list.Add(
            Quad(Space::Screen, {0, 0}, {kW, kH}, Color::FromRgb(0x13284a), backdropTop, -100));
        for (int i = 0; i < 20 + extraStars; ++i) {
            Sprite star;
            star.space = Space::Screen;
            star.position = {float(i * 37 % kW), float(i * 53 % kH), 0};
            star.size = {2, 2};
            star.color = Color::White().WithAlpha(0.5f);
            star.sorting.layer = -90;
            list.Add(star);
        }
        Sprite ship;
        ship.position = {shipX, 0, 0};
        ship.rotation = 20;
        ship.size = {3, 5};
        ship.color = Color::FromRgb(0xd0d0d0);
        list.Add(ship);
        Line orbit;
        orbit.points = {{-5, -5}, {0, 4}, {6, -2}};
        orbit.width = 0.2f;
        orbit.color = Color::FromRgb(0x40ff40, 0.8f);
        list.Add(orbit);
        if (shown != 0) {
            Sprite preview;
            preview.space = Space::Screen;
            preview.texture = shown;
            preview.position = {120, 60, 0};
            preview.size = {32, 32};
            preview.sorting.layer = 5;
            list.Add(preview);
        }
        Mesh panel = Quad(Space::Screen, {10, 10}, {70, 50}, Color::FromRgb(0x203040, panelAlpha),
                          Color::FromRgb(0x203040, panelAlpha), 10);
        list.Add(panel);
        Text text;
        text.text = label;
        text.position = {80, 220, 0};
        text.size = 16;
        text.align = Text::Align::Center;
        text.sorting.layer = 10;
        list.Add(text);
        return list;
    }
};

TEST(FrameCache, KeptPictureGivesThePixelsOfDrawingEveryItem) {
    auto kept = MakeRenderer(true);
    auto every = MakeRenderer(false);
    // A render target each renderer draws into and shows, redrawn in one step.
    const TextureId keptTarget = kept->CreateTarget(16, 16);
    const TextureId everyTarget = every->CreateTarget(16, 16);
    auto paintTargets = [&](Color c) {
        DrawList list;
        list.Add(Quad(Space::Screen, {0, 0}, {16, 16}, c, c, 0));
        kept->Draw(list, Camera{}, keptTarget);
        every->Draw(list, Camera{}, everyTarget);
    };
    paintTargets(Color::FromRgb(0xff0000));

    struct Step {
        const char* what;
        std::function<void(Frame&)> change;
        // Items the kept renderer redraws this frame at most (-1: any number).
        int mostDrawn;
    };
    Frame f;
    f.camera.position = {0, 0, -30};
    const std::vector<Step> steps = {
        {"first frame", [](Frame&) {}, -1},
        {"the same again", [](Frame&) {}, 0},
        {"and again", [](Frame&) {}, 0},
        {"the label changes", [](Frame& x) { x.label = "高度 21 km"; }, -1},
        {"and changes again", [](Frame& x) { x.label = "高度 22 km"; }, 1},
        {"it stays", [](Frame&) {}, 0},
        {"the ship moves in the world", [](Frame& x) { x.shipX = 1.5f; }, -1},
        {"the ship moves on", [](Frame& x) { x.shipX = 2.5f; }, -1},
        {"the camera turns", [](Frame& x) { x.camera.roll = 15; }, -1},
        {"and keeps turning", [](Frame& x) { x.camera.roll = 25; }, -1},
        {"and on", [](Frame& x) { x.camera.roll = 35; }, -1},
        {"it stops", [](Frame&) {}, -1},
        {"and stays", [](Frame&) {}, 0},
        {"the panel fades", [](Frame& x) { x.panelAlpha = 0.3f; }, -1},
        {"the backdrop changes", [](Frame& x) { x.backdropTop = Color::FromRgb(0x203050); }, -1},
        {"more stars", [](Frame& x) { x.extraStars = 5; }, -1},
        {"fewer stars", [](Frame& x) { x.extraStars = 0; }, -1},
        {"a target is shown", [&](Frame& x) { x.shown = 1; }, -1},
        {"still shown", [](Frame&) {}, 0},
        {"the target is redrawn", [&](Frame&) { paintTargets(Color::FromRgb(0x00ff00)); }, -1},
        {"nothing changes", [](Frame&) {}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(f);
        Frame forKept = f, forEvery = f;
        if (f.shown != 0) {
            forKept.shown = keptTarget;
            forEvery.shown = everyTarget;
        }
        kept->Draw(forKept.List(), f.camera);
        every->Draw(forEvery.List(), f.camera);
        EXPECT_TRUE(kept->ReadPixels() == every->ReadPixels());
        if (step.mostDrawn >= 0) {
            EXPECT_LE(kept->ItemsDrawnLastFrame(), std::size_t(step.mostDrawn));
        }
    }
}

TEST(FrameCache, ALaterItemThatChangesRedrawsOnlyFromItself) {
    auto r = MakeRenderer(true);
    Frame f;
    f.camera.position = {0, 0, -30};
    const std::size_t items = f.List().Size();
    for (int i = 0; i < 3; ++i) r->Draw(f.List(), f.camera);
    // The label is the last item: only it is drawn while it keeps changing.
    for (int i = 0; i < 5; ++i) {
        f.label = "速度 " + std::to_string(100 + i);
        r->Draw(f.List(), f.camera);
        if (i > 0) {
            EXPECT_EQ(r->ItemsDrawnLastFrame(), 1u) << "frame " << i;
        }
    }
    // A changing first item (world items come first: the ship) leaves nothing to keep.
    for (int i = 0; i < 3; ++i) {
        f.shipX = 0.5f * (i + 1);
        r->Draw(f.List(), f.camera);
        EXPECT_EQ(r->ItemsDrawnLastFrame(), items);
    }
}

int Channel(std::uint32_t p, int c) {
    return int((p >> (24 - 8 * c)) & 0xFF);
}

// The largest colour difference between the two pictures, and whether the same pixels differ from
// the clear colour in both (the same coverage).
struct Difference {
    int largest = 0;
    int coverage = 0;  // pixels drawn in one picture and not in the other
};
Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            d.largest = std::max(d.largest, std::abs(Channel(a[i], c) - Channel(b[i], c)));
        const bool drawnA = (a[i] & 0xFFFFFF00u) != 0, drawnB = (b[i] & 0xFFFFFF00u) != 0;
        if (drawnA != drawnB) ++d.coverage;
    }
    return d;
}

TEST(FastFills, AgreeWithTheTriangleRasteriser) {
    const Color red = Color::FromRgb(0xe04010), blue = Color::FromRgb(0x1030c0);
    struct Case {
        const char* what;
        Mesh mesh;
        int largest;  // allowed colour difference
    };
    auto turned = [](Mesh m) {
        m.transform = Affine2::FromTRS({80, 120}, 30, {1, 1});
        for (auto& v : m.vertices) v.position = v.position - Vec2{80, 120};
        return m;
    };
    Mesh other = Quad(Space::Screen, {5, 7}, {150, 200}, red, blue, 0);
    other.indices = {0, 1, 3, 1, 2, 3};  // the other diagonal
    const std::vector<Case> cases = {
        {"opaque, one colour, whole pixels", Quad(Space::Screen, {10, 20}, {90, 120}, red, red, 0),
         0},
        {"opaque, one colour, fractions",
         Quad(Space::Screen, {10.3f, 20.7f}, {90.6f, 120.2f}, red, red, 0), 0},
        {"translucent, one colour",
         Quad(Space::Screen, {3, 4}, {150, 100}, red.WithAlpha(0.5f), red.WithAlpha(0.5f), 0), 1},
        {"the screen's backdrop", Quad(Space::Screen, {0, 0}, {kW, kH}, blue, red, 0), 0},
        {"a gradient at fractions",
         Quad(Space::Screen, {0.4f, 3.6f}, {159.2f, 238.9f}, blue, red, 0), 1},
        {"the other diagonal", other, 1},
        {"reaching far off the screen", Quad(Space::Screen, {-400, -300}, {500, 700}, blue, red, 0),
         2},
        {"turned: drawn as triangles",
         turned(Quad(Space::Screen, {20, 40}, {140, 200}, blue, red, 0)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        list.Add(c.mesh);
        auto fast = MakeRenderer(false, true);
        auto slow = MakeRenderer(false, false);
        fast->Draw(list, Camera{});
        slow->Draw(list, Camera{});
        const Difference d = Compare(fast->ReadPixels(), slow->ReadPixels());
        EXPECT_EQ(d.coverage, 0);
        EXPECT_LE(d.largest, c.largest);
    }
    // A horizontal gradient across the screen: the colours change from left to right as before.
    Mesh across = Quad(Space::Screen, {0, 0}, {kW, kH}, red, red, 0);
    across.vertices[1].color = across.vertices[2].color = blue;
    DrawList list;
    list.Add(across);
    auto fast = MakeRenderer(false, true);
    auto slow = MakeRenderer(false, false);
    fast->Draw(list, Camera{});
    slow->Draw(list, Camera{});
    const Difference d = Compare(fast->ReadPixels(), slow->ReadPixels());
    EXPECT_EQ(d.coverage, 0);
    EXPECT_LE(d.largest, 1);
}

}  // namespace
}  // namespace apo::render
