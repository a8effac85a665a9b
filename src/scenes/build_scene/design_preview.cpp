/*
 * Parses a design's text, moves its parts around a point below the build area, draws them into a
 * list and renders that list to a small picture. Compose does the work that needs no renderer;
 * CreatePreviewIcon calls it first, so text that fails to parse costs no render target. Both
 * report failure through the optional error string.
 */
#include "scenes/build_scene/design_preview.h"

#include <algorithm>
#include <cmath>

#include "design/part_catalogue.h"
#include "design/part_grid.h"
#include "design/part_icon.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "ui/part_drawing.h"

namespace apo::design {

// The larger side decides, so the whole design fits the square picture. A size of (12, 40) gives
// 0.52 * -40 = -20.8; anything under 1 counts as 1, anything over 100 or not finite as 100,
// keeping z between -52 and -0.52.
float DesignPreview::CameraZ(Vec2 size) {
    float larger = std::max(size.x, size.y);
    if (!std::isfinite(larger)) larger = 100;
    return 0.52f * std::clamp(-larger, -100.0f, -1.0f);
}

bool DesignPreview::Compose(std::string_view jsonData, const PartCatalogue& catalogue,
                            render::DrawList& list, render::Camera& camera, std::string* error) {
    std::string reason;
    auto save = BuildSave::Parse(jsonData, &reason);
    if (!save) {
        if (error) *error = reason;
        return false;
    }
    Vec2 size;
    // This has to run before the drawing loop, which reads the record positions, and before
    // CameraZ, which reads size.
    PartGrid::CenterToPositon(save->parts, catalogue, size, {0, kCentreY});
    for (const auto& record : save->parts) {
        const PartData* d = catalogue.Find(record.partName);
        // A part name the catalogue lacks, or one without a template, is left out of the picture
        // and does not fail the design.
        if (!d || !d->partTemplate) continue;
        PartIcon icon(*d, 0);
        icon.position = record.position;
        icon.orientation = record.orientation;
        ArtPlacement p;
        p.forGrid = true;
        DrawPartIcon(list, icon, *d, p);
    }
    camera = render::Camera{};
    camera.fieldOfView = kFieldOfView;
    camera.viewport = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    camera.position = {0, kCentreY, CameraZ(size)};
    return true;
}

render::TextureId DesignPreview::CreatePreviewIcon(std::string_view jsonData,
                                                   const PartCatalogue& catalogue,
                                                   render::Renderer& renderer, std::string* error) {
    render::DrawList list;
    render::Camera camera;
    if (!Compose(jsonData, catalogue, list, camera, error)) return 0;
    const render::TextureId target = renderer.CreateTarget(kWidth, kHeight);
    if (target == 0) {
        if (error) *error = "no render target for the preview";
        return 0;
    }
    renderer.Draw(list, camera, target);
    // The pixels must be read before the target is freed; the returned texture is a separate one.
    std::vector<std::uint32_t> pixels = renderer.ReadPixels(target);
    renderer.FreeTexture(target);
    // Opaque, like a 24-bit picture.
    for (auto& p : pixels) p |= 0xFFu;
    const render::TextureId texture = renderer.CreateTexture(kWidth, kHeight, pixels);
    if (texture == 0 && error) *error = "the preview texture could not be made";
    return texture;
}

}  // namespace apo::design
