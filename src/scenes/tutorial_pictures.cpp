/*
 * Paints the tutorial's pictures from filled polygons and lines, with no image files.
 * DrawTutorialPicture makes a Canvas for the given box, picks a painter by page name and puts an
 * outline over the result. The painters work in picture units, where the frame is 1.4 wide and 1
 * high, and Canvas turns these into pixels as it adds each shape to the draw list. Nothing is kept
 * between calls, so a picture is built anew each time. A shape's layer is added to the caller's
 * order and decides what covers what.
 */
#include "scenes/tutorial_pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/draw_list.h"
#include "ui/ui_widgets.h"

namespace apo::game {
namespace {

using engine::Vec2;
using render::Color;

constexpr float kPi = 3.14159265358979f;

// Drawing in picture units: the box is 1 high and `aspect` wide, origin at its bottom-left;
// the pictures are authored for a 1.4 x 1 frame centred in the box.
class Canvas {
  public:
    // The unit is the largest that lets the whole frame fit. A box of 600 x 420 gives min(420,
    // 428.6) = 420 pixels, so the box is 1.429 units wide and the frame starts 0.014 in from its
    // left. Both sizes must be above zero, since extent_ divides by the unit.
    Canvas(render::DrawList& list, Vec2 min, Vec2 size, int order)
        : list_(list), min_(min), unit_(std::min(size.y, size.x / 1.4f)), order_(order) {
        extent_ = {size.x / unit_, size.y / unit_};
        offset_ = {(extent_.x - 1.4f) / 2, (extent_.y - 1) / 2};
    }

    Vec2 P(Vec2 u) const {
        return {min_.x + (u.x + offset_.x) * unit_, min_.y + (u.y + offset_.y) * unit_};
    }
    float Px(float u) const { return u * unit_; }
    // The box's sides in picture units (the box may be wider or taller than the frame).
    float Left() const { return -offset_.x; }
    float Right() const { return extent_.x - offset_.x; }
    float Bottom() const { return -offset_.y; }
    float Top() const { return extent_.y - offset_.y; }
    bool InBox(Vec2 u) const {
        const float e = 1e-4f;
        return u.x >= Left() - e && u.x <= Right() + e && u.y >= Bottom() - e && u.y <= Top() + e;
    }

