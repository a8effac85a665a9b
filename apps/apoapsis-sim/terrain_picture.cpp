/*
 * Renders two square panels side by side into one RGBA buffer, entirely on the CPU.
 * DrawTerrainPicture repairs the options, has DrawWhole fill the left panel, then uses
 * HilliestAngle to choose where the right panel looks. Both panels are Canvas views sharing the
 * same buffer, and their drawing ends in Canvas::Blend, which clips to the panel and mixes over
 * what is already there. Order therefore matters: sky and stars first, then ground, then
 * colliders, the craft marker and the divider.
 */
#include "terrain_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "terrain/atmosphere.h"
#include "terrain/chunk_set.h"

namespace apo::terrain {
namespace {

using Rgb = std::array<float, 3>;
constexpr double kPi = std::numbers::pi;

// Holds a reference to the picture, so the buffer must outlive the canvas. Coordinates passed to
// the methods are relative to the panel, with y growing downwards.
struct Canvas {
    image::RgbaBuffer& img;
    int x0, y0, w, h;  // the panel inside the picture

    void Blend(int x, int y, Rgb c, float a) {
        // Clipping here lets callers pass points outside the panel without spilling into the other
        // one. Writing !(a > 0) also drops a NaN alpha.
        if (x < 0 || y < 0 || x >= w || y >= h || !(a > 0)) return;
        a = std::min(a, 1.0f);
        // Four bytes per pixel, rows as wide as the whole picture. In the right panel of a 1600
        // pixel wide picture (x0 = 800), the point (10, 2) starts at byte (2 * 1600 + 810) * 4 =
        // 16040.
        std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y0 + y) * img.width + x0 + x) * 4];
        for (int i = 0; i < 3; ++i) {
            const float v = p[i] / 255.0f * (1 - a) + std::clamp(c[i], 0.0f, 1.0f) * a;
            p[i] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
        // A touched pixel becomes fully opaque whatever its alpha was, so the background should be
        // filled before anything translucent is drawn.
        p[3] = 255;
    }
    // An anti-aliased line of the given width (pixels) between two panel points.
    void Segment(double ax, double ay, double bx, double by, double width, Rgb c, float alpha) {
        // One pixel more than half the width, enough to hold the soft edge, which reaches half a
        // pixel beyond it.
        const double r = width / 2 + 1;
        const int minX = static_cast<int>(std::floor(std::min(ax, bx) - r));
        const int maxX = static_cast<int>(std::ceil(std::max(ax, bx) + r));
        const int minY = static_cast<int>(std::floor(std::min(ay, by) - r));
        const int maxY = static_cast<int>(std::ceil(std::max(ay, by) + r));
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        for (int y = std::max(0, minY); y <= std::min(h - 1, maxY); ++y) {
            for (int x = std::max(0, minX); x <= std::min(w - 1, maxX); ++x) {
                const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                // t is the nearest point along the segment, and clamping it rounds off the ends. A
                // segment of zero length has no direction, so t = 0 turns it into a dot.
                const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0;
                const double d = std::hypot(px - t * dx, py - t * dy);
                // For width 2, a pixel centre 0.5 from the line is fully covered, at 1.0 it is
                // half covered and at 1.5 not at all.
                const double cover = std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
                if (cover > 0) Blend(x, y, c, static_cast<float>(cover * alpha));
            }
        }
    }
    void Disc(double cx, double cy, double radius, Rgb c) {
        for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
            for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1);
                 ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                Blend(x, y, c, static_cast<float>(std::clamp(radius + 0.5 - d, 0.0, 1.0)));
            }
    }
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// A fixed scatter of faint stars.
void Stars(Canvas& c) {
    // The fixed seed makes the stars fall in the same places for a given panel size. One is drawn
    // per 900 pixels, so an 800 by 800 panel gets 711.
    std::uint32_t s = 0x9E3779B9u;
    for (int i = 0; i < c.w * c.h / 900; ++i) {
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        const int x = static_cast<int>((s >> 8) % static_cast<std::uint32_t>(c.w));
        s = s * 1664525u + 1013904223u;
        const int y = static_cast<int>((s >> 8) % static_cast<std::uint32_t>(c.h));
        const float b = 0.3f + ((s >> 4) & 0xFF) / 400.0f;
        c.Blend(x, y, {b, b, b * 1.1f}, 1);
    }
}

