#pragma once
// Preview pictures for the gallery, drawn by the game's own design drawing (the one the Build
// scene's sharing browser shows), once per upload, on a thread of their own so that answers to
// the game never wait for a drawing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace apo::sharing {

class PreviewPainter {
  public:
    using Store = std::function<void(int64_t id, const std::string& png)>;
    // nullptr with a reason when the part catalogue or the renderer cannot be had.
    static std::unique_ptr<PreviewPainter> Make(const std::string& contentDir, Store store,
                                                std::string* error);
    ~PreviewPainter();

    // Queues the drawing of a design; the picture goes to the store when done.
    void Paint(int64_t id, std::string designJson);
    // PNG bytes of a design's picture, drawn now (on the caller's thread).
    std::optional<std::string> PaintNow(const std::string& designJson, std::string* error);

    struct Impl;

  private:
    explicit PreviewPainter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace apo::sharing
