// The direct writer must give exactly the pixels SDL's software renderer gives for the same
// opaque geometry: SDL itself is the reference, on thousands of random shapes.

#include "platform/render/software_fill.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using apo::render::software::FillGeometry;
using apo::render::software::Writable;

constexpr int kW = 97, kH = 61;  // odd sizes: rows and columns of every parity

// Owns one 32-bit SDL surface and frees it at the end of the scope, so a renderer drawing on it
// must be destroyed before that.
struct Surface {
    SDL_Surface* s;
    explicit Surface(Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Uint32 At(int x, int y) const {
        // The pitch counts bytes, so dividing by 4 gives an index in 32-bit pixels: row 2 with a
        // pitch of 388 starts at 776 / 4 = 194.
        return static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x];
    }
};

// A background that is not one colour, so that a missed or extra pixel always shows.
void Speckle(SDL_Surface* s, std::uint32_t pattern) {
    // The same pattern number gives the same pixels, which is how Compare starts both surfaces
    // from one background.
    std::mt19937 rng(pattern);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Uint32 c = rng();
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
                SDL_MapRGBA(s->format, c & 255, (c >> 8) & 255, (c >> 16) & 255, 255);
        }
}

// Collects random shapes as a plain triangle list, three vertices to a triangle. Everything random
// comes from rng, so the seed and the order of calls settle the picture; an added or removed draw
// changes the shapes after it.
struct Shapes {
    std::mt19937 rng;
    std::vector<SDL_Vertex> v;

    // Whole and half positions put edges exactly on pixel borders and centres, the ties where two
    // fill rules could disagree; arbitrary floats hardly ever land there. For a span of 97 the
    // draw runs from -29.1 to 126.1, and 12.3 becomes 12 or 12.5 or stays as it is.
    float Coord(float span) {
        // Whole, half and arbitrary positions, some past the edges.
        std::uniform_real_distribution<float> d(-0.3f * span, 1.3f * span);
        const float x = d(rng);
        switch (rng() % 3) {
            case 0:
                return std::round(x);
            case 1:
                return std::round(x) + 0.5f;
            default:
                return x;
        }
    }
    SDL_Color Colour() {
        const std::uint32_t c = rng();
        return {Uint8(c), Uint8(c >> 8), Uint8(c >> 16), 255};
    }
    void Triangle(bool gradient, float size) {
        const SDL_Color c = Colour();
        const SDL_FPoint a{Coord(kW), Coord(kH)};
        std::uniform_real_distribution<float> off(-size, size);
        for (int i = 0; i < 3; ++i) {
            // The other two corners lie within size of the first on each axis, so size bounds the
            // triangle while its winding stays random.
            const SDL_FPoint p = i == 0 ? a : SDL_FPoint{a.x + off(rng), a.y + off(rng)};
            v.push_back({p, gradient ? Colour() : c, {0, 0}});
        }
    }
    // An upright rectangle as two triangles, split along either diagonal, corners in any order:
    // SDL draws some of these as a filled rectangle.
    void Rectangle(bool gradient) {
        float x0 = Coord(kW), x1 = Coord(kW), y0 = Coord(kH), y1 = Coord(kH);
        if (rng() % 2) std::swap(x0, x1);
        const SDL_Color c = Colour();
        // Each corner takes a colour of its own one time in four, so about a third of the shaded
        // rectangles (0.75 to the fourth power) still have a single colour.
        auto colour = [&] { return gradient && rng() % 4 == 0 ? Colour() : c; };
        const SDL_Vertex q[4] = {{{x0, y0}, colour(), {0, 0}},
                                 {{x1, y0}, colour(), {0, 0}},
                                 {{x1, y1}, colour(), {0, 0}},
                                 {{x0, y1}, colour(), {0, 0}}};
        // Rows 0 and 2 share the diagonal between corners 0 and 2, rows 1 and 3 the one between 1
        // and 3. The triangles all go round the corners in the same direction, so the winding on
        // screen depends on which of x0, x1 and of y0, y1 is larger.
        const int splits[4][6] = {
            {0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}, {2, 0, 1, 3, 0, 2}, {1, 3, 0, 2, 3, 1}};
        for (int i : splits[rng() % 4]) v.push_back(q[i]);
    }
    // An outline segment as the line drawer makes it: a thin quad, level or plumb or slanted.
    void Segment() {
        const SDL_Color c = Colour();
        const float x = Coord(kW), y = Coord(kH), len = Coord(40), half = 0.5f + (rng() % 4);
        const int dir = rng() % 3;
        const float dx = dir == 0 ? len : dir == 1 ? 0 : len * 0.6f;
        const float dy = dir == 1 ? len : dir == 0 ? 0 : len * 0.8f;
        const float l = std::sqrt(dx * dx + dy * dy);
        // A length rounded to zero has no direction and would divide by zero below, so no shape is
        // added and the picture holds one fewer.
        if (!(l > 0)) return;
        // The direction turned by a right angle and scaled to half the width. A level segment with
        // len 10 and half 1.5 gets (0, 1.5), so its quad reaches from y - 1.5 to y + 1.5.
        const float nx = -dy / l * half, ny = dx / l * half;
        const SDL_FPoint a1{x + nx, y + ny}, b1{x + dx + nx, y + dy + ny},
            b2{x + dx - nx, y + dy - ny}, a2{x - nx, y - ny};
        for (SDL_FPoint p : {a1, b1, b2, a1, b2, a2}) v.push_back({p, c, {0, 0}});
    }
};