    // Fills a fan of triangles from the first point: five points give 0-1-2, 0-2-3 and 0-3-4. The
    // shape must therefore be convex, or at least wholly visible from its first point. Nothing is
    // cut at the box's edge here, unlike in Stroke.
    void Polygon(const std::vector<Vec2>& points, Color color, int layer = 0) {
        render::Mesh m;
        m.space = render::Space::Screen;
        for (Vec2 p : points) m.vertices.push_back({P(p), color, {}});
        for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i)
            m.indices.insert(m.indices.end(), {0, i, i + 1});
        m.sorting.order = order_ + layer;
        list_.Add(std::move(m));
    }
    void Rect(Vec2 a, Vec2 b, Color color, int layer = 0) {
        Polygon({a, {b.x, a.y}, b, {a.x, b.y}}, color, layer);
    }
    void Gradient(Vec2 a, Vec2 b, Color bottom, Color top, int layer = 0) {
        render::Mesh m;
        m.space = render::Space::Screen;
        m.vertices = {{P(a), bottom, {}},
                      {P({b.x, a.y}), bottom, {}},
                      {P(b), top, {}},
                      {P({a.x, b.y}), top, {}}};
        m.indices = {0, 1, 2, 0, 2, 3};
        m.sorting.order = order_ + layer;
        list_.Add(std::move(m));
    }
    // The centre is the fan's first point, followed by 41 rim points. A full turn ends where it
    // began and so closes itself; from 0 to kPi gives the upper half, with a flat lower edge.
    void Ellipse(Vec2 c, Vec2 r, Color color, int layer = 0, float from = 0, float to = 2 * kPi) {
        std::vector<Vec2> points{c};
        const int n = 40;
        for (int i = 0; i <= n; ++i) {
            const float a = from + (to - from) * float(i) / n;
            points.push_back({c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)});
        }
        Polygon(points, color, layer);
    }
    void Circle(Vec2 c, float r, Color color, int layer = 0) { Ellipse(c, {r, r}, color, layer); }
    // Lines keep inside the box: the pieces outside it are left out.
    void Stroke(const std::vector<Vec2>& points, Color color, float width, int layer = 1,
                bool loop = false) {
        // A path wholly inside is one line. Otherwise each run of neighbouring inside points is
        // stroked on its own; such a run passes this test, so the recursion goes one level deep.
        // Segments with an end outside are dropped whole, so a line stops at its last inside
        // point, not at the edge itself.
        bool inside = true;
        for (Vec2 p : points) inside = inside && InBox(p);
        if (!inside) {
            std::vector<Vec2> all = points;
            // The closing segment of a loop is made explicit here, because the pieces are drawn
            // open.
            if (loop && !all.empty()) all.push_back(all.front());
            std::vector<Vec2> piece;
            for (Vec2 p : all) {
                if (InBox(p)) {
                    piece.push_back(p);
                    continue;
                }
                if (piece.size() > 1) Stroke(piece, color, width, layer);
                piece.clear();
            }
            if (piece.size() > 1) Stroke(piece, color, width, layer);
            return;
        }
        render::Line l;
        l.space = render::Space::Screen;
        for (Vec2 p : points) l.points.push_back(P(p));
        l.width = Px(width);
        l.color = color;
        l.loop = loop;
        l.sorting.order = order_ + layer;
        list_.Add(std::move(l));
    }
    void Ring(Vec2 c, Vec2 r, Color color, float width, int layer = 1, float tilt = 0) {
        std::vector<Vec2> points;
        for (int i = 0; i < 64; ++i) {
            const float a = 2 * kPi * float(i) / 64;
            const Vec2 e{r.x * std::cos(a), r.y * std::sin(a)};
            points.push_back({c.x + e.x * std::cos(tilt) - e.y * std::sin(tilt),
                              c.y + e.x * std::sin(tilt) + e.y * std::cos(tilt)});
        }
        Stroke(points, color, width, layer, true);
    }
    // A dashed path: every other piece of the polyline drawn.
    void Dashed(const std::vector<Vec2>& points, Color color, float width, float dash,
                int layer = 1) {
        // What remains of the current dash carries over corners, so dashes keep their length along
        // the bends. A straight path of 0.21 with dash 0.02 is cut ten times: five pieces are
        // drawn, five skipped, and the last 0.01 is drawn. The path must not be empty, and dash
        // must be above zero or the inner loop would not end.
        bool on = true;
        float left = dash;
        std::vector<Vec2> piece{points.front()};
        for (std::size_t i = 1; i < points.size(); ++i) {
            Vec2 a = points[i - 1];
            const Vec2 b = points[i];
            float length = std::hypot(b.x - a.x, b.y - a.y);
            while (length > left) {
                const Vec2 cut = a + (b - a) * (left / length);
                piece.push_back(cut);
                if (on) Stroke(piece, color, width, layer);
                on = !on;
                piece = {cut};
                length -= left;
                a = cut;
                left = dash;
            }
            left -= length;
            piece.push_back(b);
        }
        if (on && piece.size() > 1) Stroke(piece, color, width, layer);
    }
    void Arrow(Vec2 from, Vec2 to, Color color, float width, int layer = 2) {
        const Vec2 d = to - from;
        const float length = std::hypot(d.x, d.y);
        if (length <= 0) return;
        const Vec2 u = d * (1 / length), n{-u.y, u.x};
        const float head = width * 3.2f;
        // The shaft stops 0.8 of a head before the tip, so it reaches a little into the head but
        // does not blunt its point. Width 0.012 gives a head 0.038 long and 0.046 across at its
        // base.
        Stroke({from, to - u * head * 0.8f}, color, width, layer);
        Polygon({to, to - u * head + n * head * 0.6f, to - u * head - n * head * 0.6f}, color,
                layer);
    }

  private:
    render::DrawList& list_;
    Vec2 min_;
    float unit_;
    Vec2 extent_, offset_;
    int order_;
};

const Color kPod = Color::FromRgb(0xd8dde6);
const Color kTank = Color::FromRgb(0xf2f2ee);
const Color kStripe = Color::FromRgb(0xe0762f);
const Color kEngine = Color::FromRgb(0x5a6270);
const Color kFlame = Color::FromRgb(0xffb23a);
const Color kFlameCore = Color::FromRgb(0xfff1b0);
const Color kAmber = Color::FromRgb(0xffc45a);
const Color kLine = Color::FromRgb(0xdfe8f7);

