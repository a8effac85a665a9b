#pragma once
// Internal: collects triangles in output pixels (origin bottom-left, y up) and hands them to
// SDL_RenderGeometry, one call per run of the same texture. Triangles reaching outside the output
// are clipped to it first: the software rasteriser works in fixed point and spends time on the
// whole bounding box of what it is given, on screen or not.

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

    void Begin(SDL_Renderer* renderer, float width, float height);
    void Triangle(SDL_Texture* texture, const Point& a, const Point& b, const Point& c);
    void Quad(SDL_Texture* texture, const Point& a, const Point& b, const Point& c,
              const Point& d);  // a b c d around the quad
    // An upright rectangle (lo: bottom-left, hi: top-right, output pixels with y up), filled with
    // colour or showing src of the texture tinted by colour. Drawn by SDL's blitters, which are far
    // faster than its triangle rasteriser; order with the triangles is kept.
    void Rect(SDL_Texture* texture, const SDL_Rect* src, engine::Vec2 lo, engine::Vec2 hi,
              SDL_Color color);
    void Flush();
    long long TrianglesDrawn() const { return triangles_; }

  private:
    void Emit(const Point& p);
    void Clipped(const Point& a, const Point& b, const Point& c);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    float width_ = 0, height_ = 0;
    float guard_ = 0;
    std::vector<SDL_Vertex> vertices_;
    long long triangles_ = 0;
};

}  // namespace apo::render
