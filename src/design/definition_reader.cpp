/*
 * Turns JSON records of authored art into ArtNode trees and ArtShape outlines, checking values
 * before they are stored. Node reads its own members, then its shapes through Shape and its
 * children by calling itself; both lean on the small typed readers for single members. The path in
 * where grows on the way down through Member and Index, and Fail joins it to the reason. A false
 * result passes straight up through the callers, so the first fault ends the read and the output
 * may be left partly filled.
 */
#include "design/definition_reader.h"

#include <algorithm>
#include <cmath>

namespace apo::design::detail {

namespace {

constexpr int kMaxNodeDepth = 12;

// The result points into o, so it is good only while that document lives unchanged. A non-object
// gives nullptr just like an absent key, which is why Shape and Node test is_object themselves.
const json::Json* Find(const json::Json& o, std::string_view key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(std::string(key));
    return it == o.end() ? nullptr : &*it;
}

// 'c' gives 'c' - 'a' + 10 = 12. A character outside the three ranges gives -1, which Color tests
// before it combines two digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Member(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string Index(const std::string& where, std::size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

// The constant false lets a reader report and leave in one statement; a null error_ only drops the
// text.
bool Reader::Fail(const std::string& where, const std::string& why) {
    if (error_) *error_ = where.empty() ? why : where + ": " + why;
    return false;
}

bool Reader::Number(const json::Json& o, std::string_view key, float& out,
                    const std::string& where) {
    const json::Json* v = Find(o, key);
    if (!v) return true;
    if (!v->is_number()) return Fail(Member(where, key), "must be a number");
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return Fail(Member(where, key), "must be finite");
    out = float(d);
    return true;
}

bool Reader::Int(const json::Json& o, std::string_view key, int& out, const std::string& where) {
    const json::Json* v = Find(o, key);
    if (!v) return true;
    // The type test comes first so that get is not asked to convert a text or a list, and the
    // range test keeps the cast to int from overflowing.
    if (!v->is_number_integer() || v->get<long long>() < -1000000 || v->get<long long>() > 1000000)
        return Fail(Member(where, key), "must be a whole number");
    out = int(v->get<long long>());
    return true;
}

bool Reader::Bool(const json::Json& o, std::string_view key, bool& out, const std::string& where) {
    const json::Json* v = Find(o, key);
    if (!v) return true;
    if (!v->is_boolean()) return Fail(Member(where, key), "must be true or false");
    out = v->get<bool>();
    return true;
}

bool Reader::String(const json::Json& o, std::string_view key, std::string& out,
                    const std::string& where) {
    const json::Json* v = Find(o, key);
    if (!v) return true;
    if (!v->is_string()) return Fail(Member(where, key), "must be a text");
    out = v->get<std::string>();
    return true;
}

bool Reader::VectorValue(const json::Json& v, engine::Vec2& out, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return Fail(where, "must be [x, y]");
    const double x = v[0].get<double>(), y = v[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
        return Fail(where, "must be finite");
    out = {float(x), float(y)};
    return true;
}

bool Reader::Vector(const json::Json& o, std::string_view key, engine::Vec2& out,
                    const std::string& where) {
    const json::Json* v = Find(o, key);
    return !v || VectorValue(*v, out, Member(where, key));
}

bool Reader::IntList(const json::Json& o, std::string_view key, std::vector<int>& out,
                     const std::string& where) {
    const json::Json* v = Find(o, key);
    if (!v) return true;
    if (!v->is_array()) return Fail(Member(where, key), "must be a list of whole numbers");
    // Cleared only once the member is known to be a list, so a present list replaces the defaults
    // instead of adding to them. An entry that fails leaves the ones before it in out.
    out.clear();
    for (const auto& e : *v) {
        if (!e.is_number_integer() || e.get<long long>() < -1000 || e.get<long long>() > 1000)
            return Fail(Member(where, key), "must be a list of whole numbers");
        out.push_back(int(e.get<long long>()));
    }
    return true;
}

bool Reader::Color(const json::Json& v, ArtColor& out, const std::string& where) {
    if (!v.is_string()) return Fail(where, "must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
        return Fail(where, "must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
    float c[4] = {1, 1, 1, 1};
    // i steps over the digit pairs after the '#'. For "#ff8000" it takes 0, 2 and 4, giving
    // 255/255 = 1, 128/255 = about 0.502 and 0; at i = 6 the test 7 < 7 ends the loop and alpha
    // stays 1. The nine-character form takes one more round, into c[3].
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return Fail(where, "has a character that is not hexadecimal");
        c[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool Reader::List(const json::Json& o, std::string_view key, const json::Json*& out,
                  const std::string& where) {
    // out is overwritten in either case, so an earlier pointer does not survive an absent key.
    out = Find(o, key);
    if (out && !out->is_array()) return Fail(Member(where, key), "must be a list");
    return true;
}

// The type decides how the geometry is read; fill, gradient and outline then follow the same steps
// for all types. out should be freshly made, because polygon and line points are appended to it.
bool Reader::Shape(const json::Json& v, ArtShape& out, const std::string& where) {
    if (!v.is_object()) return Fail(where, "must be an object");
    std::string type;
    if (!String(v, "type", type, where)) return false;
    if (type == "rect") {
        engine::Vec2 start, size;
        if (!Vector(v, "start", start, where) || !Vector(v, "size", size, where)) return false;
        // A negative size is allowed: start (2, 3) with size (-1, 2) gives x 1 to 2 and y 3 to 5.
        // Sorting the edges first keeps the four corners below counter-clockwise.
        const float x0 = std::min(start.x, start.x + size.x),
                    x1 = std::max(start.x, start.x + size.x);
        const float y0 = std::min(start.y, start.y + size.y),
                    y1 = std::max(start.y, start.y + size.y);
        out.kind = ArtShape::Kind::Polygon;
        out.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else if (type == "trapezoid") {
        // Bottom and top edges centred on centerX.
        float bottom = 0, top = 1, bottomWidth = 1, topWidth = 1, centerX = 0;
        if (!Number(v, "bottom", bottom, where) || !Number(v, "top", top, where) ||
            !Number(v, "bottomWidth", bottomWidth, where) ||
            !Number(v, "topWidth", topWidth, where) || !Number(v, "centerX", centerX, where))
            return false;
        out.kind = ArtShape::Kind::Polygon;
        out.points = {{centerX - bottomWidth / 2, bottom},
                      {centerX + bottomWidth / 2, bottom},
                      {centerX + topWidth / 2, top},
                      {centerX - topWidth / 2, top}};
        // With top below bottom the listed order runs clockwise, so the ends of each edge are
        // swapped: bottom 1, top 0 and both widths 1 then give (0.5, 1), (-0.5, 1), (-0.5, 0),
        // (0.5, 0).
        if (top < bottom)
            std::swap(out.points[0], out.points[1]), std::swap(out.points[2], out.points[3]);
    } else if (type == "polygon" || type == "line") {
        const json::Json* points = nullptr;
        if (!List(v, "points", points, where)) return false;
        if (!points || points->size() < (type == "line" ? 2u : 3u) || points->size() > 256)
            return Fail(Member(where, "points"),
                        type == "line" ? "needs 2 to 256 points" : "needs 3 to 256 points");
        out.kind = type == "line" ? ArtShape::Kind::Line : ArtShape::Kind::Polygon;
        for (std::size_t i = 0; i < points->size(); ++i) {
            engine::Vec2 p;
            if (!VectorValue((*points)[i], p, Index(Member(where, "points"), i))) return false;
            out.points.push_back(p);
        }
        if (out.kind == ArtShape::Kind::Polygon) {
            double area = 0;
            for (std::size_t i = 0; i < out.points.size(); ++i) {
                const auto& a = out.points[i];
                const auto& b = out.points[(i + 1) % out.points.size()];
                // Adds the cross product of each edge's ends, which sums to twice the signed area;
                // the last point pairs with the first. (0, 0), (0, 1), (1, 0) sums to -1, so the
                // list is reversed to (1, 0), (0, 1), (0, 0).
                area += double(a.x) * b.y - double(b.x) * a.y;
            }
            // Counter-clockwise for every renderer.
            if (area < 0) std::reverse(out.points.begin(), out.points.end());
        }
    } else if (type == "circle") {
        out.kind = ArtShape::Kind::Circle;
        if (!Vector(v, "center", out.center, where) || !Number(v, "radius", out.radius, where))
            return false;
        if (!(out.radius > 0)) return Fail(Member(where, "radius"), "must be above 0");
    } else {
        return Fail(Member(where, "type"),
                    "'" + type + "' is none of rect, trapezoid, polygon, circle, line");
    }
    // Set before fill is read, so a line stays unfilled even when it names a fill colour, while
    // "none" turns off the fill of the other kinds.
    out.filled = out.kind != ArtShape::Kind::Line;
    if (const json::Json* fill = Find(v, "fill")) {
        if (fill->is_string() && fill->get<std::string>() == "none")
            out.filled = false;
        else if (!Color(*fill, out.fill, Member(where, "fill")))
            return false;
    }
    if (const json::Json* gradient = Find(v, "gradient")) {
        if (!gradient->is_object()) return Fail(Member(where, "gradient"), "must be an object");
        const json::Json* to = Find(*gradient, "to");
        if (!to || !Color(*to, out.fillTo, Member(Member(where, "gradient"), "to"))) {
            // Color has already written its message for a bad 'to', so only a missing one needs a
            // message here.
            return to ? false : Fail(Member(where, "gradient"), "needs a colour 'to'");
        }
        std::string direction = "vertical";
        if (!String(*gradient, "direction", direction, Member(where, "gradient"))) return false;
        if (direction == "vertical")
            out.gradient = ArtShape::Gradient::Vertical;
        else if (direction == "horizontal")
            out.gradient = ArtShape::Gradient::Horizontal;
        else
            return Fail(Member(Member(where, "gradient"), "direction"),
                        "must be vertical or horizontal");
    }
    if (const json::Json* outline = Find(v, "outline"))
        if (!Color(*outline, out.outline, Member(where, "outline"))) return false;
    // Written before the member is read, so a line starts from a width of 0.05, and an outline
    // colour on another shape has no width until outlineWidth is given.
    out.outlineWidth = out.kind == ArtShape::Kind::Line ? 0.05f : 0;
    if (!Number(v, "outlineWidth", out.outlineWidth, where)) return false;
    if (out.outlineWidth < 0) return Fail(Member(where, "outlineWidth"), "must not be negative");
    return true;
}

bool Reader::Node(const json::Json& v, ArtNode& out, const std::string& where, int depth) {
    // Tested before anything else so that nesting in the input cannot drive the recursion without
    // end: a walk begun at 0 takes depths 0 to 12, which is 13 levels, and refuses the next.
    if (depth > kMaxNodeDepth) return Fail(where, "nodes are nested too deeply");
    if (!v.is_object()) return Fail(where, "must be an object");
    if (!String(v, "name", out.name, where) || !Vector(v, "position", out.position, where) ||
        !Number(v, "rotation", out.rotation, where) || !Vector(v, "scale", out.scale, where) ||
        !Bool(v, "active", out.active, where) || !Int(v, "sortingOrder", out.sortingOrder, where))
        return false;
    if (const json::Json* c = Find(v, "buildColor")) {
        out.hasBuildColor = true;
        if (!Color(*c, out.buildColor, Member(where, "buildColor"))) return false;
    }
    const json::Json* shapes = nullptr;
    const json::Json* children = nullptr;
    if (!List(v, "shapes", shapes, where) || !List(v, "children", children, where)) return false;
    if (shapes)
        for (std::size_t i = 0; i < shapes->size(); ++i) {
            out.shapes.emplace_back();
            if (!Shape((*shapes)[i], out.shapes.back(), Index(Member(where, "shapes"), i)))
                return false;
        }
    if (children)
        for (std::size_t i = 0; i < children->size(); ++i) {
            // The recursive call adds only to the child's own lists, so this vector does not grow
            // and the reference from back() stays valid meanwhile.
            out.children.emplace_back();
            if (!Node((*children)[i], out.children.back(), Index(Member(where, "children"), i),
                      depth + 1))
                return false;
        }
    return true;
}

}  // namespace apo::design::detail