void FillBackground(Canvas& c, Rgb top, Rgb bottom) {
    for (int y = 0; y < c.h; ++y) {
        // The divisor is h - 1 so that the last row reaches the bottom colour exactly; max keeps a
        // one-row panel from dividing by zero.
        const Rgb row = Mix(top, bottom, static_cast<float>(y) / std::max(1, c.h - 1));
        for (int x = 0; x < c.w; ++x) c.Blend(x, y, row, 1);
    }
}

Rgb GroundColor(const BodyTerrain& terrain) {
    const auto& t = terrain.Data().terrainColor;
    return {t[0], t[1], t[2]};
}

// The whole body, filled and lit from the upper left, inside its atmosphere glow.
void DrawWhole(Canvas& c, const orbits::CelestialBodyData& body, const BodyTerrain& terrain,
               const PictureOptions& o) {
    FillBackground(c, {0.01f, 0.01f, 0.04f}, {0.02f, 0.02f, 0.06f});
    Stars(c);
    const int ring = 8192;
    // One sample more than there are intervals, so that interpolation in the last interval has a
    // right-hand neighbour.
    std::vector<double> heights(ring + 1);
    const std::vector<double> h =
        terrain.GetTerrainSamples(0, static_cast<double>(ring) / terrain.Length(), ring + 1, false);
    for (int i = 0; i <= ring; ++i) heights[i] = h[i] * o.outlineExaggeration;
    const double maxH = *std::max_element(heights.begin(), heights.end());
    const double atmo = DrawnAtmosphereHeight(body);
    // The larger of the exaggerated peak and the atmosphere sets the scale, so both fit. That
    // radius takes 46% of the panel width, leaving a 4% margin on either side.
    const double extent = body.radius + std::max(maxH, atmo);
    const double scale = (c.w * 0.46) / extent;  // pixels per metre
    const double cx = c.w / 2.0, cy = c.h / 2.0;
    const auto gradient = AtmosphereGradient(body);
    const Rgb ground = GroundColor(terrain);
    const double light = 135 * kPi / 180;  // from the upper left

    constexpr int kSub = 3;  // samples per pixel side
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            Rgb acc{0, 0, 0};
            float cover = 0;
            Rgb glow{0, 0, 0};
            float glowA = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    // Each sub-sample is turned into metres from the body's centre, with y flipped
                    // to point up.
                    const double px = (x + (sx + 0.5) / kSub - cx) / scale;
                    const double py = (cy - (y + (sy + 0.5) / kSub)) / scale;
                    const double rho = std::hypot(px, py);
                    double a = std::atan2(py, px);
                    if (a < 0) a += 2 * kPi;
                    const double f = a / (2 * kPi) * ring;
                    // Rounding can bring f to 8192 for an angle just below a full turn. Capping i
                    // at 8191 keeps i + 1 inside the table, and f - i = 1 then reads the last
                    // sample.
                    const int i = std::min(ring - 1, static_cast<int>(f));
                    const double ground_r =
                        body.radius + heights[i] + (heights[i + 1] - heights[i]) * (f - i);
                    if (rho <= ground_r) {
                        // Lit as a ball, with the high ground along the rim a shade lighter.
                        const double q = std::min(1.0, rho / ground_r);
                        // Treats the disc as a hemisphere facing the viewer: the normal points
                        // straight out at the centre (q = 0) and lies flat at the rim (q = 1).
                        const double nz = std::sqrt(std::max(0.0, 1 - q * q));
                        const double nx = px / ground_r, ny = py / ground_r;
                        const double lit =
                            std::max(0.0, nx * -0.55 + ny * 0.5 + nz * 0.67) * 0.85 + 0.12;
                        const float high = static_cast<float>(
                            std::clamp((ground_r - body.radius) / std::max(1.0, maxH), 0.0, 1.0));
                        // The power of 40 confines the lighter shade to the rim: q = 0.99 keeps
                        // about 67% of it, q = 0.9 about 1.5%.
                        const Rgb g = Mix(ground, {0.95f, 0.95f, 0.92f},
                                          0.45f * high * static_cast<float>(std::pow(q, 40)));
                        for (int k = 0; k < 3; ++k) acc[k] += g[k] * static_cast<float>(lit);
                        cover += 1;
                    } else if (atmo > 0 && rho < body.radius + atmo) {
                        // q runs from 0 at the body's radius to 1 at the top of the atmosphere,
                        // the range over which the gradient is read.
                        const double q = (rho - body.radius) / atmo;
                        const auto col = gradient.Evaluate(static_cast<float>(q));
                        const float la =
                            static_cast<float>(0.4 + 0.6 * std::max(0.0, std::cos(a - light)));
                        for (int k = 0; k < 3; ++k) glow[k] += col[k] * la;
                        glowA += col[3];
                    }
                }
            }
            const float n = kSub * kSub;
            // Counts each sample that missed the ground, including those beyond the atmosphere.
            const float airSamples = n - cover;
            if (glowA > 0 && airSamples > 0) {
                c.Blend(x, y, {glow[0] / airSamples, glow[1] / airSamples, glow[2] / airSamples},
                        glowA / n * 0.9f);
            }
            // Ground goes over the glow, weighted by its share of the samples. With 3 of 9 on the
            // ground, their mean colour is blended at one third, which smooths the outline.
            if (cover > 0)
                c.Blend(x, y, {acc[0] / cover, acc[1] / cover, acc[2] / cover}, cover / n);
        }
    }
}

}  // namespace

