/*
 * Turns text into code points and serves each glyph as a rectangle in a texture page, rendered
 * with SDL_ttf the first time it is asked for. MetricsFor picks the whole font size, and Get then
 * looks the glyph up in that size's cache. On a miss, Get renders it, has Place find room and
 * uploads the pixels. Sizes, glyphs and pages are only ever added until the destructor runs. Once
 * failed_ is set, by the library or by one font size, no size is served again.
 */
#include "platform/render/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log/log.h"

namespace apo::render {

// A bad sequence costs one byte and one U+FFFD, and decoding resumes at the very next byte, so
// valid text after it survives. E2 82 41 gives U+FFFD, U+FFFD, then 'A'.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // i + extra is the index of the sequence's last byte, so the loop below cannot read past
        // the end.
        if (i + extra >= s.size()) {  // cut short at the end
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point each length may carry, by count of extra bytes. It rejects
        // overlong forms: C0 80 decodes to 0, below 0x80.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// With padPages a page is 1025 texels a side while Place still packs into 1024, so the last row
// and column stay transparent.
GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, std::string fontPath, int face, bool padPages)
    : renderer_(renderer),
      fontPath_(std::move(fontPath)),
      face_(face),
      pageTexels_(kPageSize + (padPages ? 1 : 0)) {
    // Counted: every atlas starts the library once and stops it once.
    if (TTF_Init() != 0) {
        log::Error("cannot start the font library: ", TTF_GetError());
        failed_ = true;
    } else {
        ttfStarted_ = true;
    }
}

// Fonts must be closed before TTF_Quit. The textures belong to the renderer, so the atlas has to
// be destroyed before the renderer is.
GlyphAtlas::~GlyphAtlas() {
    for (auto& [size, s] : sizes_)
        if (s.font) TTF_CloseFont(s.font);
    for (auto& p : pages_) SDL_DestroyTexture(p.texture);
    if (ttfStarted_) TTF_Quit();
}

bool GlyphAtlas::Loaded() {
    // Size 16 is only a probe; the font it opens stays cached for later use.
    return SizeFor(16) != nullptr;
}

// A failure is remembered so that a missing font is logged once and not retried for every glyph.
// The returned pointer stays valid as sizes are added, because std::map does not move its entries.
GlyphAtlas::Size* GlyphAtlas::SizeFor(int renderedSize) {
    if (failed_) return nullptr;
    auto it = sizes_.find(renderedSize);
    if (it != sizes_.end()) return &it->second;
    TTF_Font* font = TTF_OpenFontIndex(fontPath_.c_str(), renderedSize, face_);
    if (font == nullptr) {
        log::Error("cannot load the font ", fontPath_, " (face ", face_, "): ", TTF_GetError(),
                   "; text is not drawn");
        failed_ = true;
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    Size& s = sizes_[renderedSize];
    s.font = font;
    return &s;
}

GlyphAtlas::Metrics GlyphAtlas::MetricsFor(float sizePx) {
    Metrics m;
    // Tested before lround, which has no defined result for NaN or infinity. The caller then gets
    // renderedSize 0 and zero heights.
    if (!std::isfinite(sizePx) || sizePx <= 0) return m;
    // Rounding to whole sizes limits how many fonts are opened, and scale makes up the difference.
    // 300 px is rendered at 256 and drawn at scale 1.171875.
    m.renderedSize = std::clamp(static_cast<int>(std::lround(sizePx)), kMinRendered, kMaxRendered);
    m.scale = sizePx / static_cast<float>(m.renderedSize);
    if (Size* s = SizeFor(m.renderedSize)) {
        m.lineSkip = static_cast<float>(TTF_FontLineSkip(s->font)) * m.scale;
        m.height = static_cast<float>(TTF_FontHeight(s->font)) * m.scale;
    }
    return m;
}

// Packs glyphs left to right on shelves, on the newest page only. After a 20x30 and a 1000x40
// glyph, shelfX is 1022, so a 10 wide one starts a new shelf at y = 41. The Page pointer handed
// back lasts only until another page is added.
bool GlyphAtlas::Place(int w, int h, Page** page, SDL_Rect* rect) {
    if (w > kPageSize || h > kPageSize || renderer_ == nullptr) return false;
    // The first pass may find no room and add a page; the second then places the glyph there,
    // which must work since its size was checked above.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!pages_.empty()) {
            Page& p = pages_.back();
            if (p.shelfX + w > kPageSize) {
                p.shelfY += p.shelfHeight + 1;
                p.shelfX = 0;
                p.shelfHeight = 0;
            }
            if (p.shelfY + h <= kPageSize) {
                *rect = {p.shelfX, p.shelfY, w, h};
                *page = &p;
                // One empty texel between neighbours keeps filtered sampling from picking up the
                // next glyph's edge.
                p.shelfX += w + 1;
                p.shelfHeight = std::max(p.shelfHeight, h);
                return true;
            }
        }
        if (pages_.size() >= kMaxPages) {
            if (!fullLogged_)
                log::Warning("the glyph atlas is full; further new glyphs are not drawn");
            fullLogged_ = true;
            return false;
        }
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, pageTexels_, pageTexels_);
        if (t == nullptr) {
            log::Error("cannot make a glyph page: ", SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // Start the page transparent.
        std::vector<Uint32> clear(static_cast<std::size_t>(pageTexels_) * pageTexels_, 0);
        SDL_UpdateTexture(t, nullptr, clear.data(), pageTexels_ * 4);
        pages_.push_back({t, 0, 0, 0, {}});
        // The software renderer's pages are kept here too (pages are only ever added to, and
        // a vector's buffer stays where it is when the vector of pages grows and moves it).
        if (pageTexels_ > kPageSize) pages_.back().pixels = std::move(clear);
    }
    return false;
}

// Failed glyphs are cached too, with no page, so they are not rendered again on each call. The
// pointer stays valid for the atlas's lifetime, since entries are never erased and an
// unordered_map does not move them.
const GlyphAtlas::Glyph* GlyphAtlas::Get(char32_t codepoint, int renderedSize, Uint32 tint) {
    Size* s = SizeFor(renderedSize);
    if (s == nullptr) return nullptr;
    tint &= 0xFFFFFF;
    const std::uint64_t key = (std::uint64_t{tint} << 32) | codepoint;
    if (auto it = s->glyphs.find(key); it != s->glyphs.end()) return &it->second;
    // Coloured copies only while there is room; white ones are always made.
    if (tint != 0xFFFFFF && pages_.size() >= kMaxPages / 2) return Get(codepoint, renderedSize);

    Glyph g;
    g.tint = tint;
    char32_t shown = codepoint;
    // The substitute is stored under the code point asked for, so this test runs once per key.
    if (!TTF_GlyphIsProvided32(s->font, shown))
        shown = TTF_GlyphIsProvided32(s->font, 0xFFFD) ? 0xFFFD : U'?';
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(s->font, shown, &minx, &maxx, &miny, &maxy, &advance) == 0)
        g.advance = static_cast<float>(advance);
    // Blanks keep just their advance; their null page says there is nothing to draw.
    if (shown != U' ' && maxx > minx) {
        const SDL_Color color{static_cast<Uint8>(tint >> 16), static_cast<Uint8>(tint >> 8),
                              static_cast<Uint8>(tint), 255};
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(s->font, shown, color);
        if (rendered != nullptr) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(rendered);
            if (argb != nullptr) {
                Page* page = nullptr;
                SDL_Rect rect{};
                if (Place(argb->w, argb->h, &page, &rect)) {
                    SDL_UpdateTexture(page->texture, &rect, argb->pixels, argb->pitch);
                    g.page = page->texture;
                    g.rect = rect;
                    if (!page->pixels.empty()) {
                        // Copied row by row because the two pitches differ: the page's counts
                        // texels, the surface's counts bytes and may include padding.
                        for (int y = 0; y < rect.h; ++y)
                            std::memcpy(
                                &page->pixels[static_cast<std::size_t>(rect.y + y) * pageTexels_ +
                                              rect.x],
                                static_cast<const Uint8*>(argb->pixels) + y * argb->pitch,
                                static_cast<std::size_t>(rect.w) * 4);
                        // Points at the page's first pixel, not the glyph's; rect locates the
                        // glyph within it.
                        g.pagePixels = page->pixels.data();
                        g.pagePitch = pageTexels_;
                    }
                }
                SDL_FreeSurface(argb);
            }
        }
    }
    return &s->glyphs.emplace(key, g).first->second;
}

}  // namespace apo::render
