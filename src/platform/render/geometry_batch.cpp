#include "platform/render/geometry_batch.h"

#include <algorithm>
#include <cmath>

#include "platform/render/software_fill.h"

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

// A rectangle as SDL's software renderer turns it into whole pixels: corners truncated, at least
// one pixel each way.
SDL_Rect WholePixels(const SDL_FRect& r) {
    return {static_cast<int>(r.x), static_cast<int>(r.y), std::max(static_cast<int>(r.w), 1),
            std::max(static_cast<int>(r.h), 1)};
}

// A fixed order of two points, by position.
bool FirstOf(const GeometryBatch::Point& p, const GeometryBatch::Point& q) {
    if (p.position.x != q.position.x) return p.position.x < q.position.x;
    return p.position.y < q.position.y;
}

}  // namespace

void GeometryBatch::Begin(SDL_Renderer* renderer, float width, float height, bool fastFills,
                          SDL_Surface* direct) {
    renderer_ = renderer;
    fastFills_ = fastFills;
    direct_ = fastFills && software::Writable(direct) ? direct : nullptr;
    if (direct_ != nullptr && direct_->format->format != checkedFormat_) {
        checkedFormat_ = direct_->format->format;
        imagesMatch_ = software::ImagesBlendAsSdlDoes(direct_);
    }
    width_ = width;
    height_ = height;
    // The software rasteriser walks (and clears a buffer of) a triangle's whole bounding box, so
    // anything reaching past the output is cut to it, give or take a pixel.
    guard_ = 1;
    texture_ = nullptr;
    opaque_ = false;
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
    const bool opaque = fastFills_ && texture == nullptr && a.color.a == 255 && b.color.a == 255 &&
                        c.color.a == 255;
    if (texture != texture_ || opaque != opaque_) {
        Flush();
        texture_ = texture;
        opaque_ = opaque;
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
        const bool opaque = fastFills_ && color.a == 255;
        if (opaque && direct_ != nullptr) {
            // As SDL's software renderer turns the rectangle into pixels.
            Fill(WholePixels(dst), color);
            ++triangles_;
            return;
        }
        if (direct_ != nullptr && software::Blendable(direct_)) {
            Settle();
            software::BlendRect(direct_, WholePixels(dst), color);
            ++triangles_;
            return;
        }
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &dst);
        if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopyF(renderer_, texture, src, &dst);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    ++triangles_;
}

void GeometryBatch::Image(SDL_Texture* texture, const Uint32* pixels, int pitch, int width,
                          int height, const SDL_Rect& src, engine::Vec2 lo, engine::Vec2 hi,
                          SDL_Color color) {
    const bool plain = color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255;
    if (direct_ == nullptr || !imagesMatch_ || pixels == nullptr || !plain) {
        Rect(texture, &src, lo, hi, color);
        return;
    }
    if (!(hi.x >= 0 && lo.x <= width_ && hi.y >= 0 && lo.y <= height_)) return;
    // As SDL_RenderCopyF and the software renderer take it: the source cut to the texture, the
    // destination dropped when it misses the output, its corner and size truncated; a scaled
    // copy goes to SDL.
    SDL_Rect from;
    const SDL_Rect whole{0, 0, width, height};
    if (!SDL_IntersectRect(&src, &whole, &from)) return;
    const SDL_FRect dst{lo.x, height_ - hi.y, hi.x - lo.x, hi.y - lo.y};
    const SDL_FRect output{0, 0, width_, height_};
    if (!SDL_HasIntersectionF(&dst, &output)) return;
    const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                      static_cast<int>(dst.h)};
    if (at.w != from.w || at.h != from.h) {
        Rect(texture, &src, lo, hi, color);
        return;
    }
    Flush();
    Settle();
    software::BlendImage(direct_, pixels, pitch, width, height, from, at);
    ++triangles_;
}