// Tries 720 directions half a degree apart and scores 49 heights spread over the window centred on
// each. Ties keep the earliest angle, so a perfectly flat body gives 0.
double HilliestAngle(const BodyTerrain& terrain, double widthM) {
    const int steps = 720, samples = 48;
    const double circumference = 2 * kPi * terrain.Radius();
    // Turns ground width into degrees: 4000 m on a body of radius 300000 m is about 0.76 degrees.
    // The clamp keeps the window above zero and within a quarter turn.
    const double windowDeg = std::clamp(widthM / circumference * 360, 1e-4, 90.0);
    double best = 0, bestScore = -1;
    std::vector<double> h(samples + 1);
    for (int s = 0; s < steps; ++s) {
        const double a = s * 360.0 / steps;
        for (int k = 0; k <= samples; ++k)
            h[k] = terrain.GetTerrainSampleAtAngle(a + (static_cast<double>(k) / samples - 0.5) *
                                                           windowDeg);
        // Rise and fall plus bumpiness, so a long even slope does not win.
        const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
        double bumps = 0;
        // The second difference is zero on an even slope: heights 0, 10, 20 add nothing, while 0,
        // 10, 0 add 20.
        for (int k = 1; k < samples; ++k) bumps += std::fabs(h[k + 1] - 2 * h[k] + h[k - 1]);
        const double score = (*hi - *lo) + 4 * bumps;
        if (score > bestScore) {
            bestScore = score;
            best = a;
        }
    }
    return best;
}

