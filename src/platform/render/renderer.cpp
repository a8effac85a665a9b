/*
 * Turns a draw list into pixels in a window, a memory surface or a texture through SDL, and
 * manages the textures, read-back and text measuring around that. ForWindow and Offscreen set up
 * an Impl before a Renderer exists, so a failed start gives nullptr. Draw selects the target,
 * orders the list, asks the frame cache how many leading items can be kept, then shows the kept
 * picture or clears, and passes the remaining items to DrawItems. What Draw leaves behind, such as
 * the last camera and the kept surface, steers the next call.
 */
#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/log/log.h"
#include "platform/render/renderer_impl.h"
#include "platform/render/software_fill.h"

namespace apo::render {

namespace {
// Whether two cameras show the world alike (what a world item's fingerprint takes from them).
bool SameView(const Camera& a, const Camera& b) {
    // Exact comparison is meant: any difference counts as a move. Draw stores the output size in
    // the viewport before calling this, so a resized window counts as one too.
    return a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.roll == b.roll && a.fieldOfView == b.fieldOfView &&
           a.orthographic == b.orthographic && a.orthographicSize == b.orthographicSize &&
           a.viewport.x == b.viewport.x && a.viewport.y == b.viewport.y;
}
}  // namespace

namespace {
// Largest side accepted for textures, targets and offscreen pictures. Even with the padding
// column, a row of 16385 * 4 bytes fits the int that SDL takes as pitch.
constexpr int kMaxTextureSide = 16384;
}  // namespace

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, because the unique_ptr has to be able to delete it;
// the public header only declares it.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::ForWindow(void* sdlWindow, const Options& options) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (window == nullptr) {
        log::Error("no window to draw into");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    // The software renderer draws into the window's own pixels, never through a GL texture:
    // that keeps headless pictures identical and loads no GL driver.
    if (options.software)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    const Uint32 flags = options.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    // Render targets are asked for because CreateTarget and the kept picture both draw into
    // textures.
    impl->sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_TARGETTEXTURE);
    if (impl->sdl == nullptr && !options.software) {
        log::Warning("no accelerated renderer (", SDL_GetError(), "); using the software one");
        impl->sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (impl->sdl == nullptr) {
        log::Error("cannot create a renderer: ", SDL_GetError());
        return nullptr;
    }
    // Needs sdl to be set. From here on the code reads impl->software instead of the option, since
    // the fallback above can yield a software renderer when an accelerated one was requested.
    impl->Started();
    {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(impl->sdl, &info);
        log::Info("drawing with SDL's ", info.name ? info.name : "unknown", " renderer",
                  impl->software ? " (software)" : " (accelerated)");
    }
    // The software renderer draws into the window's surface: a kept picture in its format is
    // drawn by the same blitters.
    if (impl->software) {
        impl->window = window;
        if (SDL_Surface* shown = SDL_GetWindowSurface(window))
            impl->outputFormat = shown->format->format;
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::Offscreen(int width, int height, const Options& options) {
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
        log::Error("offscreen size ", width, "x", height, " is not usable");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    // The same ARGB layout that CreateTexture gives its textures, so drawing them here needs no
    // change of pixel format.
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl->surface == nullptr) {
        log::Error("cannot make an offscreen picture: ", SDL_GetError());
        return nullptr;
    }
    impl->sdl = SDL_CreateSoftwareRenderer(impl->surface);
    if (impl->sdl == nullptr) {
        log::Error("cannot create the software renderer: ", SDL_GetError());
        return nullptr;
    }
    impl->Started();
    impl->outputFormat = impl->surface->format->format;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Vec2 Renderer::OutputSize() const {
    int w = 0, h = 0;
    // SDL reports the size of the current render target when one is set, so the target is taken
    // off for the question and put back afterwards.
    SDL_Texture* saved = SDL_GetRenderTarget(impl_->sdl);
    if (saved == nullptr) {
        SDL_GetRendererOutputSize(impl_->sdl, &w, &h);
    } else {
        SDL_SetRenderTarget(impl_->sdl, nullptr);
        SDL_GetRendererOutputSize(impl_->sdl, &w, &h);
        SDL_SetRenderTarget(impl_->sdl, saved);
    }
    return {static_cast<float>(w), static_cast<float>(h)};
}

TextureId Renderer::LoadTexture(const std::string& pngPath) {
    SDL_Surface* loaded = IMG_Load(pngPath.c_str());
    if (loaded == nullptr) {
        log::Error("cannot load the picture ", pngPath, ": ", IMG_GetError());
        return 0;
    }
    // As a 32-bit value this format reads 0xRRGGBBAA, which is what CreateTexture expects,
    // whatever format the file was stored in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        log::Error("cannot read the pixels of ", pngPath, ": ", SDL_GetError());
        return 0;
    }
    std::vector<std::uint32_t> pixels;
    const int w = rgba->w, h = rgba->h;
    if (w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide) {
        pixels.resize(static_cast<std::size_t>(w) * h);
        // Copied row by row because a surface's pitch can be larger than w * 4, while the vector
        // is packed without gaps.
        for (int y = 0; y < h; ++y)
            std::memcpy(
                &pixels[static_cast<std::size_t>(y) * w],
                static_cast<const char*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(w) * 4);
    }
    SDL_FreeSurface(rgba);
    // Also reached when the size check above failed, as the vector was then left empty.
    if (pixels.empty()) {
        log::Error("the picture ", pngPath, " has an unusable size ", w, "x", h);
        return 0;
    }
    return CreateTexture(w, h, pixels);
}

TextureId Renderer::CreateTexture(int width, int height, const std::vector<std::uint32_t>& rgba) {
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        log::Error("texture of ", width, "x", height, " with ", rgba.size(), " pixels refused");
        return 0;
    }
    // SDL's software rasteriser maps u = 0..1 onto texels 0..w-1, reaching the last texel only
    // at u = 1. One extra column and row, copies of the edge, make texel i cover i/w..(i+1)/w
    // as with every other renderer.
    const int pad = impl_->software ? 1 : 0;
    // In software a 4x4 picture is stored as 5x5: column 4 and row 4 repeat column 3 and row 3
    // through the clamping below. Callers still see 4x4, since the unpadded size is what gets
    // recorded.
    const int tw = width + pad, th = height + pad;
    // Stored as ARGB, the layout of the pictures drawn into, which keeps blits on SDL's fast paths.
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(tw) * th);
    for (int y = 0; y < th; ++y) {
        const int sy = std::min(y, height - 1);
        for (int x = 0; x < tw; ++x) {
            const std::uint32_t p =
                rgba[static_cast<std::size_t>(sy) * width + std::min(x, width - 1)];
            // Moves alpha from the lowest byte to the highest: 0x11223344 becomes 0x00112233 |
            // 0x44000000 = 0x44112233.
            argb[static_cast<std::size_t>(y) * tw + x] = (p >> 8) | (p << 24);
        }
    }
    const std::uint32_t* data = argb.data();
    SDL_Texture* t =
        SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th);
    if (t == nullptr) {
        log::Error("cannot create a texture: ", SDL_GetError());
        return 0;
    }
    SDL_UpdateTexture(t, nullptr, data, tw * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Ids come from a counter and FreeTexture does not give them back, so an id held after freeing
    // finds nothing instead of some newer texture.
    const TextureId id = impl_->nextId++;
    impl_->textures[id] = {t, width, height, false};
    return id;
}

