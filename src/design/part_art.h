#pragma once
// A part's picture as renderer-neutral vector shapes in part-local units (grid units, x right,
// y up, before the part's orientation). The picture is a tree of nodes; attachment sprites,
// interstage covers and fairing halves address nodes by child-index paths from the root.
// Shapes of a node are drawn in list order, children after their parent.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/vector.h"

namespace apo::design {

struct ArtColor {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const ArtColor&, const ArtColor&) = default;
};

struct ArtShape {
    // Authored rectangles and trapezoids arrive here as polygons.
    enum class Kind { Polygon, Circle, Line };
    // How the fill varies across the shape's bounding box.
    enum class Gradient { None, Vertical, Horizontal };

    Kind kind = Kind::Polygon;
    // Polygon: vertices counter-clockwise; Line: the polyline's points.
    std::vector<engine::Vec2> points;
    // Circle only.
    engine::Vec2 center;
    float radius = 0;

    bool filled = true;
    ArtColor fill;
    Gradient gradient = Gradient::None;
    // Vertical: fill at the bottom, fillTo at the top; Horizontal: fill left, fillTo right.
    ArtColor fillTo;
    // Outline (or the line's own stroke); width 0 draws none.
    ArtColor outline{0.15f, 0.16f, 0.18f, 1};
    float outlineWidth = 0;
};

struct ArtNode {
    std::string name;
    engine::Vec2 position;
    float rotation = 0;  // degrees, counter-clockwise
    engine::Vec2 scale{1, 1};
    bool active = true;
    // Added to the part's sorting order when drawn.
    int sortingOrder = 0;
    // Colour multiplied into this node's shapes on the build grid only.
    bool hasBuildColor = false;
    ArtColor buildColor;
    std::vector<ArtShape> shapes;
    std::vector<ArtNode> children;

    // The node at a child-index path, or nullptr when the path leaves the tree.
    const ArtNode* ByPath(const std::vector<int>& path) const;
    ArtNode* ByPath(const std::vector<int>& path);
};

}  // namespace apo::design