// The pieces of a rocket in its own frame (x across, y up from the engine's nozzle), turned by
// `angle` (radians, counter-clockwise) about `base` and scaled by `w` (the tank's width).
struct RocketShape {
    // May be 0, as for the capsule alone. Parts left out take no height, so the next one starts
    // lower.
    int tanks = 2;
    bool pod = true;
    bool engine = true;
    bool flame = false;
};

// Heights are in tank widths: engine 0.45, each tank 1.2, pod 0.8. With w = 0.1, an engine, two
// tanks and a pod stand 3.65 x 0.1 = 0.365 high. A flame hangs below the base and adds nothing to
// that. Stripes, window and flame core take layer + 1, so a rocket can use two layers.
void DrawRocket(Canvas& c, Vec2 base, float w, float angle, const RocketShape& r, int layer = 3) {
    // Turns first, then scales and moves. A positive angle leans the top to the left, a negative
    // one to the right.
    auto at = [&](float x, float y) {
        const float s = std::sin(angle), k = std::cos(angle);
        return Vec2{base.x + (x * k - y * s) * w, base.y + (x * s + y * k) * w};
    };
    auto quad = [&](float x0, float y0, float x1, float y1, float top0, float top1, Color color,
                    int extra = 0) {
        c.Polygon({at(x0, y0), at(x1, y0), at(top1, y1), at(top0, y1)}, color, layer + extra);
    };
    float y = 0;
    if (r.flame) {
        c.Polygon({at(-0.28f, 0), at(0.28f, 0), at(0, -1.3f)}, kFlame, layer);
        c.Polygon({at(-0.14f, 0), at(0.14f, 0), at(0, -0.7f)}, kFlameCore, layer + 1);
    }
    if (r.engine) {
        quad(-0.36f, 0, 0.36f, 0.45f, -0.2f, 0.2f, kEngine);
        y = 0.45f;
    }
    for (int i = 0; i < r.tanks; ++i) {
        quad(-0.5f, y, 0.5f, y + 1.2f, -0.5f, 0.5f, kTank);
        quad(-0.5f, y + 0.15f, 0.5f, y + 0.3f, -0.5f, 0.5f, kStripe, 1);
        y += 1.2f;
    }
    if (r.pod) {
        quad(-0.5f, y, 0.5f, y + 0.8f, -0.18f, 0.18f, kPod);
        c.Polygon({at(-0.12f, y + 0.38f), at(0.12f, y + 0.38f), at(0.08f, y + 0.55f),
                   at(-0.08f, y + 0.55f)},
                  Color::FromRgb(0x3a78c8), layer + 1);
    }
}

// Spans the box and not just the frame, so no bare strips stay at the sides when the box has
// another shape.
void Sky(Canvas& c, Color bottom, Color top) {
    c.Gradient({c.Left(), c.Bottom()}, {c.Right(), c.Top()}, bottom, top, 0);
}

void Ground(Canvas& c, float height) {
    c.Rect({c.Left(), c.Bottom()}, {c.Right(), height}, Color::FromRgb(0x3f6b3a), 1);
    c.Rect({c.Left(), height - 0.015f}, {c.Right(), height}, Color::FromRgb(0x5d8f4f), 2);
}

void Backdrop(Canvas& c, Color color) {
    c.Rect({c.Left(), c.Bottom()}, {c.Right(), c.Top()}, color, 0);
}

