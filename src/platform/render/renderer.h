#pragma once
// Draws a DrawList through a camera into the window or into a texture, and saves PNG pictures.
// Text is rendered from one TrueType font (the path is a setting) with glyphs cached in atlases.
// With the software renderer the same list gives the same pixels on every run.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/draw_list.h"
#include "platform/render/drawn_boxes.h"

namespace apo::render {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class Renderer {
  public:
    struct Options {
        std::string fontPath = kDefaultFontPath;
        int fontFace = 0;
        bool software = true;  // the software renderer: slower, bit-identical output
        Color clearColor = Color::Black();
        // Frames drawn into the output keep a picture of their leading items that did not
        // change and redraw only from the first one that did; off, every item is drawn every
        // frame. The pixels are the same either way.
        bool reuseUnchanged = true;
        // Opaque shapes drawn without blending and upright four-corner meshes drawn by fills;
        // off, every shape goes through the triangle rasteriser blended. Pictures agree to one
        // or two colour levels in gradients.
        bool fastFills = true;
        // With fastFills, in the software renderer: opaque shapes written straight into the
        // output's pixels by our own span filler instead of through SDL's render commands. The
        // pixels are exactly SDL's (tested against it); off only to measure the difference.
        bool directFills = true;
    };

    // Draws into an existing window (an SDL_Window*, passed by the application layer).
    static std::unique_ptr<Renderer> ForWindow(void* sdlWindow, const Options& options);
    // Draws into memory only: no window, always the software renderer.
    static std::unique_ptr<Renderer> Offscreen(int width, int height, const Options& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Vec2 OutputSize() const;

    // Textures: 0 (logged) when the file cannot be read or the size is unusable.
    TextureId LoadTexture(const std::string& pngPath);
    // Pixels as 0xRRGGBBAA, rows top to bottom.
    TextureId CreateTexture(int width, int height, const std::vector<std::uint32_t>& rgba);
    // A texture that Draw can render into (design previews, icons).
    TextureId CreateTarget(int width, int height);
    Vec2 TextureSize(TextureId texture) const;
    void FreeTexture(TextureId texture);

    // Clears the output (the window, or target when not 0) and draws the list. The camera's
    // viewport is taken as the output's size.
    void Draw(const DrawList& list, const Camera& camera, TextureId target = 0);
    // Shows what was drawn in the window.
    void Present();
    // The output's pixels as 0xRRGGBBAA, rows top to bottom.
    std::vector<std::uint32_t> ReadPixels(TextureId target = 0) const;
    bool SavePng(const std::string& path, TextureId target = 0) const;

    // Text metrics in pixels at a line height of sizePx.
    float Advance(char32_t codepoint, float sizePx);
    Vec2 MeasureText(std::string_view utf8, float sizePx, float lineSpacing = 1);
    bool FontLoaded() const;

    // From the next Draw into the window on, each such Draw replaces the contents of `into` with
    // the boxes of what it drew; nullptr stops. Draws into textures are never collected.
    void CollectBoxes(DrawnBoxes* into);
    // Which SDL renderer draws ("software", "opengl", ...) and whether it is the software one.
    std::string RendererName() const;
    bool Software() const;
    // Items drawn by the last Draw, not counting those shown from the kept picture.
    std::size_t ItemsDrawnLastFrame() const;

    struct Impl;

  private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace apo::render
