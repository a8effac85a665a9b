#include "platform/render/software_fill.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace apo::render::software {

namespace {

using Wide = std::int64_t;

// SDL keeps triangle corners in whole pixels times two: pixel centres fall on odd numbers.
constexpr int kFixedBits = 1;

int Cross(const SDL_Point& a, const SDL_Point& b, int cx, int cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// The top-left rule: pixels centred exactly on an edge belong to the triangle only on its top and
// left edges, so two triangles sharing an edge never both draw it.
bool TopLeft(const SDL_Point& a, const SDL_Point& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

Wide FloorDiv(Wide n, Wide d) {
    Wide q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

// floor(n / d) for n = start + k * step (k = 0, 1, 2 ...), d > 0, kept exact without dividing at
// every step: the quotient and a remainder in [0, d) move by fixed amounts.
struct SteppedQuotient {
    Wide q = 0, r = 0, dq = 0, dr = 0, d = 1;
    SteppedQuotient(Wide start, Wide step, Wide divisor) : d(divisor) {
        q = FloorDiv(start, d);
        r = start - q * d;
        dq = FloorDiv(step, d);
        dr = step - dq * d;
    }
    int Next() {
        const int now = static_cast<int>(q);
        q += dq;
        r += dr;
        if (r >= d) {
            r -= d;
            ++q;
        }
        return now;
    }
};

bool SameColour(const SDL_Vertex& a, const SDL_Vertex& b) {
    return std::memcmp(&a.color, &b.color, sizeof(SDL_Color)) == 0;
}

// SDL's pairing looks for a vertex of the triangle before that repeats this one exactly.
int Remap(const int prev[3], int k, const SDL_Vertex* v) {
    if (prev[0] == -1) return k;
    for (int i = 0; i < 3; ++i) {
        const SDL_Vertex& p = v[prev[i]];
        if (p.position.x == v[k].position.x && p.position.y == v[k].position.y &&
            SameColour(p, v[k]))
            return prev[i];
    }
    return k;
}

// Where a triangle may write: the surface's pixels within its bounds and clip rectangle.
struct Target {
    Uint8* pixels;
    int pitch;
    SDL_Rect bounds;
    const SDL_PixelFormat* format;
    explicit Target(SDL_Surface* s)
        : pixels(static_cast<Uint8*>(s->pixels)), pitch(s->pitch), format(s->format) {
        const SDL_Rect whole{0, 0, s->w, s->h};
        SDL_Rect clip;
        SDL_GetClipRect(s, &clip);
        if (!SDL_IntersectRect(&whole, &clip, &bounds)) bounds = {0, 0, 0, 0};
    }
    Uint32* Row(int y) const {
        return reinterpret_cast<Uint32*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    }
};

// One colour channel across the triangle: floor(sum / area), where sum is the channel weighted
// by the three edge values. Constant when the three corners agree (the edge values add up to
// the area), otherwise stepped from pixel to pixel without dividing.
struct Channel {
    bool constant = true;
    int value = 0;                    // when constant
    Wide atRowStart = 0, perRow = 0;  // the sum at the box's left edge, and its step down a row
    Wide perPixel = 0, perPixelQ = 0, perPixelR = 0;
};

void TriangleInto(const Target& t, const SDL_Point corner[3], const SDL_Color colour[3]) {
    const SDL_Point &d0 = corner[0], &d1 = corner[1], &d2 = corner[2];
    int area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0) return;
    // The pixels SDL visits: the corners' bounds (fixed point shifted back), within the surface
    // and its clip rectangle.
    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    const int bx0 = std::max(minX >> kFixedBits, t.bounds.x);
    const int by0 = std::max(minY >> kFixedBits, t.bounds.y);
    const int bx1 =
        std::min((minX >> kFixedBits) + ((maxX - minX) >> kFixedBits), t.bounds.x + t.bounds.w);
    const int by1 =
        std::min((minY >> kFixedBits) + ((maxY - minY) >> kFixedBits), t.bounds.y + t.bounds.h);
    if (bx0 >= bx1 || by0 >= by1) return;

    const bool clockwise = area > 0;
    area = std::abs(area);
    const Wide sign = clockwise ? 1 : -1;
    constexpr int kPixel = 1 << kFixedBits;
    // SDL's three edge functions at the centre of the box's first pixel, oriented to be positive
    // inside, each moving by stepX per pixel to the right and stepY per row down. A pixel is in
    // where every edge value plus its bias (0 or -1 by the top-left rule) is at least 0.
    const int cx = (bx0 << kFixedBits) + kPixel / 2, cy = (by0 << kFixedBits) + kPixel / 2;
    const SDL_Point* ends[3][2] = {{&d1, &d2}, {&d2, &d0}, {&d0, &d1}};
    Wide value[3], stepX[3], stepY[3];
    // Per edge with a slope: the first (stepX > 0) or last (stepX < 0) pixel of the row inside,
    // floor((value + bias) / |stepX|), stepped row by row without dividing.
    SteppedQuotient bound[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    int bias[3];
    for (int i = 0; i < 3; ++i) {
        const SDL_Point &from = *ends[i][0], &to = *ends[i][1];
        value[i] = sign * Cross(from, to, cx, cy);
        stepX[i] = sign * Wide{from.y - to.y} * kPixel;
        stepY[i] = sign * Wide{to.x - from.x} * kPixel;
        bias[i] = TopLeft(from, to, clockwise) ? 0 : -1;
        if (stepX[i] != 0)
            bound[i] =
                SteppedQuotient(value[i] + bias[i], stepY[i], stepX[i] > 0 ? stepX[i] : -stepX[i]);
    }
    const int width = bx1 - bx0;
    const SDL_PixelFormat* f = t.format;

    Channel ch[4];
    bool uniform = true, flatRows = true;
    for (int c = 0; c < 4; ++c) {
        auto part = [c](const SDL_Color& k) {
            return c == 0 ? k.r : c == 1 ? k.g : c == 2 ? k.b : k.a;
        };
        const Wide k0 = part(colour[0]), k1 = part(colour[1]), k2 = part(colour[2]);
        Channel& h = ch[c];
        h.value = static_cast<int>(k0);
        if (k0 == k1 && k1 == k2) continue;
        uniform = false;
        h.constant = false;
        h.atRowStart = value[0] * k0 + value[1] * k1 + value[2] * k2;
        h.perRow = stepY[0] * k0 + stepY[1] * k1 + stepY[2] * k2;
        h.perPixel = stepX[0] * k0 + stepX[1] * k1 + stepX[2] * k2;
        h.perPixelQ = FloorDiv(h.perPixel, area);
        h.perPixelR = h.perPixel - h.perPixelQ * area;
        if (h.perPixel != 0) flatRows = false;
    }
    // The per-pixel steps of each channel's quotient and remainder (0 for constant channels).
    std::int32_t dq[4], dr[4];
    for (int c = 0; c < 4; ++c) {
        dq[c] = static_cast<std::int32_t>(ch[c].perPixelQ);
        dr[c] = static_cast<std::int32_t>(ch[c].perPixelR);
    }
    const int shift[4] = {f->Rshift, f->Gshift, f->Bshift, f->Ashift};
    const Uint32 mask[4] = {f->Rmask, f->Gmask, f->Bmask, f->Amask};
    Uint32 fixedBits = 0;  // the constant channels, in place
    for (int c = 0; c < 4; ++c)
        if (ch[c].constant) fixedBits |= static_cast<Uint32>(ch[c].value) << shift[c] & mask[c];

    for (int row = 0; row < by1 - by0; ++row) {
        Wide first = 0, last = width - 1;
        for (int i = 0; i < 3; ++i) {
            if (stepX[i] == 0) {
                if (value[i] + bias[i] + stepY[i] * row < 0) last = -1;
                continue;
            }
            const Wide q = bound[i].Next();
            if (stepX[i] > 0)
                first = std::max(first, -q);
            else
                last = std::min(last, q);
        }
        if (first > last) continue;
        Uint32* out = t.Row(by0 + row) + bx0 + first;
        const Wide n = last - first + 1;
        if (uniform) {
            std::fill_n(out, n, fixedBits);
            continue;
        }
        // The channels at the span's first pixel; constant ones stay put (no step, no remainder).
        std::int32_t q[4], r[4];
        for (int c = 0; c < 4; ++c) {
            if (ch[c].constant) {
                q[c] = ch[c].value;
                r[c] = 0;
                continue;
            }
            const Wide sum = ch[c].atRowStart + ch[c].perRow * row + ch[c].perPixel * first;
            const Wide whole = sum / area;  // the sum is not negative inside the triangle
            q[c] = static_cast<std::int32_t>(whole);
            r[c] = static_cast<std::int32_t>(sum - whole * area);
        }
        if (flatRows) {
            Uint32 p = 0;
            for (int c = 0; c < 4; ++c) p |= static_cast<Uint32>(q[c]) << shift[c] & mask[c];
            std::fill_n(out, n, p);
            continue;
        }
        if (ch[3].constant) {
            // Opaque shading: three colour channels step, the alpha is fixed.
            const Uint32 alpha = fixedBits & mask[3];
            const std::int32_t dq0 = dq[0], dq1 = dq[1], dq2 = dq[2];
            const std::int32_t dr0 = dr[0], dr1 = dr[1], dr2 = dr[2];
            std::int32_t q0 = q[0], q1 = q[1], q2 = q[2], r0 = r[0], r1 = r[1], r2 = r[2];
            const int s0 = shift[0], s1 = shift[1], s2 = shift[2];
            for (Wide i = 0; i < n; ++i) {
                out[i] = static_cast<Uint32>(q0) << s0 | static_cast<Uint32>(q1) << s1 |
                         static_cast<Uint32>(q2) << s2 | alpha;
                q0 += dq0;
                r0 += dr0;
                q1 += dq1;
                r1 += dr1;
                q2 += dq2;
                r2 += dr2;
                if (r0 >= area) r0 -= area, ++q0;
                if (r1 >= area) r1 -= area, ++q1;
                if (r2 >= area) r2 -= area, ++q2;
            }
            continue;
        }
        for (Wide i = 0; i < n; ++i) {
            Uint32 p = 0;
            for (int c = 0; c < 4; ++c) {
                p |= static_cast<Uint32>(q[c]) << shift[c] & mask[c];
                q[c] += dq[c];
                r[c] += dr[c];
                if (r[c] >= area) {
                    r[c] -= area;
                    ++q[c];
                }
            }
            out[i] = p;
        }
    }
}

void Triangle(const Target& target, const SDL_Vertex* v, const int k[3]) {
    SDL_Point corner[3];
    SDL_Color colour[3];
    for (int i = 0; i < 3; ++i) {
        // Truncated toward zero, as SDL's software renderer queues them.
        corner[i] = {static_cast<int>(v[k[i]].position.x) << kFixedBits,
                     static_cast<int>(v[k[i]].position.y) << kFixedBits};
        colour[i] = v[k[i]].color;
    }
    TriangleInto(target, corner, colour);
}

// Two triangles SDL takes for an upright rectangle of one colour, drawn as a filled rectangle.
bool PairedRectangle(SDL_Surface* surface, const SDL_Vertex* v, const int prev[3], const int k[3]) {
    int shared = 0;
    for (int j = 0; j < 3; ++j)
        if (prev[j] == k[0] || prev[j] == k[1] || prev[j] == k[2]) ++shared;
    if (shared != 2) return false;
    auto x = [&](int i) { return v[i].position.x; };
    auto y = [&](int i) { return v[i].position.y; };
    // Top-left and bottom-right corners as SDL picks them, then the other two.
    int a, b;
    if (x(k[0]) <= x(k[1]) && y(k[0]) <= y(k[1]))
        a = (x(k[0]) <= x(k[2]) && y(k[0]) <= y(k[2])) ? k[0] : k[2];
    else
        a = (x(k[1]) <= x(k[2]) && y(k[1]) <= y(k[2])) ? k[1] : k[2];
    if (x(k[0]) >= x(k[1]) && y(k[0]) >= y(k[1]))
        b = (x(k[0]) >= x(k[2]) && y(k[0]) >= y(k[2])) ? k[0] : k[2];
    else
        b = (x(k[1]) >= x(k[2]) && y(k[1]) >= y(k[2])) ? k[1] : k[2];
    const int c = (k[0] != a && k[0] != b) ? k[0] : (k[1] != a && k[1] != b) ? k[1] : k[2];
    const int c2 = (prev[0] != a && prev[0] != b)   ? prev[0]
                   : (prev[1] != a && prev[1] != b) ? prev[1]
                                                    : prev[2];
    auto square = [&](int third) {
        return (x(a) == x(third) && y(b) == y(third)) || (y(a) == y(third) && x(b) == x(third));
    };
    if (!square(c) || !square(c2)) return false;
    if (!SameColour(v[a], v[b]) || !SameColour(v[a], v[c]) || !SameColour(v[a], v[c2]))
        return false;
    const float w = x(b) - x(a), h = y(b) - y(a);
    if (w != 0.0f && h != 0.0f) {
        SDL_Rect r{static_cast<int>(x(a)), static_cast<int>(y(a)), std::max(static_cast<int>(w), 1),
                   std::max(static_cast<int>(h), 1)};
        const SDL_Color c = v[k[0]].color;
        SDL_FillRect(surface, &r, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
    }
    return true;
}

}  // namespace

bool Writable(const SDL_Surface* surface) {
    if (surface == nullptr || surface->pixels == nullptr || surface->format == nullptr)
        return false;
    const SDL_PixelFormat& f = *surface->format;
    // Whole bytes per channel: pixels are the channels shifted into place.
    return f.BytesPerPixel == 4 && f.palette == nullptr && f.Rloss == 0 && f.Gloss == 0 &&
           f.Bloss == 0 && (f.Amask == 0 || f.Aloss == 0) && !SDL_MUSTLOCK(surface);
}

void FillGeometry(SDL_Surface* surface, const SDL_Vertex* v, int count) {
    const Target target(surface);
    int prev[3] = {-1, -1, -1};
    for (int i = 0; i + 2 < count; i += 3) {
        int k[3];
        for (int j = 0; j < 3; ++j) k[j] = Remap(prev, i + j, v);
        if (prev[0] == -1) {
            std::copy(k, k + 3, prev);
            continue;
        }
        if (PairedRectangle(surface, v, prev, k)) {
            prev[0] = -1;
            continue;
        }
        Triangle(target, v, prev);
        std::copy(k, k + 3, prev);
    }
    if (prev[0] != -1) Triangle(target, v, prev);
}

void FillTriangle(SDL_Surface* surface, const SDL_Point corner[3], const SDL_Color colour[3]) {
    TriangleInto(Target(surface), corner, colour);
}

void FillRows(SDL_Surface* surface, int x, int top, int width, int bottom, const Uint32* row) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    const int x0 = std::max(x, clip.x), x1 = std::min(x + width, clip.x + clip.w);
    const int y0 = std::max(top, clip.y), y1 = std::min(bottom, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return;
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(Uint32);
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
        std::memcpy(out + x0, row + (x0 - x), bytes);
    }
}

bool Blendable(const SDL_Surface* surface) {
    if (!Writable(surface)) return false;
    const SDL_PixelFormat& f = *surface->format;
    return f.Rmask == 0x00FF0000 && f.Gmask == 0x0000FF00 && f.Bmask == 0x000000FF &&
           (f.Amask == 0 || f.Amask == 0xFF000000);
}

void BlendRect(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color c) {
    SDL_Rect clip, r;
    SDL_GetClipRect(surface, &clip);
    if (!SDL_IntersectRect(&rect, &clip, &r)) return;
    // SDL blends in whole numbers: the colour premultiplied by its alpha, then each channel
    // floor(channel * (255 - alpha) / 255) plus it. Two channels at a time in the halves of a
    // word (each product fits 16 bits, and floor(n / 255) = (n + 1 + (n >> 8)) >> 8 for them).
    const Uint32 a = c.a, keep = 0xFFu - a;
    const Uint32 addRB = (c.r * a / 255) << 16 | (c.b * a / 255);
    const Uint32 addAG = a << 16 | (c.g * a / 255);
    // Without an alpha byte the stored pixel has none (SDL writes the top byte as 0).
    const Uint32 keepBits = surface->format->Amask != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    auto kept = [keep](Uint32 pair) {
        const Uint32 n = pair * keep;
        return ((n + 0x00010001u + ((n >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    for (int y = r.y; y < r.y + r.h; ++y) {
        Uint32* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch) +
                    r.x;
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, the same whole-number steps in sixteen-bit lanes.
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        const __m128i factor = _mm_set1_epi16(static_cast<short>(keep));
        const short pr = static_cast<short>(addRB >> 16), pb = static_cast<short>(addRB & 0xFF),
                    pg = static_cast<short>(addAG & 0xFF), pa = static_cast<short>(a);
        const __m128i add = _mm_set_epi16(pa, pr, pg, pb, pa, pr, pg, pb);
        const __m128i bits = _mm_set1_epi32(static_cast<int>(keepBits));
        auto blend = [&](__m128i half) {
            const __m128i n = _mm_mullo_epi16(half, factor);
            const __m128i q =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n, one), _mm_srli_epi16(n, 8)), 8);
            return _mm_add_epi16(q, add);
        };
        for (; x + 4 <= r.w; x += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            const __m128i out = _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero)),
                                                 blend(_mm_unpackhi_epi8(d, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), _mm_and_si128(out, bits));
        }
#endif
        for (; x < r.w; ++x) {
            const Uint32 d = p[x];
            const Uint32 rb = kept(d & 0x00FF00FFu) + addRB;
            const Uint32 ag = kept((d >> 8) & 0x00FF00FFu) + addAG;
            p[x] = (rb | ag << 8) & keepBits;
        }
    }
}

void BlendImage(SDL_Surface* surface, const Uint32* pixels, int pitch, int width, int height,
                SDL_Rect from, SDL_Rect at) {
    // The source rectangle within the picture, then the destination within the clip rectangle,
    // each cut moving the other, as SDL_UpperBlit does; the size is the source's.
    int sx = from.x, sy = from.y, w = from.w, h = from.h;
    if (sx < 0) {
        w += sx;
        at.x -= sx;
        sx = 0;
    }
    w = std::min(w, width - sx);
    if (sy < 0) {
        h += sy;
        at.y -= sy;
        sy = 0;
    }
    h = std::min(h, height - sy);
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    if (const int dx = clip.x - at.x; dx > 0) {
        w -= dx;
        at.x += dx;
        sx += dx;
    }
    if (const int dx = at.x + w - clip.x - clip.w; dx > 0) w -= dx;
    if (const int dy = clip.y - at.y; dy > 0) {
        h -= dy;
        at.y += dy;
        sy += dy;
    }
    if (const int dy = at.y + h - clip.y - clip.h; dy > 0) h -= dy;
    if (w <= 0 || h <= 0) return;
    // Per pixel, as SDL's blender for this pair of formats: clear pixels leave the picture
    // alone, opaque ones replace it, the rest mix each channel as (s * a >> 8) + (d * (255 - a) >>
    // 8), the alpha as (a * 255 >> 8) + (d * (255 - a) >> 8).
    for (int y = 0; y < h; ++y) {
        const Uint32* src = pixels + static_cast<std::ptrdiff_t>(sy + y) * pitch + sx;
        Uint32* out =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                      static_cast<std::ptrdiff_t>(at.y + y) * surface->pitch) +
            at.x;
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time: the same sums in sixteen-bit lanes, then the clear and opaque
        // pixels picked out.
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi32(0xFF), lowBytes = _mm_set1_epi16(0xFF);
        const __m128i alphaLanes = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
        auto mixHalf = [&](__m128i sHalf, __m128i dHalf, __m128i aHalf) {
            const __m128i sourceFactor = _mm_or_si128(aHalf, alphaLanes);
            const __m128i keepFactor = _mm_xor_si128(aHalf, lowBytes);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sHalf, sourceFactor), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(dHalf, keepFactor), 8));
        };
        for (; x + 4 <= w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            const __m128i a32 = _mm_srli_epi32(s, 24);
            const __m128i a16 = _mm_packs_epi32(a32, a32);         // a0 a1 a2 a3 a0 a1 a2 a3
            const __m128i pairs = _mm_unpacklo_epi16(a16, a16);    // a0 a0 a1 a1 a2 a2 a3 a3
            const __m128i aLo = _mm_unpacklo_epi32(pairs, pairs);  // a0 x4, a1 x4
            const __m128i aHi = _mm_unpackhi_epi32(pairs, pairs);  // a2 x4, a3 x4
            const __m128i mixed = _mm_packus_epi16(
                mixHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo),
                mixHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi));
            const __m128i clear = _mm_cmpeq_epi32(a32, zero), opaque = _mm_cmpeq_epi32(a32, full);
            const __m128i other = _mm_andnot_si128(_mm_or_si128(clear, opaque), mixed);
            const __m128i result = _mm_or_si128(
                other, _mm_or_si128(_mm_and_si128(clear, d), _mm_and_si128(opaque, s)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
        }
#endif
        for (; x < w; ++x) {
            const Uint32 s = src[x];
            const Uint32 a = s >> 24;
            if (a == 0) continue;
            if (a == 0xFF) {
                out[x] = s;
                continue;
            }
            const Uint32 d = out[x], keep = 0xFFu - a;
            auto mix = [&](int shift, Uint32 sourceFactor) {
                return (((s >> shift & 0xFF) * sourceFactor >> 8) +
                        ((d >> shift & 0xFF) * keep >> 8))
                       << shift;
            };
            out[x] = mix(0, a) | mix(8, a) | mix(16, a) | mix(24, 0xFF);
        }
    }
}

