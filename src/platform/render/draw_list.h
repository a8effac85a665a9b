#pragma once
// What game code wants drawn this frame. It is filled each frame and handed to the Renderer;
// game code never talks to the graphics library itself.
//
// Each item is either in the world (metres, seen through the camera) or on the interface
// (screen pixels, origin bottom-left, y up). World items are drawn first, then interface items;
// within each, lower sorting layers first, then lower orders, then in the order added.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/transform.h"
#include "platform/engine/vector.h"
#include "platform/render/color.h"

namespace apo::render {

using engine::Affine2;
using engine::Vec2;
using engine::Vec3;

// A texture owned by the Renderer; 0 is none (draws plain colour).
using TextureId = int;

enum class Space { World, Screen };

struct Sorting {
    int layer = 0;
    int order = 0;
};

struct Sprite {
    Space space = Space::World;
    TextureId texture = 0;
    Vec3 position;           // where the pivot goes
    float rotation = 0;      // degrees counter-clockwise
    Vec2 size{1, 1};         // metres (world) or pixels (screen)
    Vec2 pivot{0.5f, 0.5f};  // 0..1 across the size
    Color color;
    // Tiled: the texture repeats every tileSize instead of stretching over size.
    bool tiled = false;
    Vec2 tileSize{1, 1};
    // Part of the texture to show, 0..1 (v down the image).
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    bool flipX = false;
    bool flipY = false;
    Sorting sorting;
};

struct Vertex {
    Vec2 position;
    Color color;
    Vec2 uv;
};

// Vertex-coloured triangles; indices three per triangle (empty: vertices taken three at a time).
struct Mesh {
    Space space = Space::World;
    TextureId texture = 0;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    Affine2 transform;  // applied to every vertex position
    float z = 0;        // world depth of the mesh plane
    Color tint;
    Sorting sorting;
};

struct Line {
    Space space = Space::World;
    std::vector<Vec2> points;
    float width = 0.1f;  // metres (world) or pixels (screen); never thinner than one pixel
    float z = 0;
    Color color;
    bool loop = false;
    Sorting sorting;
};

struct Text {
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };

    Space space = Space::Screen;
    std::string text;    // UTF-8; '\n' breaks the line
    Vec3 position;       // the anchor the alignment refers to
    float size = 32;     // line height: pixels (screen) or metres (world)
    float rotation = 0;  // degrees counter-clockwise
    Color color;
    Align align = Align::Left;
    VAlign valign = VAlign::Top;
    float lineSpacing = 1;
    // Screen texts: when above 0, the size shrinks so the widest line fits this many pixels.
    float maxWidth = 0;
    Sorting sorting;
};

class DrawList {
  public:
    struct Item {
        enum class Kind { Sprite, Mesh, Line, Text };
        Kind kind;
        std::size_t index;  // into the vector of that kind
        Space space;
        Sorting sorting;
    };

    void Clear();
    void Add(Sprite sprite);
    void Add(Mesh mesh);
    void Add(Line line);
    void Add(Text text);

    const std::vector<Sprite>& Sprites() const { return sprites_; }
    const std::vector<Mesh>& Meshes() const { return meshes_; }
    const std::vector<Line>& Lines() const { return lines_; }
    const std::vector<Text>& Texts() const { return texts_; }
    // Every item in drawing order.
    std::vector<Item> Ordered() const;
    std::size_t Size() const { return items_.size(); }

  private:
    std::vector<Sprite> sprites_;
    std::vector<Mesh> meshes_;
    std::vector<Line> lines_;
    std::vector<Text> texts_;
    std::vector<Item> items_;
};

}  // namespace apo::render