TextureId Renderer::CreateTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
        log::Error("render target of ", width, "x", height, " refused");
        return 0;
    }
    SDL_Texture* t = SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
    if (t == nullptr) {
        log::Error("cannot create a render target: ", SDL_GetError());
        return 0;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    const TextureId id = impl_->nextId++;
    // The last field marks the texture as a target; Draw and ReadPixels refuse ids without that
    // mark.
    impl_->textures[id] = {t, width, height, true};
    return id;
}

Vec2 Renderer::TextureSize(TextureId texture) const {
    const Impl::Texture* t = impl_->Find(texture);
    return t ? Vec2{static_cast<float>(t->width), static_cast<float>(t->height)} : Vec2{0, 0};
}

void Renderer::FreeTexture(TextureId texture) {
    auto it = impl_->textures.find(texture);
    // Freeing an unknown id, or the same id twice, does nothing.
    if (it == impl_->textures.end()) return;
    SDL_DestroyTexture(it->second.texture);
    impl_->textures.erase(it);
}

// Draws the half-open range [from, to) of the ordered items; item.index points into the list of
// the item's own kind. The counter adds up over calls, because Draw may come here twice in a
// frame: with 100 items, 0..80 and then 80..100 count 100, while a reused prefix of 80 leaves 20.
void Renderer::Impl::DrawItems(const DrawList& list, const std::vector<DrawList::Item>& ordered,
                               std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const DrawList::Item& item = ordered[i];
        switch (item.kind) {
            case DrawList::Item::Kind::Sprite:
                DrawSprite(list.Sprites()[item.index]);
                break;
            case DrawList::Item::Kind::Mesh:
                DrawMesh(list.Meshes()[item.index]);
                break;
            case DrawList::Item::Kind::Line:
                DrawLine(list.Lines()[item.index]);
                break;
            case DrawList::Item::Kind::Text:
                DrawText(list.Texts()[item.index]);
                break;
        }
    }
    itemsDrawn += to - from;
}