// Draws the same shapes both ways on the same background and says where the pictures differ.
std::string Compare(Uint32 format, const std::vector<SDL_Vertex>& v, std::uint32_t background,
                    Uint32 compared) {
    Surface sdl(format), ours(format);
    Speckle(sdl.s, background);
    Speckle(ours.s, background);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdl.s);
    // Without a texture, SDL_RenderGeometry takes the renderer's draw blend mode; with none, the
    // vertex colours replace the background.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    // SDL may queue draw commands, so they are flushed to have the pixels in the surface before
    // the comparison.
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
    FillGeometry(ours.s, v.data(), static_cast<int>(v.size()));
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((sdl.At(x, y) & compared) != (ours.At(x, y) & compared)) {
                if (wrong++ == 0)
                    first = "first at (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ, " + first;
}

// Seven kinds of shape, three formats and 150 pictures each make 3150 comparisons; the first
// mismatch ends the test.
TEST(SoftwareFill, GivesSdlsOwnPixelsForOpaqueGeometry) {
    struct Case {
        const char* what;
        int shapes;  // per picture
        std::function<void(Shapes&)> add;
    };
    const std::vector<Case> cases = {
        {"small one-colour triangles", 40, [](Shapes& s) { s.Triangle(false, 6); }},
        {"large one-colour triangles", 6, [](Shapes& s) { s.Triangle(false, 120); }},
        {"shaded triangles", 10, [](Shapes& s) { s.Triangle(true, 60); }},
        {"upright rectangles", 12, [](Shapes& s) { s.Rectangle(false); }},
        {"shaded upright rectangles", 12, [](Shapes& s) { s.Rectangle(true); }},
        {"outline segments", 30, [](Shapes& s) { s.Segment(); }},
        {"all of them mixed in one call", 30,
         [](Shapes& s) {
             switch (s.rng() % 4) {
                 case 0:
                     s.Triangle(s.rng() % 2, 30);
                     break;
                 case 1:
                     s.Rectangle(s.rng() % 2);
                     break;
                 default:
                     s.Segment();
             }
         }},
    };
    // The offscreen picture's format, and a window's (no alpha: only the colour is compared).
    const struct {
        Uint32 format;
        Uint32 compared;
    } formats[] = {{SDL_PIXELFORMAT_ARGB8888, 0xFFFFFFFF},
                   {SDL_PIXELFORMAT_RGB888, 0x00FFFFFF},
                   {SDL_PIXELFORMAT_ABGR8888, 0xFFFFFFFF}};
    for (const auto& f : formats) {
        Surface probe(f.format);
        ASSERT_TRUE(Writable(probe.s)) << SDL_GetPixelFormatName(f.format);
        for (const Case& c : cases) {
            for (std::uint32_t picture = 1; picture <= 150; ++picture) {
                // The seed leaves out the format, so each format gets the same shapes. Picture 2
                // of the 40-shape case is seeded with 2 * 7919 + 40 = 15878.
                Shapes s{std::mt19937(picture * 7919 + c.shapes)};
                for (int i = 0; i < c.shapes; ++i) c.add(s);
                const std::string diff = Compare(f.format, s.v, picture, f.compared);
                ASSERT_EQ(diff, "") << c.what << ", picture " << picture << ", "
                                    << SDL_GetPixelFormatName(f.format);
            }
        }
    }
}