void Build(Canvas& c) {
    c.Gradient({c.Left(), c.Bottom()}, {c.Right(), c.Top()}, Color::FromRgb(0x1a2c48),
               Color::FromRgb(0x0b1526), 0);
    // The grid.
    for (int i = 0; i <= 10; ++i) {
        const float x = 0.55f + i * 0.08f;
        c.Stroke({{x, 0.06f}, {x, 0.94f}}, Color::FromRgb(0x2f4a72), 0.004f, 1);
    }
    for (int i = 0; i <= 11; ++i) {
        const float y = 0.06f + i * 0.08f;
        c.Stroke({{0.55f, y}, {1.35f, y}}, Color::FromRgb(0x2f4a72), 0.004f, 1);
    }
    // The picker with three parts in it.
    c.Rect({0.03f, 0.5f}, {0.37f, 0.94f}, Color::FromRgb(0x0e1a2c), 2);
    for (int i = 0; i < 3; ++i)
        c.Rect({0.06f + i * 0.105f, 0.74f}, {0.155f + i * 0.105f, 0.91f}, Color::FromRgb(0x1d3352),
               3);
    // Each part stands in the middle of its slot. The bases differ in height because the parts do,
    // which brings the middles of all three to about 0.805.
    DrawRocket(c, {0.108f, 0.775f}, 0.07f, 0, {0, true, false, false}, 4);
    DrawRocket(c, {0.213f, 0.765f}, 0.07f, 0, {1, false, false, false}, 4);
    DrawRocket(c, {0.318f, 0.79f}, 0.07f, 0, {0, false, true, false}, 4);
    // The rocket taking shape on the grid, and a tank on its way there.
    DrawRocket(c, {0.95f, 0.14f}, 0.11f, 0, {1, true, true, false}, 4);
    DrawRocket(c, {0.7f, 0.5f}, 0.11f, 0.15f, {1, false, false, false}, 6);
    c.Dashed({{0.22f, 0.72f}, {0.35f, 0.62f}, {0.52f, 0.58f}, {0.64f, 0.56f}}, kAmber, 0.008f,
             0.03f, 5);
    c.Arrow({0.64f, 0.56f}, {0.66f, 0.555f}, kAmber, 0.01f, 5);
    // The finger.
    c.Circle({0.74f, 0.52f}, 0.035f, Color::FromRgb(0xffffff).WithAlpha(0.35f), 8);
    c.Ring({0.74f, 0.52f}, {0.035f, 0.035f}, kLine, 0.006f, 9);
}

void Launch(Canvas& c) {
    Sky(c, Color::FromRgb(0x8fc4ef), Color::FromRgb(0x3d7cc4));
    Ground(c, 0.14f);
    c.Rect({0.55f, 0.14f}, {0.85f, 0.18f}, Color::FromRgb(0x7b8088), 3);
    DrawRocket(c, {0.7f, 0.3f}, 0.1f, 0, {2, true, true, true}, 4);
    c.Arrow({0.7f, 0.9f}, {0.7f, 0.97f}, kAmber, 0.012f, 7);
    // The throttle: slid most of the way up and switched on.
    c.Rect({0.1f, 0.2f}, {0.2f, 0.85f}, Color::FromRgb(0x14203a).WithAlpha(0.85f), 3);
    // Filled to 0.72 on a track from 0.2 to 0.85, which is 80 percent.
    c.Rect({0.115f, 0.215f}, {0.185f, 0.72f}, Color::FromRgb(0x5ae07a), 4);
    c.Stroke({{0.1f, 0.2f}, {0.2f, 0.2f}, {0.2f, 0.85f}, {0.1f, 0.85f}}, kLine, 0.006f, 5, true);
    c.Arrow({0.28f, 0.4f}, {0.28f, 0.75f}, kAmber, 0.012f, 7);
    c.Rect({0.08f, 0.04f}, {0.22f, 0.13f}, Color::FromRgb(0x33a852), 5);
}

void Staging(Canvas& c) {
    Sky(c, Color::FromRgb(0x2c5a9a), Color::FromRgb(0x0d1d3a));
    // The spent stage tumbles away below; the upper stage burns on.
    DrawRocket(c, {0.7f, 0.58f}, 0.1f, 0, {1, true, true, true}, 4);
    DrawRocket(c, {0.58f, 0.12f}, 0.1f, 0.5f, {1, false, true, false}, 4);
    // The row is centred under the upper stage at 0.7, just below its flame tip at 0.45; i % 2
    // lifts every second puff by 0.02.
    for (int i = 0; i < 5; ++i)
        c.Circle({0.62f + i * 0.04f, 0.42f + (i % 2) * 0.02f}, 0.022f,
                 Color::White().WithAlpha(0.55f), 6);
    c.Arrow({0.9f, 0.7f}, {0.9f, 0.9f}, kAmber, 0.012f, 7);
    c.Arrow({0.42f, 0.36f}, {0.38f, 0.16f}, Color::FromRgb(0xff7a5a), 0.012f, 7);
}