// Makes sure a texture of exactly this size exists for the kept picture. A new one has no usable
// content yet, so the caller must draw the prefix into it before showing it.
bool Renderer::Impl::EnsureCacheTexture(int w, int h) {
    if (cacheTexture != nullptr && cacheW == w && cacheH == h) return true;
    if (cacheTexture != nullptr) SDL_DestroyTexture(cacheTexture);
    cacheTexture = SDL_CreateTexture(sdl, outputFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    cacheW = w;
    cacheH = h;
    if (cacheTexture == nullptr) {
        log::Warning("cannot keep the unchanged part of frames (", SDL_GetError(),
                     "); drawing every item");
        // Later frames then skip planning altogether, so neither the attempt nor the warning is
        // repeated each frame.
        options.reuseUnchanged = false;
        return false;
    }
    // Copied over the output as it is: the clear colour and everything drawn on it included.
    SDL_SetTextureBlendMode(cacheTexture, SDL_BLENDMODE_NONE);
    return true;
}

void Renderer::Draw(const DrawList& list, const Camera& camera, TextureId target) {
    Impl& r = *impl_;
    SDL_Texture* targetTexture = nullptr;
    if (target != 0) {
        auto it = r.textures.find(target);
        if (it == r.textures.end() || !it->second.target) {
            log::Error("texture ", target, " is not a render target; nothing drawn");
            return;
        }
        targetTexture = it->second.texture;
        // versionOf passes this number to the fingerprints. The id stays the same when a target is
        // redrawn, so the version is what tells its new content from the old.
        ++it->second.version;
    }
    SDL_SetRenderTarget(r.sdl, targetTexture);
    int w = 0, h = 0;
    // Has to follow the target switch, since SDL answers with the size of the target now set; the
    // camera's projection is prepared from it.
    SDL_GetRendererOutputSize(r.sdl, &w, &h);
    r.outW = static_cast<float>(w);
    r.outH = static_cast<float>(h);
    r.camera = camera;
    r.camera.viewport = {r.outW, r.outH};
    r.projection = r.camera.Prepared();
    r.badItems = 0;
    r.boxes = targetTexture == nullptr ? r.boxesWanted : nullptr;
    if (r.boxes) {
        r.boxes->Clear();
        r.boxes->screen = {r.outW, r.outH};
    }
    r.itemsDrawn = 0;
    const std::vector<DrawList::Item> ordered = list.Ordered();

    FrameCache::Plan plan;  // by default: clear and draw everything
    // World items are drawn first and each one's picture depends on the camera: while the camera
    // keeps moving, nothing from the last frame's leading items can be kept (a flight, nearly
    // every frame), and fingerprinting a thousand items would be work for nothing. The first
    // frame of a move is still fingerprinted, so that a view that moved once is kept at once.
    bool keepMoving = false;
    // Draws into textures leave the camera history alone, so a preview rendered between two window
    // frames is not taken for a camera move.
    if (targetTexture == nullptr) {
        const bool moved = !ordered.empty() && ordered.front().space == Space::World &&
                           !SameView(r.camera, r.lastCamera);
        // After a still frame, camera x going 1, 2, 2 gives: the first move is still planned, the
        // second sets keepMoving and forgets the cache, and the third has not moved and is planned
        // again.
        keepMoving = moved && r.cameraMoving;
        r.cameraMoving = moved;
        r.lastCamera = r.camera;
    }
    // Only the output keeps a picture, and collecting boxes needs every item drawn.
    const bool planned = targetTexture == nullptr && r.options.reuseUnchanged && r.boxes == nullptr;
    if (planned && keepMoving) {
        r.cache.Forget();
    } else if (planned) {
        auto versionOf = [&r](TextureId id) -> std::uint64_t {
            const Impl::Texture* t = r.Find(id);
            // A texture that is gone gets all ones, so freeing one that an item still names alters
            // the version passed on.
            return t ? t->version : ~std::uint64_t{0};
        };
        // Width goes in the upper half and height in the lower, so 800x600 and 600x800 give
        // different keys.
        const std::uint64_t sizeKey =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(w)) << 32) |
            static_cast<std::uint32_t>(h);
        // Only a software output keeps its pixels after being shown.
        plan = r.cache.Decide(FrameCache::Fingerprints(list, ordered, r.camera, versionOf), sizeKey,
                              r.software && r.outputKept && r.WindowSurface() == r.keptSurface);
    }
    // Cleared only after Decide has read it, and set again at the end of a window draw. A draw
    // into a texture therefore leaves it false, and the next window frame cannot count on the old
    // output.
    r.outputKept = false;
    if (plan.skipAll) {
        // No item is looked at in this case, so the count is carried over; left at 0, it would
        // look like a change and the warning would be repeated on the next drawn frame.
        r.badItems = r.lastBadItems;
    } else {
        const Color c = r.options.clearColor;
        auto clear = [&] {
            SDL_SetRenderDrawColor(r.sdl, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
            SDL_RenderClear(r.sdl);
        };
        // The software renderer's own picture, written directly where that is the same.
        SDL_Surface* direct = nullptr;
        if (targetTexture == nullptr && r.software && r.options.directFills)
            direct = r.surface != nullptr ? r.surface : r.WindowSurface();
        // With direct null, a needed rebuild takes the second branch below, which draws into the
        // cache texture instead of copying out of the output.
        if (!software::Writable(direct)) direct = nullptr;
        bool prefixDrawn = false;
        // The kept picture must be made anew up to item rebuild. With rebuild 80 of 100 items, the
        // first 80 are drawn and kept, reuse becomes 80, and the last DrawItems call adds only the
        // other 20.
        if (plan.rebuild > plan.reuse && direct != nullptr) {
            // Drawn into the output as usual, and the picture so far copied into the cache.
            if (r.EnsureCacheTexture(w, h)) {
                r.batch.Begin(r.sdl, r.outW, r.outH, r.options.fastFills, direct);
                clear();
                r.DrawItems(list, ordered, 0, plan.rebuild);
                r.batch.Flush();
                // SDL queues its commands, so they must be carried out before direct->pixels is
                // read, or the copy would lack shapes.
                SDL_RenderFlush(r.sdl);
                // The pixels are copied unconverted, which works because the cache texture was
                // created in outputFormat, the format of the surface being drawn into.
                if (SDL_UpdateTexture(r.cacheTexture, nullptr, direct->pixels, direct->pitch) ==
                    0) {
                    r.cache.Rebuilt(plan.rebuild);
                    r.cachedBadItems = r.badItems;
                } else {
                    // Only later frames lose by this: the output itself holds the prefix, so the
                    // current frame goes on as if the copy had worked.
                    r.cache.Drop();
                }
                plan.reuse = plan.rebuild;
                prefixDrawn = true;  // the output already holds the prefix
            } else {
                r.cache.Drop();
                // With reuse at 0 the code below clears the output and draws the list from its
                // first item.
                plan.reuse = 0;
            }
        } else if (plan.rebuild > plan.reuse) {
            if (r.EnsureCacheTexture(w, h) && SDL_SetRenderTarget(r.sdl, r.cacheTexture) == 0) {
                r.batch.Begin(r.sdl, r.outW, r.outH, r.options.fastFills);
                clear();
                r.DrawItems(list, ordered, 0, plan.rebuild);
                // Flushed while the cache texture is still the target, so that what the batch
                // holds ends up there and not in the output.
                r.batch.Flush();
                r.cache.Rebuilt(plan.rebuild);
                r.cachedBadItems = r.badItems;
                plan.reuse = plan.rebuild;
            } else {
                r.cache.Drop();
                plan.reuse = 0;
            }
            // Done whether or not the cache could be used, because the copy and the remaining
            // items belong in the output.
            SDL_SetRenderTarget(r.sdl, nullptr);
        }
        // Skipped when the prefix already lies in the output, as clearing or copying would only
        // undo or repeat that work; the batch begun for the prefix then carries on.
        if (!prefixDrawn) {
            r.batch.Begin(r.sdl, r.outW, r.outH, r.options.fastFills, direct);
            if (plan.reuse > 0 && r.cacheTexture != nullptr) {
                SDL_RenderCopy(r.sdl, r.cacheTexture, nullptr, nullptr);
                // Unusable items inside the prefix are not met again, so their number comes from
                // when it was drawn: 2 kept there and 1 in the rest report 3, the same as a full
                // draw.
                r.badItems = r.cachedBadItems;
            } else {
                plan.reuse = 0;
                clear();
            }
        }
        r.DrawItems(list, ordered, plan.reuse, ordered.size());
        r.batch.Flush();
    }
    if (targetTexture == nullptr) {
        r.outputKept = true;
        // Compared on the next window frame: a different pointer means the window has a new
        // surface, which does not hold this picture.
        if (r.software) r.keptSurface = r.WindowSurface();
    }
    // Said once, and again only when the count changes or every few hundred frames.
    ++r.framesSinceBadLog;
    if (r.badItems > 0 && (r.badItems != r.lastBadItems || r.framesSinceBadLog >= 600)) {
        log::Warning(r.badItems, " draw items with unusable values were skipped");
        r.framesSinceBadLog = 0;
    }
    r.lastBadItems = r.badItems;
    // Leaves the output as the current target, so that Present and later SDL calls do not act on
    // the texture.
    if (targetTexture != nullptr) SDL_SetRenderTarget(r.sdl, nullptr);
}

