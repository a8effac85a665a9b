#pragma once
// Internal: glyphs of one font rendered once per pixel size and packed into atlas textures.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace apo::render {

class GlyphAtlas {
  public:
    struct Glyph {
        SDL_Texture* page = nullptr;  // none for blanks
        SDL_Rect rect{};              // in the page; the glyph's cell, top at the line's top
        // The page's pixels (ARGB, pagePitch a row; pages are pagePitch texels square) kept for
        // the software renderer, which can blend them itself; null otherwise.
        const Uint32* pagePixels = nullptr;
        int pagePitch = 0;
        float advance = 0;
        Uint32 tint = 0xFFFFFF;  // the colour baked into the glyph's pixels (0xRRGGBB)
    };
    struct Metrics {
        int renderedSize = 0;  // the font size glyphs are rendered at
        float scale = 1;       // drawn size / rendered size
        float lineSkip = 0;    // at the drawn size
        float height = 0;      // at the drawn size
    };

    static constexpr int kPageSize = 1024;
    static constexpr int kMinRendered = 4;
    static constexpr int kMaxRendered = 256;
    static constexpr std::size_t kMaxPages = 32;  // 4 MiB each

    // renderer may be null: metrics only. padPages: one spare column and row on each page for
    // the software rasteriser (see Renderer::CreateTexture); such pages also keep a copy of
    // their pixels (Glyph::pagePixels).
    GlyphAtlas(SDL_Renderer* renderer, std::string fontPath, int face, bool padPages);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    bool Loaded();
    Metrics MetricsFor(float sizePx);
    // nullptr when the font cannot be loaded. With a tint the glyph comes pre-coloured, so
    // drawing needs no colour modulation (SDL's fast blit path); when the atlas is full the
    // white glyph is returned instead (check Glyph::tint).
    const Glyph* Get(char32_t codepoint, int renderedSize, Uint32 tint = 0xFFFFFF);

  private:
    struct Size {
        TTF_Font* font = nullptr;
        std::unordered_map<std::uint64_t, Glyph> glyphs;  // by tint << 32 | codepoint
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        std::vector<Uint32> pixels;  // a copy of the texture's, with padded pages only
    };
    Size* SizeFor(int renderedSize);
    bool Place(int w, int h, Page** page, SDL_Rect* rect);

    SDL_Renderer* renderer_;
    std::string fontPath_;
    int face_;
    int pageTexels_;
    bool failed_ = false;
    bool fullLogged_ = false;
    bool ttfStarted_ = false;
    std::map<int, Size> sizes_;
    std::vector<Page> pages_;
};

// Decodes UTF-8; malformed bytes read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace apo::render