void GeometryBatch::GradientRect(engine::Vec2 lo, engine::Vec2 hi, SDL_Color from, SDL_Color to,
                                 bool vertical) {
    if (!(hi.x >= 0 && lo.x <= width_ && hi.y >= 0 && lo.y <= height_)) return;
    if (renderer_ == nullptr) return;
    Flush();
    // What the triangle path would hand SDL: corners beyond the guard band moved onto it, with
    // the colour there (see Clipped).
    auto mix = [](SDL_Color p, SDL_Color q, float t) {
        auto m = [t](Uint8 a, Uint8 b) {
            return static_cast<Uint8>(std::lround(a + (static_cast<float>(b) - a) * t));
        };
        return SDL_Color{m(p.r, q.r), m(p.g, q.g), m(p.b, q.b), m(p.a, q.a)};
    };
    const float loBand = -guard_, hiX = width_ + guard_, hiY = height_ + guard_;
    const float along0 = vertical ? lo.y : lo.x, along1 = vertical ? hi.y : hi.x;
    const float limit = vertical ? hiY : hiX;
    SDL_Color c0 = from, c1 = to;
    if (along0 < loBand) c0 = mix(from, to, (along0 - loBand) / (along0 - along1));
    if (along1 > limit) c1 = mix(to, from, (limit - along1) / (limit - along1 - (limit - along0)));
    lo = {std::max(lo.x, loBand), std::max(lo.y, loBand)};
    hi = {std::min(hi.x, hiX), std::min(hi.y, hiY)};
    // The pixels SDL's rasteriser then covers: it drops the fraction of each corner (in its own
    // coordinates, y down) and fills from the first corner up to the second, colours weighted at
    // the pixel centres, the fraction dropped.
    const double xs = std::floor(lo.x), xe = std::floor(hi.x);
    const double ys = std::floor(height_ - hi.y), ye = std::floor(height_ - lo.y);  // y down
    auto screen = [](double v, float size) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size)));
    };
    const int x0 = screen(xs, width_), x1 = screen(xe, width_);
    const int top = screen(ys, height_), bottom = screen(ye, height_);
    if (x0 >= x1 || top >= bottom) return;
    const bool opaque = c0.a == 255 && c1.a == 255;
    const bool direct = opaque && direct_ != nullptr;
    const bool blended = !opaque && direct_ != nullptr && software::Blendable(direct_);
    if (opaque && !direct) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Strips run along the changing axis: rows from the top (y down), or columns from the left.
    const int begin = vertical ? top : x0, end = vertical ? bottom : x1;
    // In whole numbers, as SDL weighs: strip i's centre sits at (2i + 1 - 2 first) / 2 (last -
    // first) of the way from c0 (at first) to c1 (at last).
    const long long first = static_cast<long long>(vertical ? ye : xs);
    const long long last = static_cast<long long>(vertical ? ys : xe);
    const long long span = 2 * (last - first);
    auto colourAt = [&](int i) {
        const long long along =
            std::clamp(2 * (i - first) + 1, std::min(0LL, span), std::max(0LL, span));
        auto weigh = [&](Uint8 a, Uint8 b) {
            if (span == 0) return a;
            // Both weights keep the sign of span: the quotient is the floor of the mix.
            return static_cast<Uint8>((a * (span - along) + b * along) / span);
        };
        return SDL_Color{weigh(c0.r, c1.r), weigh(c0.g, c1.g), weigh(c0.b, c1.b),
                         weigh(c0.a, c1.a)};
    };
    auto same = [](SDL_Color a, SDL_Color b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    if (direct && !vertical) {
        // Columns of colours: one row of pixels, copied down every row.
        Settle();
        const SDL_PixelFormat* format = direct_->format;
        row_.resize(static_cast<std::size_t>(x1 - x0));
        for (int i = x0; i < x1; ++i) {
            const SDL_Color c = colourAt(i);
            row_[static_cast<std::size_t>(i - x0)] = SDL_MapRGBA(format, c.r, c.g, c.b, c.a);
        }
        software::FillRows(direct_, x0, top, x1 - x0, bottom, row_.data());
        ++triangles_;
        return;
    }
    for (int i = begin; i < end;) {
        const SDL_Color c = colourAt(i);
        int j = i + 1;
        while (j < end && same(colourAt(j), c)) ++j;
        const SDL_Rect r =
            vertical ? SDL_Rect{x0, i, x1 - x0, j - i} : SDL_Rect{i, top, j - i, bottom - top};
        if (direct) {
            Fill(r, c);
        } else if (blended) {
            Settle();
            software::BlendRect(direct_, r, c);
        } else {
            SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(renderer_, &r);
        }
        i = j;
    }
    if (opaque && !direct) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    ++triangles_;
}

void GeometryBatch::Settle() {
    SDL_RenderFlush(renderer_);
}

void GeometryBatch::Fill(const SDL_Rect& r, SDL_Color c) {
    Settle();
    SDL_FillRect(direct_, &r, SDL_MapRGBA(direct_->format, c.r, c.g, c.b, c.a));
}

void GeometryBatch::Flush() {
    if (!vertices_.empty() && renderer_ != nullptr && opaque_ && direct_ != nullptr) {
        Settle();
        software::FillGeometry(direct_, vertices_.data(), static_cast<int>(vertices_.size()));
    } else if (!vertices_.empty() && renderer_ != nullptr) {
        if (opaque_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(),
                           static_cast<int>(vertices_.size()), nullptr, 0);
        if (opaque_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    vertices_.clear();
}

}  // namespace apo::render