TEST(SoftwareFill, BlendsRectanglesAsSdlDoes) {
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        Surface sdl(format), ours(format);
        ASSERT_TRUE(apo::render::software::Blendable(ours.s));
        // A background with every alpha, so the kept alpha byte is checked too.
        std::mt19937 rng(17);
        for (Surface* s : {&sdl, &ours}) {
            std::mt19937 same(5);
            for (int i = 0; i < kW * kH; ++i) static_cast<Uint32*>(s->s->pixels)[i] = same();
        }
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdl.s);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        // The rectangles pile up on one picture that is compared once at the end, so each blend
        // starts from the results of those before it.
        for (int i = 0; i < 300; ++i) {
            // Sizes under one pixel, negative ones included, become 1 in the rectangle given to
            // BlendRect: -2.7 truncates to -2 and max raises it. Positions truncate towards zero,
            // so -0.6 becomes 0.
            std::uniform_real_distribution<float> x(-20, kW + 20), y(-20, kH + 20), size(-3, 60);
            const SDL_FRect f{x(rng), y(rng), size(rng), size(rng)};
            const std::uint32_t c = rng();
            // Random alphas seldom hit fully clear or fully opaque, so both are forced. Multiples
            // of five are tested first: i = 35 gets alpha 0, not 255.
            const SDL_Color colour{Uint8(c), Uint8(c >> 8), Uint8(c >> 16),
                                   Uint8(i % 5 == 0   ? 0
                                         : i % 7 == 0 ? 255
                                                      : c >> 24)};
            SDL_SetRenderDrawColor(r, colour.r, colour.g, colour.b, colour.a);
            SDL_RenderFillRectF(r, &f);
            SDL_RenderFlush(r);
            // The software renderer's own rounding of the rectangle.
            const SDL_Rect whole{int(f.x), int(f.y), std::max(int(f.w), 1), std::max(int(f.h), 1)};
            apo::render::software::BlendRect(ours.s, whole, colour);
        }
        SDL_DestroyRenderer(r);
        int wrong = 0;
        // Whole pixels are compared here, even the unused top byte of RGB888, which the image test
        // below masks out.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) wrong += sdl.At(x, y) != ours.At(x, y);
        EXPECT_EQ(wrong, 0) << SDL_GetPixelFormatName(format);
    }
}

