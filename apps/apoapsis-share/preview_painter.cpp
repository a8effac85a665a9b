/*
 * Turns a design's JSON into PNG bytes with an offscreen renderer. Make loads the part catalogue
 * and the renderer once, and later pictures reuse them. Paint hands the work to a single worker
 * thread, which calls PaintNow and passes the result to the store callback. PaintNow can also be
 * called directly, so a mutex guards the shared renderer.
 */
#include "preview_painter.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "design/part_catalogue.h"
#include "platform/image/png_writer.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/threads/thread_pool.h"
#include "scenes/build_scene/design_preview.h"

namespace apo::sharing {

struct PreviewPainter::Impl {
    std::unique_ptr<design::PartCatalogue> catalogue;
    std::unique_ptr<render::Renderer> renderer;
    Store store;
    std::mutex mutex;  // the renderer draws one picture at a time
    // Declared last: its thread finishes the queued drawings before the rest goes.
    threads::ThreadPool worker{1};
};

PreviewPainter::PreviewPainter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PreviewPainter::~PreviewPainter() = default;

// Fails as a whole: without a catalogue or a renderer no painter exists, so PaintNow can use both
// unchecked.
std::unique_ptr<PreviewPainter> PreviewPainter::Make(const std::string& contentDir, Store store,
                                                     std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->catalogue = design::PartCatalogue::LoadContent(contentDir, error);
    if (!impl->catalogue) return nullptr;
    impl->renderer = render::Renderer::Offscreen(design::DesignPreview::kWidth,
                                                 design::DesignPreview::kHeight, {});
    if (!impl->renderer) {
        if (error) *error = "no offscreen renderer for preview pictures";
        return nullptr;
    }
    impl->store = std::move(store);
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<PreviewPainter>(new PreviewPainter(std::move(impl)));
}

// The lock is held to the end because the temporary file below has one name per process, and two
// pictures at once would overwrite each other's.
std::optional<std::string> PreviewPainter::PaintNow(const std::string& designJson,
                                                    std::string* error) {
    std::lock_guard lock(impl_->mutex);
    auto& renderer = *impl_->renderer;
    render::DrawList list;
    render::Camera camera;
    if (!design::DesignPreview::Compose(designJson, *impl_->catalogue, list, camera, error))
        return std::nullopt;
    engine::Vec2 size{static_cast<float>(design::DesignPreview::kWidth),
                      static_cast<float>(design::DesignPreview::kHeight)};
    render::TextureId target =
        renderer.CreateTarget(design::DesignPreview::kWidth, design::DesignPreview::kHeight);
    if (target == 0) {
        if (error) *error = "no render target for the preview";
        return std::nullopt;
    }
    renderer.Draw(list, camera, target);
    std::vector<std::uint32_t> pixels = renderer.ReadPixels(target);
    // Each picture gets its own target; freeing it here keeps a long-running server from gathering
    // textures.
    renderer.FreeTexture(target);
    image::RgbaBuffer picture(static_cast<int>(size.x), static_cast<int>(size.y));
    // Red is the top byte of a pixel: 0x11223344 becomes 11 22 33 FF, the alpha read back being
    // replaced by opaque. Both sizes bound the loop, so a short read-back cannot run past either
    // buffer.
    for (size_t i = 0; i < pixels.size() && i * 4 + 3 < picture.pixels.size(); ++i) {
        picture.pixels[i * 4 + 0] = static_cast<std::uint8_t>(pixels[i] >> 24);
        picture.pixels[i * 4 + 1] = static_cast<std::uint8_t>(pixels[i] >> 16);
        picture.pixels[i * 4 + 2] = static_cast<std::uint8_t>(pixels[i] >> 8);
        picture.pixels[i * 4 + 3] = 0xFF;
    }
    auto path = std::filesystem::temp_directory_path() /
                ("apoapsis-share-preview-" + std::to_string(getpid()) + ".png");
    if (!image::WritePng(path.string(), picture, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes.str();
}

// The JSON is moved into the task, so nothing of the caller's has to live on, but the task does
// use the painter itself. A failed drawing is logged and the store is not called.
void PreviewPainter::Paint(int64_t id, std::string designJson) {
    impl_->worker.Run([this, id, json = std::move(designJson)] {
        std::string error;
        auto png = PaintNow(json, &error);
        if (!png) {
            log::Warning("apoapsis-share: no preview for design ", id, ": ", error);
            return;
        }
        impl_->store(id, *png);
    });
}

}  // namespace apo::sharing