void Turn(Canvas& c) {
    Sky(c, Color::FromRgb(0x5d95d6), Color::FromRgb(0x0e1e3c));
    // The ground curves away: the top of a large planet.
    std::vector<Vec2> hill{{c.Right(), c.Bottom()}, {c.Left(), c.Bottom()}};
    // The surface is the top of a circle of radius sqrt(6), about 2.45, centred at (0.7, -2.3), so
    // its crest is at 0.15. In a very wide box dx grows: the inner max keeps the root real, the
    // outer one keeps the ground from dropping under the box. Starting the list with the two
    // bottom corners makes the fan fill down to the edge.
    for (int i = 0; i <= 32; ++i) {
        const float x = c.Left() + (c.Right() - c.Left()) * float(i) / 32;
        const float dx = x - 0.7f;
        hill.push_back(
            {x, std::max(c.Bottom(), -2.3f + std::sqrt(std::max(0.0f, 6.0f - dx * dx)))});
    }
    c.Polygon(hill, Color::FromRgb(0x3f6b3a), 1);
    std::vector<Vec2> path;
    for (int i = 0; i <= 30; ++i) {
        // The path leaves straight up from (0.25, 0.16), because t squared barely grows at first,
        // and levels off at (1.25, 0.91), where the sine peaks.
        const float t = float(i) / 30;
        path.push_back({0.25f + 1.0f * t * t, 0.16f + 0.75f * std::sin(t * kPi / 2)});
    }
    c.Dashed(path, kLine.WithAlpha(0.8f), 0.007f, 0.025f, 2);
    // Halfway along, leaning into the turn.
    DrawRocket(c, {0.45f, 0.58f}, 0.07f, -0.75f, {2, true, true, true}, 4);
    // The turn buttons.
    for (int side = 0; side < 2; ++side) {
        const float x = 1.12f + side * 0.15f;
        c.Rect({x, 0.05f}, {x + 0.12f, 0.17f}, Color::FromRgb(0x14203a).WithAlpha(0.85f), 5);
        const float d = side ? 0.03f : -0.03f;
        c.Polygon({{x + 0.06f + d, 0.11f}, {x + 0.06f - d, 0.14f}, {x + 0.06f - d, 0.08f}},
                  side ? kAmber : kLine, 6);
    }
}

void OrbitPicture(Canvas& c) {
    Backdrop(c, Color::FromRgb(0x050a18));
    // The planet, its air and the orbit that clears it all round.
    c.Circle({0.7f, 0.5f}, 0.27f, Color::FromRgb(0x6aa8e8).WithAlpha(0.25f), 1);
    c.Circle({0.7f, 0.5f}, 0.22f, Color::FromRgb(0x2e6bb0), 2);
    c.Ellipse({0.63f, 0.58f}, {0.12f, 0.07f}, Color::FromRgb(0x4f8f4a), 3);
    c.Ellipse({0.8f, 0.4f}, {0.08f, 0.05f}, Color::FromRgb(0x4f8f4a), 3);
    // Runs from 0.26 to 1.26 across, where the two marks below sit, and from 0.14 to 0.86 in
    // height, which keeps it outside the air's radius of 0.27.
    c.Ring({0.76f, 0.5f}, {0.5f, 0.36f}, kLine.WithAlpha(0.9f), 0.006f, 4);
    // Highest and lowest points.
    c.Circle({1.26f, 0.5f}, 0.018f, Color::FromRgb(0x6fd0ff), 5);
    c.Circle({0.26f, 0.5f}, 0.018f, kAmber, 5);
    DrawRocket(c, {0.76f, 0.86f}, 0.035f, -kPi / 2, {1, true, true, false}, 6);
    c.Arrow({0.7f, 0.93f}, {0.58f, 0.91f}, kAmber, 0.01f, 7);
}