void Renderer::Present() {
    // An offscreen picture already lies in its surface and has nothing to be shown in.
    if (impl_->surface == nullptr) SDL_RenderPresent(impl_->sdl);
}

std::vector<std::uint32_t> Renderer::ReadPixels(TextureId target) const {
    Impl& r = *impl_;
    SDL_Texture* targetTexture = nullptr;
    if (target != 0) {
        const Impl::Texture* t = r.Find(target);
        if (t == nullptr || !t->target) return {};
        targetTexture = t->texture;
    }
    // Reading changes SDL's current target, so the earlier one is remembered and restored on
    // success and failure alike. The result is empty when reading fails.
    SDL_Texture* saved = SDL_GetRenderTarget(r.sdl);
    SDL_SetRenderTarget(r.sdl, targetTexture);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r.sdl, &w, &h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (pixels.empty() ||
        SDL_RenderReadPixels(r.sdl, nullptr, SDL_PIXELFORMAT_RGBA8888, pixels.data(), w * 4) != 0) {
        log::Error("cannot read the picture back: ", SDL_GetError());
        pixels.clear();
    }
    SDL_SetRenderTarget(r.sdl, saved);
    return pixels;
}

bool Renderer::SavePng(const std::string& path, TextureId target) const {
    std::vector<std::uint32_t> pixels = ReadPixels(target);
    const Vec2 size = target != 0 ? TextureSize(target) : OutputSize();
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    // Compares the pixels read with the size asked for separately, so the surface below cannot
    // claim more rows than the vector holds.
    if (pixels.empty() || pixels.size() != static_cast<std::size_t>(w) * h) return false;
    // The surface borrows the vector's memory without copying it, so pixels must stay alive and
    // unchanged until the surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA8888);
    if (s == nullptr) {
        log::Error("cannot save ", path, ": ", SDL_GetError());
        return false;
    }
    // Written beside the target and renamed, so a reader never sees half a picture.
    const std::string temp = path + ".part";
    const bool ok = IMG_SavePNG(s, temp.c_str()) == 0;
    SDL_FreeSurface(s);
    // The rename is tried only after a complete write. If either step fails, the partial file is
    // removed and the caller gets false.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        log::Error("cannot save ", path, ": ", ok ? "rename failed" : IMG_GetError());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

float Renderer::Advance(char32_t codepoint, float sizePx) {
    const GlyphAtlas::Metrics m = impl_->atlas->MetricsFor(sizePx);
    if (m.renderedSize == 0) return 0;
    const GlyphAtlas::Glyph* g = impl_->atlas->Get(codepoint, m.renderedSize);
    // The atlas holds glyphs at renderedSize, and scale brings them to the size asked for: an
    // advance of 12 at scale 1.5 gives 18. A missing glyph gives 0.
    return g ? g->advance * m.scale : 0;
}

Vec2 Renderer::MeasureText(std::string_view utf8, float sizePx, float lineSpacing) {
    const GlyphAtlas::Metrics m = impl_->atlas->MetricsFor(sizePx);
    if (m.renderedSize == 0 || m.height == 0) return {0, 0};
    float widest = 0, width = 0;
    int lines = 1;
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (cp == U'\n') {
            widest = std::max(widest, width);
            width = 0;
            ++lines;
            continue;
        }
        if (cp < 0x20 && cp != U'\t') continue;  // not drawn either
        // A tab is as wide as one space, and a character without a glyph adds no width.
        if (const GlyphAtlas::Glyph* g = impl_->atlas->Get(cp == U'\t' ? U' ' : cp, m.renderedSize))
            width += g->advance * m.scale;
    }
    // The last line has no newline to close it, so it is compared here.
    widest = std::max(widest, width);
    // Spacing applies between lines only: 3 lines with lineSkip 20, spacing 1.5 and height 24 give
    // 2 * 20 * 1.5 + 24 = 84. Empty text still measures one line high, and a trailing newline adds
    // a line.
    return {widest, (lines - 1) * m.lineSkip * lineSpacing + m.height};
}

void Renderer::CollectBoxes(DrawnBoxes* into) {
    // Only the pointer is stored, so the object must outlive the window draws that follow, until
    // another call replaces it.
    impl_->boxesWanted = into;
}

bool Renderer::FontLoaded() const {
    return impl_->atlas->Loaded();
}

std::string Renderer::RendererName() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(impl_->sdl, &info) == 0 && info.name ? info.name : "";
}

bool Renderer::Software() const {
    return impl_->software;
}

std::size_t Renderer::ItemsDrawnLastFrame() const {
    // Gives 0 after a frame that was skipped whole, because Draw resets the counter before
    // planning.
    return impl_->itemsDrawn;
}

}  // namespace apo::render
