/*
 * Owns the nodes and drives their behaviours through the frame passes. Destruction has two stages:
 * Destroy runs OnDestroy, cancels timers and marks objects dead, while CollectGarbage later frees
 * them. In between, dead objects stay in nodes_ and behaviours_, so lookups and passes test Alive
 * first. CollectGarbage must therefore not run inside a pass, where indices and raw pointers into
 * these lists are in use.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "platform/engine/behaviour.h"
#include "platform/engine/node.h"
#include "platform/log/log.h"

namespace apo::engine {

namespace {

// One faulty behaviour must not take the frame loop down: its exception is logged and the
// remaining callbacks of the pass still run.
template <typename Fn>
void Guarded(Behaviour* b, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log::Error(what, " of ", typeid(*b).name(), " on '",
                   b->GetNode() ? b->GetNode()->name : std::string("?"), "' failed: ", e.what());
    } catch (...) {
        log::Error(what, " of ", typeid(*b).name(), " failed with an unknown exception");
    }
}

}  // namespace

// A time or services object passed in is kept by pointer and must outlive the scene.
Scene::Scene(std::string name, const FrameTime* time, Services* services)
    : name_(std::move(name)),
      time_(time ? time : &ownTime_),
      services_(services ? services : &ownServices_) {}

Scene::~Scene() {
    // Runs while the members still exist, so OnDestroy can use timers, services and physics.
    DestroyAll();
    physics_.reset();
}

Node* Scene::CreateNode(std::string name, Node* parent) {
    nodes_.push_back(std::make_unique<Node>(this, std::move(name)));
    Node* node = nodes_.back().get();
    // If SetParent refuses the parent, for example a destroyed one, the node stays a root and is
    // still returned.
    if (parent != nullptr) node->SetParent(parent);
    return node;
}

void Scene::Register(Behaviour* behaviour) {
    behaviours_.push_back(behaviour);
}

void Scene::DestroyTree(Node* node, std::vector<Behaviour*>& dying, std::vector<Node*>& nodes) {
    // destroying_ is set before any OnDestroy runs, so a callback that destroys a node of the same
    // tree again returns early instead of starting a second teardown.
    if (node == nullptr || !node->Alive() || node->destroying_) return;
    node->destroying_ = true;
    nodes.push_back(node);
    for (const auto& c : node->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b != nullptr && b->Alive())
            dying.push_back(b);
    for (Node* child : node->children_) DestroyTree(child, dying, nodes);
}

void Scene::Finish(std::vector<Behaviour*>& dying, std::vector<Node*>& nodes) {
    // OnDestroy in creation order, while the dying objects can still see each other.
    std::vector<Behaviour*> ordered;
    // dying is in tree order; filtering behaviours_ by it restores the order of registration.
    for (Behaviour* b : behaviours_)
        if (std::find(dying.begin(), dying.end(), b) != dying.end()) ordered.push_back(b);
    for (Behaviour* b : ordered) Guarded(b, "OnDestroy", [&] { b->OnDestroy(); });
    // Cancelling after the callbacks also catches timers that an OnDestroy has just added.
    for (Node* n : nodes) {
        for (const auto& c : n->components_) {
            timers_.CancelOwner(c.get());
            c->MarkDestroyed();
        }
        timers_.CancelOwner(n);
        n->MarkDestroyed();
    }
}

void Scene::Destroy(Node* node) {
    if (node == nullptr || node->scene_ != this || !node->Alive() || node->destroying_) return;
    std::vector<Behaviour*> dying;
    std::vector<Node*> nodes;
    DestroyTree(node, dying, nodes);
    // Only the top of the subtree is unlinked, so the surviving parent no longer lists it while
    // links inside the subtree stay usable during OnDestroy.
    if (node->parent_ != nullptr) {
        auto& siblings = node->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        node->parent_ = nullptr;
    }
    Finish(dying, nodes);
}

void Scene::Destroy(Component* component) {
    if (component == nullptr || !component->Alive() || component->node_ == nullptr ||
        component->node_->scene_ != this)
        return;
    if (auto* b = dynamic_cast<Behaviour*>(component))
        Guarded(b, "OnDestroy", [&] { b->OnDestroy(); });
    timers_.CancelOwner(component);
    // The node keeps the dead component in its list until CollectGarbage.
    component->MarkDestroyed();
}

void Scene::DestroyAll() {
    tearingDown_ = true;
    // OnDestroy may create objects; keep going until nothing is left, within reason.
    for (int round = 0; round < 8; ++round) {
        // A copy, because OnDestroy may add to nodes_. A root destroyed by an earlier callback is
        // still in memory, and Destroy skips it as no longer alive.
        std::vector<Node*> roots = RootNodes();
        if (roots.empty()) break;
        for (Node* root : roots) Destroy(root);
    }
    timers_.Clear();
    CollectGarbage();
    tearingDown_ = false;
}

std::vector<Node*> Scene::RootNodes() const {
    std::vector<Node*> roots;
    for (const auto& n : nodes_)
        if (n->Alive() && n->parent_ == nullptr) roots.push_back(n.get());
    return roots;
}

Node* Scene::FindNode(std::string_view name) const {
    // Two passes let a root win over a child of the same name even when the child was created
    // first.
    for (const auto& n : nodes_)
        if (n->Alive() && n->parent_ == nullptr && n->name == name) return n.get();
    for (const auto& n : nodes_)
        if (n->Alive() && n->name == name) return n.get();
    return nullptr;
}

std::size_t Scene::NodeCount() const {
    return static_cast<std::size_t>(
        std::count_if(nodes_.begin(), nodes_.end(), [](const auto& n) { return n->Alive(); }));
}

void Scene::SetPhysics(std::unique_ptr<PhysicsHook> physics) {
    physics_ = std::move(physics);
}

template <typename Fn>
void Scene::ForEachRunning(Fn&& fn) {
    // Behaviours added during the pass wait for their Start.
    const std::size_t count = behaviours_.size();
    // Indexed, since a callback may add a behaviour and reallocate the vector. With five at the
    // start, one added by the third is not visited in this pass.
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->Alive() && b->started_ && b->IsActiveAndEnabled()) fn(b);
    }
}

void Scene::RunStarts() {
    // The size is read again each round, so behaviours added by a Start are started in this same
    // pass. Inactive ones are left for a later pass.
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b->Alive() && !b->started_ && b->IsActiveAndEnabled()) {
            // Set before the call, so a Start that throws is not tried again and the behaviour
            // still gets its updates.
            b->started_ = true;
            Guarded(b, "Start", [&] { b->Start(); });
        }
    }
}

void Scene::RunFixedUpdate() {
    ForEachRunning([](Behaviour* b) { Guarded(b, "FixedUpdate", [&] { b->FixedUpdate(); }); });
    if (physics_) {
        try {
            physics_->Step(time_->fixedDeltaTime);
        } catch (const std::exception& e) {
            log::Error("physics step failed: ", e.what());
        }
    }
}

void Scene::RunUpdate() {
    ForEachRunning([](Behaviour* b) { Guarded(b, "Update", [&] { b->Update(); }); });
}

void Scene::RunTimers() {
    // Timers compare against absolute scene time, not the frame's delta.
    timers_.Run(time_->time);
}

void Scene::RunLateUpdate() {
    ForEachRunning([](Behaviour* b) { Guarded(b, "LateUpdate", [&] { b->LateUpdate(); }); });
}

void Scene::CollectGarbage() {
    // Must come first: the test reads each behaviour through a raw pointer, which would dangle
    // once the components below are freed.
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(),
                                     [](Behaviour* b) { return !b->Alive(); }),
                      behaviours_.end());
    for (const auto& n : nodes_) {
        // A dead node takes its components with it when nodes_ is pruned.
        if (!n->Alive()) continue;
        auto& cs = n->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return !c->Alive(); }),
                 cs.end());
    }
    nodes_.erase(
        std::remove_if(nodes_.begin(), nodes_.end(), [](const auto& n) { return !n->Alive(); }),
        nodes_.end());
}

}  // namespace apo::engine
