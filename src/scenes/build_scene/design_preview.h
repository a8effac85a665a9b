#pragma once
// Preview pictures of whole designs (the sharing browser shows them): the design is centred away
// from the build area, framed by a camera that backs off with its size, rendered once into a
// picture and copied into an opaque texture that the caller owns.

#include <optional>
#include <string_view>

#include "design/build_save.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"

namespace apo::render {
class Renderer;
}

namespace apo::design {

class PartCatalogue;

struct DesignPreview {
    static constexpr float kCentreY = -200;
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 256;
    // With this field of view a design of extent s fills the picture at distance 0.52 s.
    static constexpr float kFieldOfView = 88;

    // 0.52 * clamp(-max(size.x, size.y), -100, -1): the camera's z (negative; its distance).
    static float CameraZ(Vec2 size);
    // The framed camera and the picture of a parsed design; false for text that is no design.
    static bool Compose(std::string_view jsonData, const PartCatalogue& catalogue,
                        render::DrawList& list, render::Camera& camera, std::string* error);
    // Renders a design into a new texture; 0 (with the reason) when the text is no design or
    // the renderer has no room for the picture.
    static render::TextureId CreatePreviewIcon(std::string_view jsonData,
                                               const PartCatalogue& catalogue,
                                               render::Renderer& renderer,
                                               std::string* error = nullptr);
};

}  // namespace apo::design
