#pragma once
// Internal: the renderer's state, shared by the files that turn draw items into triangles.

#include <SDL.h>

#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/frame_cache.h"
#include "platform/render/geometry_batch.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/renderer.h"

namespace apo::render {

using engine::IsFinite;

struct Renderer::Impl {
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        bool target = false;
        std::uint64_t version = 0;  // render targets: counts the draws into it
    };

    SDL_Surface* surface = nullptr;  // offscreen output
    SDL_Renderer* sdl = nullptr;
    bool software = false;  // SDL's software rasteriser
    Options options;
    std::unique_ptr<GlyphAtlas> atlas;
    std::map<TextureId, Texture> textures;
    TextureId nextId = 1;
    GeometryBatch batch;
    Camera camera;
    Camera::Projection projection;  // camera's, worked out once per Draw
    Camera lastCamera;              // the last Draw's into the output, to see the view move
    bool cameraMoving = false;      // it moved in that Draw
    float outW = 0, outH = 0;
    int badItems = 0;
    int lastBadItems = 0;
    int framesSinceBadLog = 0;
    DrawnBoxes* boxesWanted = nullptr;  // set by CollectBoxes
    DrawnBoxes* boxes = nullptr;        // this Draw's collection, when wanted and on the window
    // The picture of the unchanged leading items (see FrameCache), in the output's format.
    Uint32 outputFormat = SDL_PIXELFORMAT_ARGB8888;
    FrameCache cache;
    SDL_Texture* cacheTexture = nullptr;
    int cacheW = 0, cacheH = 0;
    int cachedBadItems = 0;
    bool outputKept = false;  // the output still shows the last frame drawn into it
    // The software window's picture that frame went into: one made anew (a resize) is blank.
    SDL_Window* window = nullptr;
    SDL_Surface* keptSurface = nullptr;
    SDL_Surface* WindowSurface() const { return window ? SDL_GetWindowSurface(window) : nullptr; }
    std::size_t itemsDrawn = 0;
    // Reused by the item drawers instead of allocating per item.
    std::vector<GeometryBatch::Point> scratchPoints;
    std::vector<Vec2> scratchLine;
    std::vector<char> scratchValid;

    ~Impl() {
        atlas.reset();
        if (cacheTexture) SDL_DestroyTexture(cacheTexture);
        for (auto& [id, t] : textures) SDL_DestroyTexture(t.texture);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }

    // Once sdl exists: which rasteriser it is, blending, and the glyph atlas.
    void Started() {
        SDL_RendererInfo info{};
        software =
            SDL_GetRendererInfo(sdl, &info) == 0 && ((info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                                                     std::string_view(info.name) == "software");
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        atlas = std::make_unique<GlyphAtlas>(sdl, options.fontPath, options.fontFace, software);
    }

    const Texture* Find(TextureId id) const {
        auto it = textures.find(id);
        return it == textures.end() ? nullptr : &it->second;
    }

    // The texture an item names (none for 0); an unknown one makes the item a bad one.
    bool ItemTexture(TextureId id, SDL_Texture** out) {
        *out = nullptr;
        if (id == 0) return true;
        const Texture* t = Find(id);
        if (t == nullptr) {
            ++badItems;
            return false;
        }
        *out = t->texture;
        return true;
    }

    // World and screen points to output pixels (y up); false when behind the camera.
    bool Project(Space space, Vec3 p, Vec2* out) const {
        if (space == Space::Screen) {
            *out = p.XY();
            return IsFinite(p);
        }
        const Vec3 s = projection.WorldToScreen(p);
        if (!camera.orthographic && !(s.z > 1e-4f)) return false;
        *out = s.XY();
        return IsFinite(s);
    }

    void DrawItems(const DrawList& list, const std::vector<DrawList::Item>& ordered,
                   std::size_t from, std::size_t to);
    bool EnsureCacheTexture(int w, int h);
    void DrawSprite(const Sprite& s);
    void DrawMesh(const Mesh& m);
    void DrawLine(const Line& l);
    void DrawText(const Text& t);
    void CollectPanel(ScreenBox box, float alpha);
    void CollectQuad(const Mesh& m, const std::vector<GeometryBatch::Point>& points);
    bool UprightQuadMesh(const Mesh& m, const std::vector<GeometryBatch::Point>& points);
    bool UprightRect(SDL_Texture* tex, const GeometryBatch::Point* p, SDL_Color color);
    void SpriteQuad(const Sprite& s, SDL_Texture* tex, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi,
                    SDL_Color color);
};

}  // namespace apo::render
