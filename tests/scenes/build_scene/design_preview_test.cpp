// Preview pictures of designs: framing and the picture itself.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/renderer.h"
#include "scenes/build_scene/design_preview.h"
#include "ui_test_parts.h"

namespace apo::design {
namespace {

// The distance is 0.52 times the larger side, with that side held between 1 and 100: 40 x 10 gives
// -20.8, 0.2 x 0.1 counts as 1 and gives -0.52, and 3 x 300 counts as 100 and gives -52. A NaN
// side must give the farthest distance, not one worked out from the other side.
TEST(DesignPreview, TheCameraBacksOffWithTheLargerExtent) {
    struct Case {
        Vec2 size;
        float z;
    };
    const Case cases[] = {{{1, 1}, -0.52f},   {{0.2f, 0.1f}, -0.52f}, {{3, 300}, -52},
                          {{40, 10}, -20.8f}, {{NAN, 2}, -52},        {{0, 0}, -0.52f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(DesignPreview::CameraZ(c.size), c.z) << c.size.x;
}

// The part named Unknown stands far up at y 50 on purpose: if it counted towards the extent, the
// camera would back off to about -26 or more instead of -2.6.
constexpr const char* kRocket =
    R"({"saveName":"r","cameraPosition":{"x":0,"y":0,"z":-10},"parts":[)"
    R"({"partName":"EngineLifter","position":{"x":10,"y":0},"orientation":{"x":1,"y":1,"z":0}},)"
    R"({"partName":"TankMedium","position":{"x":10,"y":1.5},"orientation":{"x":1,"y":1,"z":0}},)"
    R"({"partName":"Unknown","position":{"x":10,"y":50},"orientation":{"x":1,"y":1,"z":0}},)"
    R"({"partName":"PodCapsule","position":{"x":10,"y":3.5},"orientation":{"x":1,"y":1,"z":0}}],"rotation":0})";

TEST(DesignPreview, FramesTheDesignAwayFromTheBuildArea) {
    auto catalogue = testing::StockCatalogue();
    render::DrawList list;
    render::Camera camera;
    std::string error;
    ASSERT_TRUE(DesignPreview::Compose(kRocket, *catalogue, list, camera, &error)) << error;
    // Known parts span 2 x 5 units (the unknown one neither counts nor draws).
    EXPECT_FLOAT_EQ(camera.position.z, -0.52f * 5);
    // The rocket stands at x 10 but the camera stays at x 0, so the parts themselves have to be
    // moved in front of it.
    EXPECT_EQ(camera.position.x, 0);
    EXPECT_EQ(camera.position.y, DesignPreview::kCentreY);
    // Everything drawn lies within the picture.
    for (const auto& mesh : list.Meshes())
        for (const auto& v : mesh.vertices) {
            // Vertices are local to their mesh, so they go through its transform before the camera
            // projects them. The checks below allow one pixel over each edge.
            const Vec2 w = mesh.transform.Apply(v.position);
            const Vec3 s = camera.WorldToScreen({w.x, w.y, 0});
            EXPECT_GE(s.x, -1);
            EXPECT_LE(s.x, DesignPreview::kWidth + 1);
            EXPECT_GE(s.y, -1);
            EXPECT_LE(s.y, DesignPreview::kHeight + 1);
        }
}

TEST(DesignPreview, TextThatIsNoDesignMakesNoPicture) {
    auto catalogue = testing::StockCatalogue();
    auto renderer = render::Renderer::Offscreen(64, 64, {});
    ASSERT_TRUE(renderer);
    // Three ways to fail: no text, text that does not parse, and valid JSON whose parts are a
    // number, not a list. Each must return texture 0 and fill in the error.
    for (const char* text : {"", "not json", R"({"parts": 3})"}) {
        std::string error;
        EXPECT_EQ(DesignPreview::CreatePreviewIcon(text, *catalogue, *renderer, &error), 0) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(DesignPreview, ThePictureShowsTheDesignInItsMiddle) {
    auto catalogue = testing::StockCatalogue();
    auto renderer = render::Renderer::Offscreen(64, 64, {});
    ASSERT_TRUE(renderer);
    std::string error;
    const render::TextureId texture =
        DesignPreview::CreatePreviewIcon(kRocket, *catalogue, *renderer, &error);
    ASSERT_NE(texture, 0) << error;
    EXPECT_EQ(renderer->TextureSize(texture).x, DesignPreview::kWidth);
    EXPECT_EQ(renderer->TextureSize(texture).y, DesignPreview::kHeight);
    // Draw the texture to read it back: the middle shows the rocket, a corner the clear colour.
    render::DrawList list;
    render::Sprite s;
    s.space = render::Space::Screen;
    s.texture = texture;
    // The position is the sprite's centre, so 64 x 64 at (32, 32) covers the whole target.
    s.position = {32, 32, 0};
    s.size = {64, 64};
    list.Add(s);
    render::Camera camera;
    renderer->Draw(list, camera);
    const auto pixels = renderer->ReadPixels();
    // Stops the test here on a short read, since the indices below reach 32 * 64 + 32 = 2080,
    // which is row 32, column 32.
    ASSERT_EQ(pixels.size(), 64u * 64u);
    const std::uint32_t corner = pixels[0], middle = pixels[32 * 64 + 32];
    EXPECT_EQ(corner & 0xFFu, 0xFFu);  // opaque
    EXPECT_NE(middle, corner);
    renderer->FreeTexture(texture);
}

}  // namespace
}  // namespace apo::design
