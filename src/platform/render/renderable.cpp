/*
 * Walks the scene's nodes depth first, parents before children, letting renderables append to one
 * draw list with sprites already resolved to world space.
 */
#include "platform/render/renderable.h"

#include <cmath>

#include "platform/engine/node.h"
#include "platform/engine/scene.h"

namespace apo::render {

void SpriteRenderer::Draw(DrawList& list) const {
    const engine::Node* node = GetNode();
    if (node == nullptr) return;
    Sprite s = sprite;
    const Vec3 at = node->TransformPoint(sprite.position);
    s.position = at;
    s.rotation = node->WorldRotation() + sprite.rotation;
    const Vec2 scale = node->WorldScale();
    s.size = {sprite.size.x * std::fabs(scale.x), sprite.size.y * std::fabs(scale.y)};
    // The size above stays positive, so mirroring becomes a flip: width 10 at scale -2 gives 20
    // with flipX toggled, and a sprite already flipped turns back.
    if (scale.x < 0) s.flipX = !s.flipX;
    if (scale.y < 0) s.flipY = !s.flipY;
    s.sorting = {node->sortingLayer, node->sortingOrder};
    list.Add(std::move(s));
}

namespace {
void Visit(const engine::Node* node, DrawList& list) {
    // Returning here also leaves out the node's whole subtree.
    if (!node->Alive() || !node->ActiveSelf()) return;
    for (engine::Component* c : node->Components())
        if (auto* r = dynamic_cast<Renderable*>(c); r != nullptr && r->enabled) r->Draw(list);
    for (const engine::Node* child : node->Children()) Visit(child, list);
}
}  // namespace

void DrawScene(const engine::Scene& scene, DrawList& list) {
    for (const engine::Node* root : scene.RootNodes()) Visit(root, list);
}

}  // namespace apo::render
