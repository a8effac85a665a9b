#pragma once
// Internal: collects triangles in output pixels (origin bottom-left, y up) and hands them to
// SDL_RenderGeometry, one call per run of the same texture. Triangles reaching outside the output
// are clipped to it first: the software rasteriser works in fixed point and spends time on the
// whole bounding box of what it is given, on screen or not. Untextured triangles and rectangles
// whose colours are all opaque are drawn without blending: the pixels are the same (blending at
// full alpha copies the colour), but SDL's software rasteriser then writes them in place instead
// of through a scratch picture blended over the whole bounding box. Given the picture SDL's
// software renderer draws into, opaque shapes are written into it directly (software_fill): the
// same pixels, without a render command per triangle or a test of every pixel of its bounds.

#include <SDL.h>

#include <vector>

#include "platform/engine/vector.h"
#include "platform/render/color.h"

namespace apo::render {

inline Uint8 ToByte(float v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1) return 255;
    return static_cast<Uint8>(v * 255.0f + 0.5f);
}

inline SDL_Color ToSdl(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

class GeometryBatch {
  public:
    struct Point {
        engine::Vec2 position;  // output pixels, y up
        SDL_Color color;
        engine::Vec2 uv;
    };

    // fastFills: opaque untextured shapes without blending (see above). direct: the surface the
    // software renderer draws into now, when it can be written directly; null otherwise.
    void Begin(SDL_Renderer* renderer, float width, float height, bool fastFills = true,
               SDL_Surface* direct = nullptr);
    void Triangle(SDL_Texture* texture, const Point& a, const Point& b, const Point& c);
    void Quad(SDL_Texture* texture, const Point& a, const Point& b, const Point& c,
              const Point& d);  // a b c d around the quad
    // An upright rectangle (lo: bottom-left, hi: top-right, output pixels with y up), filled with
    // colour or showing src of the texture tinted by colour. Drawn by SDL's blitters, which are far
    // faster than its triangle rasteriser; order with the triangles is kept.
    void Rect(SDL_Texture* texture, const SDL_Rect* src, engine::Vec2 lo, engine::Vec2 hi,
              SDL_Color color);
    // Rect for part of a texture whose pixels are also at hand (ARGB rows of `pitch` texels, the
    // texture's width and height): an untinted, unscaled copy is blended straight into the
    // direct surface, where this machine's SDL blends the same way.
    void Image(SDL_Texture* texture, const Uint32* pixels, int pitch, int width, int height,
               const SDL_Rect& src, engine::Vec2 lo, engine::Vec2 hi, SDL_Color color);
    // An upright rectangle whose colour changes only along one axis (along y when vertical), from
    // colour `from` at lo to `to` at hi: drawn as strips of one colour each, one fill per run of
    // equal colour, at the colour of the strip's pixel centres. Far cheaper than the rasteriser's
    // per-pixel colour interpolation for large areas.
    void GradientRect(engine::Vec2 lo, engine::Vec2 hi, SDL_Color from, SDL_Color to,
                      bool vertical);
    void Flush();
    long long TrianglesDrawn() const { return triangles_; }

  private:
    void Emit(const Point& p);
    void Clipped(const Point& a, const Point& b, const Point& c);

    // Opaque rectangle fills: SDL's own, or straight into the direct surface.
    void Fill(const SDL_Rect& r, SDL_Color c);
    // Before writing the direct surface: whatever SDL still has queued goes first.
    void Settle();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* direct_ = nullptr;
    // Whether images blend into the direct surface as SDL blends them, for its pixel format.
    Uint32 checkedFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    bool imagesMatch_ = false;
    std::vector<Uint32> row_;
    SDL_Texture* texture_ = nullptr;
    bool opaque_ = false;  // the current run is untextured and fully opaque
    bool fastFills_ = true;
    float width_ = 0, height_ = 0;
    float guard_ = 0;
    std::vector<SDL_Vertex> vertices_;
    long long triangles_ = 0;
};

}  // namespace apo::render