image::RgbaBuffer DrawTerrainPicture(const orbits::CelestialBodyData& body,
                                     const BodyTerrain& terrain, const PictureOptions& options,
                                     PictureInfo* info) {
    PictureOptions o = options;
    // Works on a copy of the options. The negated comparisons below also replace NaN with a usable
    // value.
    o.panelSize = std::clamp(o.panelSize, 64, 4096);
    if (!(o.closeUpWidth > 10)) o.closeUpWidth = 4000;
    if (!(o.outlineExaggeration >= 1)) o.outlineExaggeration = 1;
    image::RgbaBuffer img(o.panelSize * 2, o.panelSize);
    Canvas whole{img, 0, 0, o.panelSize, o.panelSize};
    DrawWhole(whole, body, terrain, o);

    // Close-up: the local vertical up, true scale.
    Canvas close{img, o.panelSize, 0, o.panelSize, o.panelSize};
    const double angle = HilliestAngle(terrain, o.closeUpWidth);
    const double theta = angle * kPi / 180;
    // Radius of the true ground at the chosen angle, without the exaggeration used in the left
    // panel. It anchors the view: this point lands at (viewCx, viewCy).
    const double centreR = body.radius + terrain.GetTerrainSampleAtAngle(angle);
    const double upX = std::cos(theta), upY = std::sin(theta);
    const double tx = -upY, ty = upX;  // along the surface, increasing angle to the right
    const double scale = o.panelSize / o.closeUpWidth;
    const double viewCx = o.panelSize / 2.0, viewCy = o.panelSize * 0.55;
    // Projects a world position onto the surface and up directions at the anchor. With the default
    // options the scale is 0.2 pixels per metre and the anchor is at (400, 440), so a point 200 m
    // above it lands at (400, 400).
    auto toPanel = [&](double wx, double wy, double* px, double* py) {
        const double rx = wx - upX * centreR, ry = wy - upY * centreR;
        *px = viewCx + (rx * tx + ry * ty) * scale;
        *py = viewCy - (rx * upX + ry * upY) * scale;
    };

    const auto gradient = AtmosphereGradient(body);
    const bool air = HasDrawnAtmosphere(body);
    const auto skyLow = gradient.Evaluate(0), skyHigh = gradient.Evaluate(0.5f);
    const Rgb top = air ? Rgb{skyHigh[0] * 0.7f, skyHigh[1] * 0.7f, skyHigh[2] * 0.8f}
                        : Rgb{0.01f, 0.01f, 0.04f};
    const Rgb bottom = air ? Rgb{skyLow[0], skyLow[1], skyLow[2]} : Rgb{0.03f, 0.03f, 0.07f};
    FillBackground(close, top, bottom);
    if (!air) Stars(close);

    const Rgb ground = GroundColor(terrain);
    const Rgb deep = Mix(ground, {0.08f, 0.06f, 0.05f}, 0.6f);
    // The ground across the view, finely sampled once; pixels read it by angle.
    const double halfSpanDeg = o.closeUpWidth / body.radius * 180 / kPi;
    const int table = 4096;
    const double a0 = angle - halfSpanDeg, a1 = angle + halfSpanDeg;
    std::vector<double> surfaceAt(table + 1);
    for (int i = 0; i <= table; ++i)
        surfaceAt[i] = body.radius + terrain.GetTerrainSampleAtAngle(a0 + (a1 - a0) * i / table);
    for (int x = 0; x < close.w; ++x) {
        const double u = (x + 0.5 - viewCx) / scale;
        for (int y = 0; y < close.h; ++y) {
            const double v = (viewCy - (y + 0.5)) / scale;
            // The inverse of toPanel: from a pixel centre back to a world position.
            const double wx = upX * (centreR + v) + tx * u, wy = upY * (centreR + v) + ty * u;
            double a = std::atan2(wy, wx) * 180 / kPi;
            // atan2 answers between -180 and 180 while the view angle runs from 0 up to 360. For a
            // view at 300, a = -60 is one turn short and becomes 300.
            a += std::round((angle - a) / 360) * 360;  // the same turn as the view's centre
            // Stopping just under 4096 keeps i at 4095 or less, so i + 1 is a valid entry.
            const double f = std::clamp((a - a0) / (a1 - a0) * table, 0.0, table - 1e-9);
            const int i = static_cast<int>(f);
            const double surface = surfaceAt[i] + (surfaceAt[i + 1] - surfaceAt[i]) * (f - i);
            const double below = surface - std::hypot(wx, wy);
            // Pixels above the surface keep the sky drawn earlier.
            if (below <= 0) continue;
            const double px = below * scale;  // pixels under the surface
            const Rgb soil = Mix(ground, {1, 1, 1}, 0.25f);
            // Darkening is complete at 35% of the view width, 1400 m by default. The square root
            // speeds it up near the top: at 350 m the depth is 0.25 and the mix is already 0.5.
            const float depth =
                static_cast<float>(std::clamp(below / (o.closeUpWidth * 0.35), 0.0, 1.0));
            const Rgb color = px < 5 ? soil : Mix(ground, deep, std::sqrt(depth));
            // Depth in pixels doubles as coverage, so a pixel centre 0.4 under the surface is
            // blended at 40% and the ground line stays smooth.
            close.Blend(x, y, color, static_cast<float>(std::clamp(px, 0.0, 1.0)));
        }
    }

    // The finest chunks a craft hovering 200 m above this spot gets, with their colliders.
    ChunkSet chunks(nullptr);
    // The base chunks are loaded before the update, which then works from the craft's position.
    chunks.LoadBaseChuncks(terrain, false);
    const ChunkSet::Craft craft{
        ChunkSet::Craft::State::RealTime, {upX * (centreR + 200), upY * (centreR + 200), 0}, {}};
    chunks.UpdateChuncksLoading(std::span(&craft, 1), 0.02);
    const Rgb colors[2] = {{1.0f, 0.85f, 0.2f}, {0.2f, 0.95f, 1.0f}};
    int drawn = 0, k = 0;
    for (const Chunk* c : chunks.colliderChuncks()) {
        const auto& pts = c->ColliderPoints();
        // Alternating two colours shows where one collider chunk ends and the next begins. The
        // counter also advances for chunks outside the view.
        const Rgb col = colors[k++ % 2];
        bool any = false;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            double ax, ay, bx, by;
            // Collider points are stored relative to their chunk's origin, so it is added back
            // before projecting.
            toPanel(c->origin.x + pts[i].x, c->origin.y + pts[i].y, &ax, &ay);
            toPanel(c->origin.x + pts[i + 1].x, c->origin.y + pts[i + 1].y, &bx, &by);
            // Skips segments wholly left or right of the panel, with 5 pixels to spare. Only the
            // horizontal range is tested, so a chunk above or below the view still counts as
            // drawn.
            if (std::max(ax, bx) < -5 || std::min(ax, bx) > close.w + 5) continue;
            any = true;
            close.Segment(ax, ay, bx, by, 2.0, col, 0.95f);
        }
        for (const auto& p : pts) {
            double px, py;
            toPanel(c->origin.x + p.x, c->origin.y + p.y, &px, &py);
            close.Disc(px, py, 1.6, col);
        }
        if (any) ++drawn;
    }
    // The craft that asked for them.
    double cxp, cyp;
    toPanel(craft.globalPosition.x, craft.globalPosition.y, &cxp, &cyp);
    close.Disc(cxp, cyp, 5, {1, 0.3f, 0.25f});
    // Drops a line of 200 m at the view's scale, from the craft to the anchor point on the ground.
    close.Segment(cxp, cyp, cxp, cyp + 200 * scale, 1.0, {1, 0.3f, 0.25f}, 0.6f);

    // A thin divider between the panels.
    for (int y = 0; y < img.height; ++y) close.Blend(0, y, {0.3f, 0.3f, 0.35f}, 1);
    // Callers may pass null when they only want the picture.
    if (info) {
        info->closeUpAngleDeg = angle;
        info->colliderChunks = drawn;
    }
    return img;
}

}  // namespace apo::terrain
