#pragma once
// A scene node: name, parent and children, local transform (position in metres, rotation about z
// in degrees, scale), active flag, layer, sorting layer and order. Components hang on nodes.
// Nodes are created and destroyed through their Scene, which owns them.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"
#include "platform/engine/vector.h"

namespace apo::engine {

class Scene;

class Node final : public Object {
  public:
    std::string name;
    Vec3 localPosition;
    float localRotation = 0;  // degrees, counter-clockwise about z
    Vec2 localScale{1, 1};
    int layer = 0;         // bit index for collision and hit-test masks
    int sortingLayer = 0;  // drawing: lower layers first
    int sortingOrder = 0;  // drawing order inside a sorting layer

    Scene* GetScene() const { return scene_; }
    Node* Parent() const { return parent_; }
    const std::vector<Node*>& Children() const { return children_; }
    // Re-parents the node (nullptr: a root). keepWorld keeps its world position and rotation.
    // Refused (logged) when it would make the node its own ancestor.
    bool SetParent(Node* parent, bool keepWorld = false);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // First direct child with this name, or a path "a/b/c" of children.
    Node* Find(std::string_view path) const;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active) { activeSelf_ = active; }

    Affine2 WorldMatrix() const;
    Vec3 WorldPosition() const;
    float WorldRotation() const;  // degrees
    // Scale is exact without skew (uniform scales up the tree); otherwise an approximation.
    Vec2 WorldScale() const;
    void SetWorldPosition(Vec3 position);
    void SetWorldRotation(float rotationDeg);
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec2 TransformDirection(Vec2 local) const;  // rotation only
    Vec2 InverseTransformDirection(Vec2 world) const;

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* component = owned.get();
        Attach(std::move(owned));
        return component;
    }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (c->Alive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (c->Alive())
                if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    // This node first, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n != nullptr; n = n->parent_)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    // This node first, then its descendants depth first.
    template <typename T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (const Node* child : children_)
            if (T* t = child->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    std::vector<Component*> Components() const;

    Node(Scene* scene, std::string nodeName);
    ~Node() override;

  private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);

    Scene* scene_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroying_ = false;
};

}  // namespace apo::engine
