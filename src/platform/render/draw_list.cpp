/*
 * Keeps each added shape in the vector of its kind and beside it a small item with its index,
 * space and sorting. Ordered sorts a copy of the items, so the shapes never move and the indices
 * hold until Clear empties all the vectors together.
 */
#include "platform/render/draw_list.h"

#include <algorithm>

namespace apo::render {

void DrawList::Clear() {
    sprites_.clear();
    meshes_.clear();
    lines_.clear();
    texts_.clear();
    items_.clear();
}

void DrawList::Add(Sprite sprite) {
    // Recorded before the push, while size() is still the index the sprite will get.
    items_.push_back({Item::Kind::Sprite, sprites_.size(), sprite.space, sprite.sorting});
    sprites_.push_back(std::move(sprite));
}

void DrawList::Add(Mesh mesh) {
    items_.push_back({Item::Kind::Mesh, meshes_.size(), mesh.space, mesh.sorting});
    meshes_.push_back(std::move(mesh));
}

void DrawList::Add(Line line) {
    items_.push_back({Item::Kind::Line, lines_.size(), line.space, line.sorting});
    lines_.push_back(std::move(line));
}

void DrawList::Add(Text text) {
    items_.push_back({Item::Kind::Text, texts_.size(), text.space, text.sorting});
    texts_.push_back(std::move(text));
}

std::vector<DrawList::Item> DrawList::Ordered() const {
    std::vector<Item> order = items_;
    std::stable_sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
        // Space outranks layer: a world item on layer 5 precedes a screen item on layer -1.
        if (a.space != b.space) return a.space == Space::World;
        if (a.sorting.layer != b.sorting.layer) return a.sorting.layer < b.sorting.layer;
        return a.sorting.order < b.sorting.order;
    });
    return order;
}

}  // namespace apo::render
