#pragma once
// A component hangs on one node and is destroyed with it.

#include "platform/engine/object.h"

namespace apo::engine {

class Node;
class Scene;

class Component : public Object {
  public:
    Node* GetNode() const { return node_; }
    Scene* GetScene() const;

  private:
    friend class Node;
    friend class Scene;
    Node* node_ = nullptr;
};

}  // namespace apo::engine
