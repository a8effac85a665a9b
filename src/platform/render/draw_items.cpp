// Turns each kind of draw item into triangles for the batch.

#include <algorithm>
#include <cmath>

#include "platform/render/renderer_impl.h"

namespace apo::render {

namespace {
constexpr int kMaxTilesPerSprite = 4096;
constexpr std::size_t kMaxMeshVertices = 4'000'000;
constexpr float kMaxTextPixels = 4096;

GeometryBatch::Point P(Vec2 position, SDL_Color color, Vec2 uv) {
    return {position, color, uv};
}
// The screen bounds of a box given relative to anchor, turned about it.
ScreenBox TurnedBox(Vec2 anchor, Vec2 lo, Vec2 hi, float rotation) {
    // Without a turn the box is exact, and the trigonometry is skipped.
    if (rotation == 0) return {anchor + lo, anchor + hi};
    const Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    // Starts inside out, so the first corner replaces both ends and the later ones only widen the
    // box.
    ScreenBox box{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (Vec2 c : corners) {
        const Vec2 p = anchor + engine::Rotate(c, rotation);
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    return box;
}

}  // namespace

// Records a filled rectangle for whoever asked for the drawn boxes. It dereferences boxes, so
// callers must have checked that it is set.
void Renderer::Impl::CollectPanel(ScreenBox box, float alpha) {
    DrawnBoxes::Item item;
    item.kind = DrawnBoxes::Item::Kind::Panel;
    item.box = box;
    item.alpha = alpha;
    boxes->items.push_back(std::move(item));
}

// Tries to draw a quad as one rectangle fill or copy. False means that nothing was drawn and the
// caller must send the triangles itself. Only the texture coordinates of p[0] and p[2] are read,
// so the corners have to arrive in the order SpriteQuad builds them. The comparisons are exact: a
// quad turned even slightly is left to the triangles.
bool Renderer::Impl::UprightRect(SDL_Texture* tex, const GeometryBatch::Point* p, SDL_Color color) {
    // Corners bottom-left, bottom-right, top-right, top-left, not turned and not mirrored.
    const Vec2 lo = p[0].position, hi = p[2].position;
    if (!(p[1].position.y == lo.y && p[1].position.x == hi.x && p[3].position.x == lo.x &&
          p[3].position.y == hi.y && hi.x > lo.x && hi.y > lo.y))
        return false;
    if (tex == nullptr) {
        batch.Rect(nullptr, nullptr, lo, hi, color);
        return true;
    }
    int w = 0, h = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
    if (software) {  // padded by one texel (see Renderer::CreateTexture)
        --w;
        --h;
    }
    // Texels at whole numbers only; anything else keeps the exact triangle path.
    const float x0 = p[0].uv.x * w, x1 = p[2].uv.x * w, y0 = p[2].uv.y * h, y1 = p[0].uv.y * h;
    // On a texture 64 texels wide, u from 0.25 to 0.75 gives texels 16 to 48 and a source width of
    // 32, while u = 0.3 gives 19.2 and is refused. A flipped image has its ends swapped, fails the
    // ordering test and stays with the triangles, since a source rectangle cannot express the
    // mirroring.
    const float rx0 = std::round(x0), rx1 = std::round(x1), ry0 = std::round(y0),
                ry1 = std::round(y1);
    if (std::fabs(x0 - rx0) > 1e-3f || std::fabs(x1 - rx1) > 1e-3f || std::fabs(y0 - ry0) > 1e-3f ||
        std::fabs(y1 - ry1) > 1e-3f || !(rx1 > rx0) || !(ry1 > ry0))
        return false;
    const SDL_Rect src{static_cast<int>(rx0), static_cast<int>(ry0), static_cast<int>(rx1 - rx0),
                       static_cast<int>(ry1 - ry0)};
    batch.Rect(tex, &src, lo, hi, color);
    return true;
}

// Draws a four-vertex mesh as a plain or gradient rectangle when the result can be described that
// way. It matches each vertex to a corner of the bounds, checks that the two triangles cover the
// rectangle, then picks a fill from the corner colours. False means nothing was drawn, and
// DrawMesh goes on to the triangles. The points are already projected and tinted, and DrawMesh
// calls this only when all four are valid.
bool Renderer::Impl::UprightQuadMesh(const Mesh& m, const std::vector<GeometryBatch::Point>& p) {
    // Four corners split into two triangles along a diagonal, upright on the screen, untextured.
    if (m.texture != 0 || p.size() != 4 || m.indices.size() != 6) return false;
    const float minX =
        std::min({p[0].position.x, p[1].position.x, p[2].position.x, p[3].position.x});
    const float maxX =
        std::max({p[0].position.x, p[1].position.x, p[2].position.x, p[3].position.x});
    const float minY =
        std::min({p[0].position.y, p[1].position.y, p[2].position.y, p[3].position.y});
    const float maxY =
        std::max({p[0].position.y, p[1].position.y, p[2].position.y, p[3].position.y});
    if (!(maxX > minX && maxY > minY)) return false;
    constexpr float kSnap = 1e-3f;
    int corner[4] = {-1, -1, -1, -1};  // vertex at bottom-left, bottom-right, top-right, top-left
    for (int i = 0; i < 4; ++i) {
        const Vec2 q = p[i].position;
        const bool left = std::fabs(q.x - minX) < kSnap, right = std::fabs(q.x - maxX) < kSnap;
        const bool bottom = std::fabs(q.y - minY) < kSnap, top = std::fabs(q.y - maxY) < kSnap;
        // Equal flags mean that the vertex lies on neither side, or on both because the quad is
        // narrower than kSnap; in either case it has no definite corner.
        if (left == right || bottom == top) return false;
        int& slot = corner[bottom ? (left ? 0 : 1) : (right ? 2 : 3)];
        // Two vertices on one corner would leave another corner empty.
        if (slot >= 0) return false;
        slot = i;
    }
    // The two triangles must share a diagonal and together use all four corners.
    const int* idx = m.indices.data();
    // Counts the index pairs that both triangles have in common and that are one of the two given
    // vertices. For 0,1,2 and 0,2,3 with the diagonal 0-2 the count is 2.
    auto shared = [&](int a, int b) {
        int count = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 3; j < 6; ++j)
                if (idx[i] == idx[j] && (idx[i] == a || idx[i] == b)) ++count;
        return count == 2;
    };
    const bool diagonal = shared(corner[0], corner[2]) || shared(corner[1], corner[3]);
    bool used[4] = {false, false, false, false};
    // The indices can address this array directly because DrawMesh has already held them to 0..3.
    for (int i = 0; i < 6; ++i) used[idx[i]] = true;
    if (!diagonal || !(used[0] && used[1] && used[2] && used[3])) return false;
    // A triangle that repeats a vertex has no area, yet can pass the tests above: 0,0,1 with 0,2,3
    // counts vertex 0 twice for the diagonal 0-2 and still uses all four corners.
    for (int i = 0; i < 3; ++i)
        if (idx[i] == idx[(i + 1) % 3] || idx[3 + i] == idx[3 + (i + 1) % 3]) return false;

    auto same = [](SDL_Color a, SDL_Color b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    const SDL_Color bl = p[corner[0]].color, br = p[corner[1]].color, tr = p[corner[2]].color,
                    tl = p[corner[3]].color;
    const Vec2 lo{minX, minY}, hi{maxX, maxY};
    if (same(bl, br) && same(br, tr) && same(tr, tl)) {
        batch.GradientRect(lo, hi, bl, bl, true);  // one strip: a single fill
        return true;
    }
    // Strips pay a fill call each: only worth it where they are long.
    constexpr float kMinStripPixels = 8;
    // The colour changes from bottom to top, so each strip runs across the width, and the width
    // decides whether strips pay.
    if (same(bl, br) && same(tl, tr) && hi.x - lo.x >= kMinStripPixels) {
        batch.GradientRect(lo, hi, bl, tl, true);
        return true;
    }
    // Here the colour changes from left to right and the strips run up the height, so the height
    // is tested instead.
    if (same(bl, tl) && same(br, tr) && hi.y - lo.y >= kMinStripPixels) {
        batch.GradientRect(lo, hi, bl, br, false);
        return true;
    }
    // Colours that vary in both directions, or strips that would be too short, are left to the
    // triangles.
    return false;
}

// Places one rectangle, given relative to the sprite's position, on the screen. The corners are
// turned first and shifted afterwards, which makes the position the centre of rotation. If one
// corner cannot be projected the whole quad is dropped, as there is no clipping here.
void Renderer::Impl::SpriteQuad(const Sprite& s, SDL_Texture* tex, Vec2 lo, Vec2 hi, Vec2 uvLo,
                                Vec2 uvHi, SDL_Color color) {
    const Vec2 local[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    const Vec2 uv[4] = {{uvLo.x, uvLo.y}, {uvHi.x, uvLo.y}, {uvHi.x, uvHi.y}, {uvLo.x, uvHi.y}};
    GeometryBatch::Point p[4];
    for (int i = 0; i < 4; ++i) {
        const Vec2 w = engine::Rotate(local[i], s.rotation) + s.position.XY();
        Vec2 out;
        if (!Project(s.space, Vec3(w, s.position.z), &out)) return;
        p[i] = P(out, color, uv[i]);
    }
    if (UprightRect(tex, p, color)) return;
    batch.Quad(tex, p[0], p[1], p[2], p[3]);
}

// Checks the sprite, works out its rectangle around the pivot and hands it to SpriteQuad, once or
// once per tile. Values that are not finite are counted in badItems, whereas a fully transparent
// sprite is skipped without being counted or recorded as a panel.
void Renderer::Impl::DrawSprite(const Sprite& s) {
    if (!IsFinite(s.position) || !IsFinite(s.size) || !IsFinite(s.pivot) ||
        !std::isfinite(s.rotation)) {
        ++badItems;
        return;
    }
    SDL_Texture* tex = nullptr;
    if (!ItemTexture(s.texture, &tex)) return;
    const SDL_Color color = ToSdl(s.color);
    if (color.a == 0) return;

    // The pivot is a fraction of the size: size 100 x 40 with pivot 0.5, 0.5 runs from -50, -20 to
    // 50, 20.
    const Vec2 lo{-s.pivot.x * s.size.x, -s.pivot.y * s.size.y};
    const Vec2 hi = lo + s.size;
    // Plain upright screen rectangles are the panels and buttons texts sit on.
    if (boxes && s.space == Space::Screen && tex == nullptr && s.rotation == 0 && s.size.x > 0 &&
        s.size.y > 0)
        CollectPanel({s.position.XY() + lo, s.position.XY() + hi}, s.color.a);
    float u0 = s.uvMin.x, u1 = s.uvMax.x;
    // v runs down the image: the sprite's top edge shows uvMin.y.
    float vBottom = s.uvMax.y, vTop = s.uvMin.y;
    if (s.flipX) std::swap(u0, u1);
    if (s.flipY) std::swap(vBottom, vTop);

    Vec2 tile{std::fabs(s.tileSize.x), std::fabs(s.tileSize.y)};
    // A sprite with an unusable tile size, or with a zero or negative size of its own, is drawn as
    // a single quad instead of being rejected.
    const bool tiled =
        s.tiled && IsFinite(tile) && tile.x > 0 && tile.y > 0 && s.size.x > 0 && s.size.y > 0;
    if (!tiled) {
        SpriteQuad(s, tex, lo, hi, {u0, vBottom}, {u1, vTop}, color);
        return;
    }
    // Rounding up makes room for a partial last tile: width 100 with tiles of 30 needs 4 columns.
    // The counts stay in double until the limit below has been applied, since a tiny tile could
    // exceed the range of int.
    double nx = std::ceil(s.size.x / tile.x), ny = std::ceil(s.size.y / tile.y);
    if (nx * ny > kMaxTilesPerSprite) {
        // Too many repeats to draw: make the tiles larger instead of drawing millions.
        const double grow = std::sqrt(nx * ny / kMaxTilesPerSprite);
        // Both sides grow by the square root of the excess. For 100 x 100 tiles of size 1, grow is
        // sqrt(10000 / 4096) = 1.5625, which leaves 64 x 64 tiles.
        tile = tile * static_cast<float>(grow);
        nx = std::ceil(s.size.x / tile.x);
        ny = std::ceil(s.size.y / tile.y);
    }
    for (int j = 0; j < static_cast<int>(ny); ++j) {
        for (int i = 0; i < static_cast<int>(nx); ++i) {
            const Vec2 cellLo{lo.x + i * tile.x, lo.y + j * tile.y};
            const Vec2 cellHi{std::min(cellLo.x + tile.x, hi.x), std::min(cellLo.y + tile.y, hi.y)};
            // The share of the tile left after cutting at the right and top edges; the texture
            // range is cut by the same share so the image is not squeezed. With width 100 and
            // tiles of 30 the last column is 10 wide and shows a third of the range.
            const float fx = (cellHi.x - cellLo.x) / tile.x, fy = (cellHi.y - cellLo.y) / tile.y;
            SpriteQuad(s, tex, cellLo, cellHi, {u0, vBottom},
                       {u0 + (u1 - u0) * fx, vBottom + (vTop - vBottom) * fy}, color);
        }
    }
}

// Records a screen mesh as a panel if it is an axis-aligned rectangle. The caller guarantees four
// valid points, in the same order as m.vertices.
void Renderer::Impl::CollectQuad(const Mesh& m, const std::vector<GeometryBatch::Point>& points) {
    // Only a quad with a vertex on each corner of its bounds is a rectangle.
    ScreenBox box{points[0].position, points[0].position};
    for (const auto& p : points) {
        box.min = {std::min(box.min.x, p.position.x), std::min(box.min.y, p.position.y)};
        box.max = {std::max(box.max.x, p.position.x), std::max(box.max.y, p.position.y)};
    }
    float alpha = 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Exact comparison works here because the bounds were copied from these same coordinates.
        const Vec2 p = points[i].position;
        if ((p.x != box.min.x && p.x != box.max.x) || (p.y != box.min.y && p.y != box.max.y))
            return;
        // The faintest vertex decides: alphas 1 and 0.5 under a tint of 0.8 give 0.4.
        alpha = std::min(alpha, m.vertices[i].color.a * m.tint.a);
    }
    if (!box.Empty()) CollectPanel(box, alpha);
}

// Validates the whole mesh, projects its vertices into scratch storage, then draws it as a
// rectangle if possible and otherwise as triangles. Without indices each run of three vertices is
// a triangle, so 7 vertices are refused. A single index out of range rejects the mesh before
// anything is drawn.
void Renderer::Impl::DrawMesh(const Mesh& m) {
    const std::size_t n = m.vertices.size();
    if (n > kMaxMeshVertices || (m.indices.empty() && n % 3 != 0) || m.indices.size() % 3 != 0 ||
        !std::isfinite(m.z)) {
        ++badItems;
        return;
    }
    for (int index : m.indices) {
        if (index < 0 || static_cast<std::size_t>(index) >= n) {
            ++badItems;
            return;
        }
    }
    SDL_Texture* tex = nullptr;
    if (!ItemTexture(m.texture, &tex)) return;
    // Scratch kept between items: a frame draws thousands of small meshes.
    std::vector<GeometryBatch::Point>& points = scratchPoints;
    std::vector<char>& valid = scratchValid;
    // Both arrays are reset in full, so a vertex that fails below cannot pick up a point or a flag
    // left by the previous item.
    points.assign(n, {});
    valid.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& v = m.vertices[i];
        Vec2 out;
        if (Project(m.space, Vec3(m.transform.Apply(v.position), m.z), &out) && IsFinite(v.uv)) {
            points[i] = P(out, ToSdl(v.color * m.tint), v.uv);
            valid[i] = 1;
        }
    }
    // Recorded ahead of the fast path, which may return, so the panel is listed however it is
    // drawn.
    if (boxes && m.space == Space::Screen && tex == nullptr && n == 4 &&
        std::find(valid.begin(), valid.end(), 0) == valid.end())
        CollectQuad(m, points);
    if (options.fastFills && n == 4 && valid[0] && valid[1] && valid[2] && valid[3] &&
        UprightQuadMesh(m, points))
        return;
    // A vertex that could not be projected removes just the triangles that use it.
    auto tri = [&](std::size_t a, std::size_t b, std::size_t c) {
        if (valid[a] && valid[b] && valid[c]) batch.Triangle(tex, points[a], points[b], points[c]);
    };
    if (m.indices.empty()) {
        // Written as i + 2 < n because n - 2 would wrap round for an empty mesh.
        for (std::size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
    } else {
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
            tri(static_cast<std::size_t>(m.indices[i]), static_cast<std::size_t>(m.indices[i + 1]),
                static_cast<std::size_t>(m.indices[i + 2]));
    }
}

// Draws a polyline as one quad per segment, widened in pixels after projection, with triangles to
// close the gaps where consecutive segments bend.
void Renderer::Impl::DrawLine(const Line& l) {
    if (l.points.size() < 2) return;
    if (!std::isfinite(l.width) || l.width < 0 || !std::isfinite(l.z)) {
        ++badItems;
        return;
    }
    const SDL_Color color = ToSdl(l.color);
    if (color.a == 0) return;
    float widthPx = l.width;
    if (l.space == Space::World) {
        // The points share l.z and so have the same depth, which lets the first one give the pixel
        // width for the whole line.
        const Vec3 first = projection.WorldToScreen(Vec3(l.points.front(), l.z));
        widthPx = l.width * camera.PixelsPerUnit(first.z);
    }
    // A line is at least one pixel wide, so a width of 0 draws a hairline and a distant world line
    // does not vanish.
    const float half = std::max(widthPx, 1.0f) * 0.5f;

    std::vector<Vec2>& pts = scratchLine;
    std::vector<char>& ok = scratchValid;
    pts.clear();
    ok.clear();
    pts.reserve(l.points.size());
    for (Vec2 p : l.points) {
        Vec2 out;
        const bool good = IsFinite(p) && Project(l.space, Vec3(p, l.z), &out);
        // A bad point keeps its place as a dummy, so pts and ok stay in step with the segment
        // numbers; normal refuses the segments on either side of it.
        pts.push_back(good ? out : Vec2{});
        ok.push_back(good ? 1 : 0);
    }
    const std::size_t count = pts.size();
    // A loop has one more segment, which the modulo below takes from the last point back to the
    // first.
    const std::size_t segments = l.loop ? count : count - 1;
    // Gives the offset from the centre line to the left edge, half the line width long. From 0,0
    // to 10,0 with half = 2 it is 0,2, so the quad spans y from -2 to 2. It fails for a bad end
    // point or a segment without length, which has no direction.
    auto normal = [&](std::size_t i, Vec2* n) {
        const std::size_t j = (i + 1) % count;
        if (!ok[i] || !ok[j]) return false;
        const Vec2 d = pts[j] - pts[i];
        const float len = d.Length();
        if (!(len > 0)) return false;
        *n = Vec2{-d.y / len, d.x / len} * half;
        return true;
    };
    auto at = [&](Vec2 p) { return P(p, color, {0, 0}); };
    Vec2 prevN;
    bool havePrev = false;
    for (std::size_t i = 0; i < segments; ++i) {
        Vec2 n;
        if (!normal(i, &n)) {
            // After a skipped segment prevN no longer belongs to the point where the next one
            // starts, so no wedge may use it.
            havePrev = false;
            continue;
        }
        const Vec2 a = pts[i], b = pts[(i + 1) % count];
        batch.Quad(nullptr, at(a + n), at(b + n), at(b - n), at(a - n));
        if (havePrev) {
            // Fill the wedge between this segment and the previous one.
            batch.Triangle(nullptr, at(a), at(a + prevN), at(a + n));
            batch.Triangle(nullptr, at(a), at(a - prevN), at(a - n));
        }
        prevN = n;
        havePrev = true;
    }
}

// Settles the pixel size first, then splits the text into lines, and lays each out from the top
// down relative to the projected anchor. Glyphs come from the atlas either in the text's own
// colour for unturned, unscaled text or in white to be coloured while drawing.
void Renderer::Impl::DrawText(const Text& t) {
    if (t.text.empty()) return;
    if (!IsFinite(t.position) || !std::isfinite(t.size) || !std::isfinite(t.rotation) ||
        !std::isfinite(t.lineSpacing)) {
        ++badItems;
        return;
    }
    const SDL_Color color = ToSdl(t.color);
    if (color.a == 0) return;
    Vec2 anchor;
    if (!Project(t.space, t.position, &anchor)) return;
    float sizePx = t.size;
    float rotation = t.rotation;
    if (t.space == Space::World) {
        // At or behind a perspective camera PixelsPerUnit is 0, and the size check below then
        // drops the text.
        sizePx = t.size * camera.PixelsPerUnit(projection.WorldToScreen(t.position).z);
        // Turning the camera counter-clockwise turns the world clockwise on the screen.
        rotation -= camera.roll;
    }
    if (!(sizePx >= 1) || sizePx > kMaxTextPixels) return;  // too small to read or absurdly big
    if (t.space == Space::Screen && t.maxWidth > 0 && std::isfinite(t.maxWidth)) {
        // Longer translations shrink to their box instead of running out of it.
        const GlyphAtlas::Metrics probe = atlas->MetricsFor(sizePx);
        float widest = 0, width = 0;
        for (char32_t cp : DecodeUtf8(t.text)) {
            if (cp == U'\n') {
                widest = std::max(widest, width);
                width = 0;
            } else if (cp >= 0x20) {
                if (const GlyphAtlas::Glyph* g = atlas->Get(cp, probe.renderedSize))
                    width += g->advance * probe.scale;
            }
        }
        widest = std::max(widest, width);
        // Size 40 with a widest line of 500 in a box of 300 becomes 24. The metrics are fetched
        // again afterwards because they belong to the final size.
        if (widest > t.maxWidth) sizePx = std::max(1.0f, std::floor(sizePx * t.maxWidth / widest));
    }
    const GlyphAtlas::Metrics m = atlas->MetricsFor(sizePx);
    if (m.renderedSize == 0 || m.height == 0) return;
    // Such glyphs are copied pixel for pixel. The anchor, top and line start are each rounded for
    // this case, since a fractional position would blur them.
    const bool upright = rotation == 0 && m.scale == 1;
    const Uint32 rgb = (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | color.b;
    if (upright) anchor = {std::round(anchor.x), std::round(anchor.y)};

    const std::u32string text = DecodeUtf8(t.text);
    // Starts with one line, so lines.back() is valid from the first character and the line count
    // less one cannot wrap below zero.
    std::vector<std::u32string> lines(1);
    for (char32_t cp : text) {
        if (cp == U'\n')
            lines.emplace_back();
        else if (cp >= 0x20 || cp == U'\t')
            lines.back().push_back(cp == U'\t' ? U' ' : cp);
    }
    const float lineStep = m.lineSkip * t.lineSpacing;
    // The last line counts with its height, not its step: three lines with step 20 and height 16
    // make 56. Centred, the line tops are at 28, 8 and -12, and the last line ends at -28.
    const float totalHeight = (lines.size() - 1) * lineStep + m.height;
    float top = 0;  // relative to the anchor, y up
    switch (t.valign) {
        case Text::VAlign::Top:
            top = 0;
            break;
        case Text::VAlign::Middle:
            top = totalHeight * 0.5f;
            break;
        case Text::VAlign::Bottom:
            top = totalHeight;
            break;
    }
    if (upright) top = std::round(top);

    DrawnBoxes::Item collected;
    if (boxes) {
        collected.kind = DrawnBoxes::Item::Kind::Text;
        collected.lineHeight = m.height;
        collected.alpha = t.color.a;
        collected.world = t.space == Space::World;
        collected.text = t.text;
    }
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::u32string& line = lines[li];
        // The width must be known before the first glyph can be placed, so the glyphs are fetched
        // in one pass and drawn in a second. Their pointers have to stay valid while later Get
        // calls fill the rest of the line.
        std::vector<const GlyphAtlas::Glyph*> glyphs;
        glyphs.reserve(line.size());
        float width = 0;
        for (char32_t cp : line) {
            const GlyphAtlas::Glyph* g = atlas->Get(cp, m.renderedSize, upright ? rgb : 0xFFFFFF);
            glyphs.push_back(g);
            if (g) width += g->advance * m.scale;
        }
        float x = 0;
        switch (t.align) {
            case Text::Align::Left:
                x = 0;
                break;
            case Text::Align::Center:
                x = -width * 0.5f;
                break;
            case Text::Align::Right:
                x = -width;
                break;
        }
        if (upright) x = std::round(x);
        const float lineTop = top - li * lineStep;
        if (boxes) {
            if (width > 0)
                collected.lines.push_back(
                    TurnedBox(anchor, {x, lineTop - m.height}, {x + width, lineTop}, rotation));
        }
        for (const GlyphAtlas::Glyph* g : glyphs) {
            // A missing glyph adds nothing to x, matching the width sum above; one without a page
            // draws nothing but still advances.
            if (g == nullptr) continue;
            if (g->page != nullptr) {
                const float w = g->rect.w * m.scale, h = g->rect.h * m.scale;
                const Vec2 corner[4] = {
                    {x, lineTop - h}, {x + w, lineTop - h}, {x + w, lineTop}, {x, lineTop}};
                const float k = 1.0f / GlyphAtlas::kPageSize;
                const float u0 = g->rect.x * k, u1 = (g->rect.x + g->rect.w) * k;
                const float v0 = g->rect.y * k, v1 = (g->rect.y + g->rect.h) * k;
                // The lower corners take v1, since y runs up on the screen while v runs down the
                // page.
                const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
                if (upright) {
                    // A pre-coloured glyph needs only the alpha; a white one the whole colour.
                    const SDL_Color mod =
                        g->tint == rgb ? SDL_Color{255, 255, 255, color.a} : color;
                    batch.Image(g->page, g->pagePixels, g->pagePitch, g->pagePitch, g->pagePitch,
                                g->rect, anchor + corner[0], anchor + corner[2], mod);
                } else {
                    GeometryBatch::Point p[4];
                    for (int i = 0; i < 4; ++i)
                        p[i] = P(anchor + (rotation == 0 ? corner[i]
                                                         : engine::Rotate(corner[i], rotation)),
                                 color, uv[i]);
                    batch.Quad(g->page, p[0], p[1], p[2], p[3]);
                }
            }
            x += g->advance * m.scale;
        }
    }
    // Text whose lines all have no width leaves no record.
    if (boxes && !collected.lines.empty()) {
        collected.box = collected.lines.front();
        for (const ScreenBox& b : collected.lines) collected.box = collected.box.Union(b);
        boxes->items.push_back(std::move(collected));
    }
}

}  // namespace apo::render
