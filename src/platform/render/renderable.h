#pragma once
// Drawing attached to scene nodes: a Renderable component adds its items to the frame's draw list
// at its node's world transform. DrawScene visits every enabled one on an active node, in the
// order the nodes were created; the game binary calls it each frame after LateUpdate, before
// drawing the list.

#include "platform/engine/component.h"
#include "platform/render/draw_list.h"

namespace apo::engine {
class Node;
class Scene;
}  // namespace apo::engine

namespace apo::render {

class Renderable : public engine::Component {
  public:
    bool enabled = true;
    virtual void Draw(DrawList& list) const = 0;
};

// A sprite placed relative to its node: position, rotation and size are in the node's frame, and
// the sorting comes from the node's sorting layer and order.
class SpriteRenderer final : public Renderable {
  public:
    Sprite sprite;
    void Draw(DrawList& list) const override;
};

// Adds the items of every enabled Renderable on an active node of the scene.
void DrawScene(const engine::Scene& scene, DrawList& list);

}  // namespace apo::render
