/*
 * Walks a picture's node tree depth first and appends meshes and lines to a draw list. An icon's
 * data is folded into a placement, the placement becomes the root matrix, and child transforms are
 * multiplied onto it on the way down. Shapes are emitted at the nodes, and the counts of added
 * items are summed on the way back up. No state is kept between calls.
 */
#include "ui/part_drawing.h"

#include <cmath>

#include "design/part_data.h"
#include "design/part_icon.h"

namespace apo::design {
namespace {

// 15 degrees a side. Fill and outline share this ring, so their edges coincide.
constexpr int kCircleSegments = 24;

render::Color ToColor(const ArtColor& c) {
    return {c.r, c.g, c.b, c.a};
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate. Alpha is
// mixed like the other channels.
render::Color Mix(render::Color a, render::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

bool FiniteAffine(const engine::Affine2& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The fill colour of a point of the shape, from its place in the shape's bounding box.
render::Color FillAt(const ArtShape& s, Vec2 p, Vec2 lo, Vec2 hi, render::Color tint) {
    render::Color base = ToColor(s.fill);
    if (s.gradient != ArtShape::Gradient::None) {
        const bool vertical = s.gradient == ArtShape::Gradient::Vertical;
        const float span = vertical ? hi.y - lo.y : hi.x - lo.x;
        // A box from y 2 to y 6 gives a point at y 3 t = 0.25. A shape with no extent along the
        // gradient keeps the plain fill instead of dividing by zero.
        const float t = span > 0 ? ((vertical ? p.y - lo.y : p.x - lo.x) / span) : 0;
        base = Mix(base, ToColor(s.fillTo), t);
    }
    return base * tint;
}

// Points stay in the shape's own coordinates. The circle's first point is not repeated at the end,
// so whoever draws the ring has to close it.
std::vector<Vec2> Outline(const ArtShape& s) {
    if (s.kind != ArtShape::Kind::Circle) return s.points;
    std::vector<Vec2> ring;
    ring.reserve(kCircleSegments);
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kCircleSegments;
        ring.push_back(s.center + Vec2{std::cos(a), std::sin(a)} * s.radius);
    }
    return ring;
}

// Adds at most two items, the fill first and then the outline, both with the same sorting order.
int DrawShape(render::DrawList& list, const ArtShape& s, const engine::Affine2& m,
              const ArtPlacement& p, int order, render::Color tint) {
    int added = 0;
    const std::vector<Vec2> points = Outline(s);
    const bool closed = s.kind != ArtShape::Kind::Line;
    if (closed && s.filled && points.size() >= 3) {
        Vec2 lo = points[0], hi = points[0];
        for (Vec2 q : points) {
            lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y)};
            hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y)};
        }
        render::Mesh mesh;
        mesh.space = p.space;
        // The mesh keeps local points and carries the matrix, while the line further down gets
        // points already transformed.
        mesh.transform = m;
        mesh.z = p.z;
        mesh.sorting = {p.sortingLayer, order};
        mesh.vertices.reserve(points.size());
        for (Vec2 q : points) mesh.vertices.push_back({q, FillAt(s, q, lo, hi, tint), {}});
        // Authored shapes are convex: a fan covers them.
        for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i)
            mesh.indices.insert(mesh.indices.end(), {0, i, i + 1});
        list.Add(std::move(mesh));
        ++added;
    }
    // A stroke without a width still has to show, so it gets 0.05. For other kinds no width means
    // no outline.
    const float width =
        s.kind == ArtShape::Kind::Line && s.outlineWidth <= 0 ? 0.05f : s.outlineWidth;
    if (width > 0 && points.size() >= 2) {
        render::Line line;
        line.space = p.space;
        line.z = p.z;
        line.loop = closed;
        line.color = ToColor(s.outline) * tint;
        // Line widths follow the picture's size (uniform scales).
        const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        // The root of the determinant is the mean scale: 2 by 2 gives 4, so widths double.
        // Mirroring makes the determinant negative, hence the absolute value.
        line.width = width * scale;
        line.sorting = {p.sortingLayer, order};
        line.points.reserve(points.size());
        for (Vec2 q : points) line.points.push_back(m.Apply(q));
        list.Add(std::move(line));
        ++added;
    }
    return added;
}

int DrawNode(render::DrawList& list, const ArtNode& node, const engine::Affine2& m,
             const ArtPlacement& p, render::Color inherited) {
    // Returning here also drops the whole subtree. One non-finite value would otherwise spread
    // into every descendant's matrix.
    if (!node.active || !FiniteAffine(m)) return 0;
    render::Color tint = inherited;
    if (p.forGrid && node.hasBuildColor) tint = tint * ToColor(node.buildColor);
    int added = 0;
    // Sorting orders do not add up along the tree: a child's order counts from the placement's
    // offset, not from its parent's. The build colour likewise stays with this node, since
    // children receive the inherited tint.
    const int order = p.sortingOffset + node.sortingOrder;
    for (const ArtShape& s : node.shapes) added += DrawShape(list, s, m, p, order, tint);
    for (const ArtNode& child : node.children)
        added += DrawNode(list, child,
                          m * engine::Affine2::FromTRS(child.position, child.rotation, child.scale),
                          p, inherited);
    return added;
}

}  // namespace

int DrawArt(render::DrawList& list, const ArtNode& root, const ArtPlacement& p) {
    const Orientation& o = p.orientation;
    // The root takes the placement's position and the orientation in place of its own.
    const engine::Affine2 m = engine::Affine2::FromTRS(
        p.position, static_cast<float>(o.z),
        {static_cast<float>(o.x) * p.scale.x, static_cast<float>(o.y) * p.scale.y});
    // Mirroring travels in the scale's sign: an orientation x of -1 with a scale of 2 gives -2.
    return DrawNode(list, root, m, p, p.tint);
}

int DrawPartIcon(render::DrawList& list, const PartIcon& icon, const PartData& data,
                 ArtPlacement placement) {
    // The placement is a copy, so the caller's stays as it was. Its position and orientation are
    // overwritten, while its scale and sorting offset are combined with the part's.
    placement.position = icon.position;
    placement.orientation = icon.orientation;
    if (data.partTemplate) {
        placement.scale = {placement.scale.x * data.partTemplate->scale.x,
                           placement.scale.y * data.partTemplate->scale.y};
    }
    placement.sortingOffset += icon.sortingOffset();
    return DrawArt(list, icon.root(), placement);
}

}  // namespace apo::design
