#include "platform/render/geometry_batch.h"

#include <algorithm>
#include <cmath>

namespace apo::render {

namespace {

GeometryBatch::Point Lerp(const GeometryBatch::Point& p, const GeometryBatch::Point& q, float t) {
    auto mix = [t](Uint8 a, Uint8 b) {
        return static_cast<Uint8>(std::lround(a + (static_cast<float>(b) - a) * t));
    };
    return {p.position + (q.position - p.position) * t,
            {mix(p.color.r, q.color.r), mix(p.color.g, q.color.g), mix(p.color.b, q.color.b),
             mix(p.color.a, q.color.a)},
            p.uv + (q.uv - p.uv) * t};
}

// A fixed order of two points, by position.
bool FirstOf(const GeometryBatch::Point& p, const GeometryBatch::Point& q) {
    if (p.position.x != q.position.x) return p.position.x < q.position.x;
    return p.position.y < q.position.y;
}

}  // namespace

void GeometryBatch::Begin(SDL_Renderer* renderer, float width, float height) {
    renderer_ = renderer;
    width_ = width;
    height_ = height;
    // The software rasteriser walks (and clears a buffer of) a triangle's whole bounding box, so
    // anything reaching past the output is cut to it, give or take a pixel.
    guard_ = 1;
    texture_ = nullptr;
    vertices_.clear();
    triangles_ = 0;
}

void GeometryBatch::Emit(const Point& p) {
    vertices_.push_back({{p.position.x, height_ - p.position.y}, p.color, {p.uv.x, p.uv.y}});
}

void GeometryBatch::Triangle(SDL_Texture* texture, const Point& a, const Point& b, const Point& c) {
    const float minX = std::min({a.position.x, b.position.x, c.position.x});
    const float maxX = std::max({a.position.x, b.position.x, c.position.x});
    const float minY = std::min({a.position.y, b.position.y, c.position.y});
    const float maxY = std::max({a.position.y, b.position.y, c.position.y});
    if (!(maxX >= 0 && minX <= width_ && maxY >= 0 && minY <= height_)) return;  // off, or NaN
    if (texture != texture_) {
        Flush();
        texture_ = texture;
    }
    if (minX < -guard_ || minY < -guard_ || maxX > width_ + guard_ || maxY > height_ + guard_) {
        Clipped(a, b, c);
        return;
    }
    Emit(a);
    Emit(b);
    Emit(c);
    ++triangles_;
}

void GeometryBatch::Quad(SDL_Texture* texture, const Point& a, const Point& b, const Point& c,
                         const Point& d) {
    Triangle(texture, a, b, c);
    Triangle(texture, a, c, d);
}

void GeometryBatch::Clipped(const Point& a, const Point& b, const Point& c) {
    // Sutherland-Hodgman against the four edges of the output, one guard pixel outside.
    std::vector<Point> poly{a, b, c}, next;
    const float lo = -guard_, hiX = width_ + guard_, hiY = height_ + guard_;
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        auto dist = [&](const Point& p) {
            switch (edge) {
                case 0:
                    return p.position.x - lo;
                case 1:
                    return hiX - p.position.x;
                case 2:
                    return p.position.y - lo;
                default:
                    return hiY - p.position.y;
            }
        };
        next.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point& p = poly[i];
            const Point& q = poly[(i + 1) % poly.size()];
            const float dp = dist(p), dq = dist(q);
            if (dp >= 0) next.push_back(p);
            // The cut is worked out from the same end whichever triangle the edge belongs to,
            // so two triangles sharing an edge get the very same point and no crack opens.
            if ((dp >= 0) != (dq >= 0))
                next.push_back(FirstOf(p, q) ? Lerp(p, q, dp / (dp - dq))
                                             : Lerp(q, p, dq / (dq - dp)));
        }
        poly.swap(next);
    }
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
        Emit(poly[0]);
        Emit(poly[i]);
        Emit(poly[i + 1]);
        ++triangles_;
    }
}

void GeometryBatch::Rect(SDL_Texture* texture, const SDL_Rect* src, engine::Vec2 lo,
                         engine::Vec2 hi, SDL_Color color) {
    if (!(hi.x >= 0 && lo.x <= width_ && hi.y >= 0 && lo.y <= height_)) return;
    if (renderer_ == nullptr) return;
    Flush();
    const SDL_FRect dst{lo.x, height_ - hi.y, hi.x - lo.x, hi.y - lo.y};
    if (texture == nullptr) {
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &dst);
    } else {
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopyF(renderer_, texture, src, &dst);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    ++triangles_;
}

void GeometryBatch::Flush() {
    if (!vertices_.empty() && renderer_ != nullptr) {
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(),
                           static_cast<int>(vertices_.size()), nullptr, 0);
    }
    vertices_.clear();
}

}  // namespace apo::render