bool ImagesBlendAsSdlDoes(const SDL_Surface* surface) {
    if (!Blendable(surface)) return false;
    // Every alpha over every kind of background, blended by SDL and by BlendImage.
    constexpr int kSide = 64;
    SDL_Surface* probe =
        SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, surface->format->format);
    SDL_Surface* ours =
        SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, surface->format->format);
    bool same = probe != nullptr && sdl != nullptr && ours != nullptr;
    if (same) {
        Uint32 state = 12345;  // a fixed pattern: the same probe every time
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state;
        };
        auto* p = static_cast<Uint32*>(probe->pixels);
        for (int i = 0; i < kSide * kSide; ++i)
            p[i] = (static_cast<Uint32>(i % 256) << 24) | (next() >> 8);
        auto* a = static_cast<Uint32*>(sdl->pixels);
        auto* b = static_cast<Uint32*>(ours->pixels);
        for (int i = 0; i < kSide * kSide; ++i) a[i] = b[i] = next();
        SDL_SetSurfaceBlendMode(probe, SDL_BLENDMODE_BLEND);
        SDL_Rect at{0, 0, kSide, kSide};
        same = SDL_BlitSurface(probe, nullptr, sdl, &at) == 0;
        BlendImage(ours, p, probe->pitch / 4, kSide, kSide, {0, 0, kSide, kSide},
                   {0, 0, kSide, kSide});
        // A window's picture has no alpha byte: only the colours count there.
        const Uint32 compared = surface->format->Amask != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        for (int i = 0; same && i < kSide * kSide; ++i)
            same = (a[i] & compared) == (b[i] & compared);
    }
    SDL_FreeSurface(probe);
    SDL_FreeSurface(sdl);
    SDL_FreeSurface(ours);
    return same;
}

}  // namespace apo::render::software