// Glyph-like pictures (every alpha) copied unscaled through SDL's software renderer and by
// BlendImage, at places inside, across and outside the edges.
TEST(SoftwareFill, BlendsImagesAsSdlsRendererDoes) {
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        Surface sdl(format), ours(format);
        // On x86-64 SDL blends by its MMX rule, which BlendImage follows; elsewhere it may pick
        // another, and the renderer then leaves the copies to SDL.
#if defined(__x86_64__)
        ASSERT_TRUE(apo::render::software::ImagesBlendAsSdlDoes(ours.s));
#else
        if (!apo::render::software::ImagesBlendAsSdlDoes(ours.s))
            GTEST_SKIP() << "this machine's SDL blends pictures by another rule";
#endif
        std::mt19937 rng(23);
        for (Surface* s : {&sdl, &ours}) {
            std::mt19937 same(9);
            for (int i = 0; i < kW * kH; ++i) static_cast<Uint32*>(s->s->pixels)[i] = same();
        }
        constexpr int kSide = 40;
        std::vector<Uint32> picture(kSide * kSide);
        for (Uint32& p : picture) {
            const Uint32 c = rng();
            // The remainder by three picks clear, opaque or partial: a top byte of 129 gives alpha
            // 0, 130 gives 255, and 128 is kept.
            const Uint32 a = (c >> 24) % 3 == 0 ? 0 : (c >> 24) % 3 == 1 ? 255 : c >> 24;
            p = a << 24 | (c & 0xFFFFFF);
        }
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdl.s);
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        SDL_UpdateTexture(t, nullptr, picture.data(), kSide * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        for (int i = 0; i < 200; ++i) {
            // Source rectangles may hang over the 40 by 40 picture or miss it: a corner at 36 with
            // size 20 leaves 4 pixels inside.
            std::uniform_int_distribution<int> corner(-8, kSide - 4), size(1, 20);
            SDL_Rect from{corner(rng), corner(rng), size(rng), size(rng)};
            std::uniform_real_distribution<float> x(-25, kW + 5), y(-25, kH + 5);
            const SDL_FRect at{x(rng), y(rng), float(from.w), float(from.h)};
            SDL_RenderCopyF(r, t, &from, &at);
            SDL_RenderFlush(r);
            // As the renderer takes them: the source within the picture, the place truncated.
            SDL_Rect inside;
            const SDL_Rect whole{0, 0, kSide, kSide};
            if (!SDL_IntersectRect(&from, &whole, &inside)) continue;
            const SDL_FRect output{0, 0, float(kW), float(kH)};
            // Tested on the floats, before truncation: x = -4.5 with width 5 ends at 0.5, so it
            // touches the output, and its place starts at -4 and covers column 0.
            if (!SDL_HasIntersectionF(&at, &output)) continue;
            const SDL_Rect place{int(at.x), int(at.y), int(at.w), int(at.h)};
            // Clipping shrinks inside but not place, so the sizes differ when from crosses the
            // picture's edge: from.x = -8 with width 20 leaves 12 against 20. BlendImage is given
            // equal sizes only.
            if (place.w != inside.w || place.h != inside.h) {
                // SDL scales such a copy: drawn the same way on both sides for the comparison.
                SDL_Renderer* other = SDL_CreateSoftwareRenderer(ours.s);
                // A texture belongs to the renderer that made it, so t cannot be used here. The
                // flush below must come before a later BlendImage writes to the same surface.
                SDL_Texture* u = SDL_CreateTexture(other, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STATIC, kSide, kSide);
                SDL_UpdateTexture(u, nullptr, picture.data(), kSide * 4);
                SDL_SetTextureBlendMode(u, SDL_BLENDMODE_BLEND);
                SDL_RenderCopyF(other, u, &from, &at);
                SDL_RenderFlush(other);
                SDL_DestroyTexture(u);
                SDL_DestroyRenderer(other);
                continue;
            }
            apo::render::software::BlendImage(ours.s, picture.data(), kSide, kSide, kSide, inside,
                                              place);
        }
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(r);
        const Uint32 compared = format == SDL_PIXELFORMAT_ARGB8888 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                wrong += (sdl.At(x, y) & compared) != (ours.At(x, y) & compared);
        EXPECT_EQ(wrong, 0) << SDL_GetPixelFormatName(format);
    }
}

TEST(SoftwareFill, RefusesSurfacesItCannotWrite) {
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 8, SDL_PIXELFORMAT_INDEX8);
    // This one also has 32 bits per pixel but ten per colour channel, so Writable cannot judge by
    // the pixel size alone.
    SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB2101010);
    EXPECT_FALSE(Writable(nullptr));
    EXPECT_FALSE(Writable(small));
    EXPECT_FALSE(Writable(indexed));
    EXPECT_FALSE(Writable(wide));
    SDL_FreeSurface(small);
    SDL_FreeSurface(indexed);
    SDL_FreeSurface(wide);
}

}  // namespace