void MapPicture(Canvas& c) {
    Backdrop(c, Color::FromRgb(0x02040c));
    for (int i = 0; i < 40; ++i) {
        // The product wraps round in 32 bits and scatters the stars, yet depends on i alone.
        // Random positions would make them jump, as the picture is drawn again every frame.
        const unsigned h = unsigned(i) * 2654435761u;
        const Vec2 star{c.Left() + float(h % 1000) / 1000 * (c.Right() - c.Left()),
                        c.Bottom() + float((h >> 10) % 1000) / 1000 * (c.Top() - c.Bottom())};
        c.Circle(star, 0.004f, Color::White().WithAlpha(0.5f), 1);
    }
    // The home planet with the craft's orbit, the moon on its own and a transfer towards it.
    c.Circle({0.35f, 0.45f}, 0.08f, Color::FromRgb(0x2e6bb0), 2);
    c.Ring({0.35f, 0.45f}, {0.15f, 0.15f}, Color::FromRgb(0x5ae07a), 0.006f, 3);
    // The radius of 0.85 is the distance from planet to moon (1.2 - 0.35), so the moon sits on the
    // ring. The parts of it that leave the box are cut away by Stroke.
    c.Ring({0.35f, 0.45f}, {0.85f, 0.85f}, Color::FromRgb(0x8090a8).WithAlpha(0.6f), 0.004f, 3);
    const Vec2 moon{1.2f, 0.45f};
    c.Circle(moon, 0.045f, Color::FromRgb(0xb8b8b0), 2);
    // Half an ellipse from the far side of the low orbit up to the moon's path.
    std::vector<Vec2> transfer;
    for (int i = 0; i <= 30; ++i) {
        // The angle falls from kPi to 0, which takes the path from (0.2, 0.45), where the craft's
        // dot is drawn, over the top to (1.15, 0.45) at the moon's near edge.
        const float a = kPi - kPi * float(i) / 30;
        transfer.push_back({0.675f + 0.475f * std::cos(a), 0.45f + 0.4f * std::sin(a)});
    }
    c.Dashed(transfer, kAmber, 0.006f, 0.025f, 4);
    // The target marks either side of the moon.
    c.Polygon({{moon.x - 0.1f, moon.y},
               {moon.x - 0.065f, moon.y + 0.02f},
               {moon.x - 0.065f, moon.y - 0.02f}},
              kAmber, 5);
    c.Polygon({{moon.x + 0.1f, moon.y},
               {moon.x + 0.065f, moon.y - 0.02f},
               {moon.x + 0.065f, moon.y + 0.02f}},
              kAmber, 5);
    c.Circle({0.2f, 0.45f}, 0.016f, Color::White(), 6);
}

void Return(Canvas& c) {
    Sky(c, Color::FromRgb(0xa8d2f2), Color::FromRgb(0x4a86c8));
    Ground(c, 0.12f);
    // The capsule hangs under its canopy.
    const Vec2 pod{0.7f, 0.36f};
    c.Ellipse({pod.x, 0.7f}, {0.22f, 0.14f}, Color::FromRgb(0xe8553e), 4, 0, kPi);
    // Four lower halves, each 0.11 wide, together span 0.44, the full width of the canopy.
    for (int i = 0; i < 4; ++i)
        c.Ellipse({pod.x - 0.165f + i * 0.11f, 0.7f}, {0.055f, 0.035f}, Color::FromRgb(0xf4f0e8), 5,
                  kPi, 2 * kPi);
    for (float x : {-0.21f, -0.07f, 0.07f, 0.21f})
        c.Stroke({{pod.x + x, 0.7f}, {pod.x, pod.y + 0.1f}}, kLine, 0.004f, 3);
    DrawRocket(c, {pod.x, pod.y}, 0.12f, 0, {0, true, false, false}, 4);
    c.Arrow({0.95f, 0.62f}, {0.95f, 0.4f}, kAmber, 0.012f, 6);
    c.Dashed({{pod.x, 0.34f}, {pod.x, 0.13f}}, Color::White().WithAlpha(0.7f), 0.006f, 0.02f, 3);
}

}  // namespace

// The page must be one of the names in Tutorial::kPages; another name draws just the outline. The
// painters' layers go up to 9, so the outline at 13 stays above them.
void DrawTutorialPicture(render::DrawList& list, std::string_view page, Vec2 min, Vec2 size,
                         int order) {
    Canvas c(list, min, size, order);
    if (page == "build") Build(c);
    if (page == "launch") Launch(c);
    if (page == "staging") Staging(c);
    if (page == "turn") Turn(c);
    if (page == "orbit") OrbitPicture(c);
    if (page == "map") MapPicture(c);
    if (page == "return") Return(c);
    list.Add(ScreenRectOutline(min, size, Color::FromRgb(0x7fb2ff), 3, {0, order + 13}));
}

}  // namespace apo::game
