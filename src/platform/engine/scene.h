#pragma once
// A scene owns every node created in it, with their components and timers. Destroying a node
// destroys its children and components at once (handles read none from then on); their memory is
// released at the end of the frame so pointers held on the stack stay valid until then.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/frame_time.h"
#include "platform/engine/physics_hook.h"
#include "platform/engine/services.h"
#include "platform/engine/timer_queue.h"

namespace apo::engine {

class Behaviour;
class Component;
class Node;

class Scene {
  public:
    // time and services may be null (stand-alone scenes in tests get their own).
    explicit Scene(std::string name, const FrameTime* time = nullptr, Services* services = nullptr);
    ~Scene();  // destroys every object (OnDestroy runs) and cancels all timers
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }

    Node* CreateNode(std::string name, Node* parent = nullptr);
    void Destroy(Node* node);
    void Destroy(Component* component);
    // Destroys every node; used on unload.
    void DestroyAll();

    std::vector<Node*> RootNodes() const;
    // First live node with this name, roots first, in creation order.
    Node* FindNode(std::string_view name) const;
    std::size_t NodeCount() const;

    // Delayed calls owned by any scene object (behaviours have their own shorthand).
    TimerQueue& Timers() { return timers_; }
    const FrameTime& Time() const { return *time_; }
    Services& GetServices() { return *services_; }

    // The rigid-body world stepped once per fixed step; owned by the scene, released after its
    // objects on unload.
    void SetPhysics(std::unique_ptr<PhysicsHook> physics);
    PhysicsHook* Physics() const { return physics_.get(); }

    // The frame passes, in the order the engine calls them each frame.
    void RunStarts();
    void RunFixedUpdate();  // FixedUpdate of every behaviour, then the physics step
    void RunUpdate();
    void RunTimers();
    void RunLateUpdate();
    // Frees the memory of objects destroyed during the frame.
    void CollectGarbage();

  private:
    friend class Node;
    void Register(Behaviour* behaviour);
    void DestroyTree(Node* node, std::vector<Behaviour*>& dying, std::vector<Node*>& nodes);
    void Finish(std::vector<Behaviour*>& dying, std::vector<Node*>& nodes);
    template <typename Fn>
    void ForEachRunning(Fn&& fn);

    std::string name_;
    FrameTime ownTime_;
    Services ownServices_;
    const FrameTime* time_;
    Services* services_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Component*> deadComponents_;
    TimerQueue timers_;
    std::unique_ptr<PhysicsHook> physics_;
    bool tearingDown_ = false;
};

}  // namespace apo::engine
