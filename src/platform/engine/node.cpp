/*
 * Links nodes into a parent tree and converts between local and world transforms. World values are
 * not cached: they are worked out by walking parent_ up to the root, so an edit to a local field
 * shows at once and deep trees cost more. The world setters undo the matching getters through the
 * parent. parent_ and the parent's children_ describe the same link and must change together.
 * Attach takes ownership of a component and enters behaviours into the scene's passes.
 */
#include "platform/engine/node.h"

#include <algorithm>

#include "platform/engine/scene.h"
#include "platform/log/log.h"

namespace apo::engine {

Node::Node(Scene* scene, std::string nodeName) : name(std::move(nodeName)), scene_(scene) {}

Node::~Node() = default;

Scene* Component::GetScene() const {
    return node_ ? node_->GetScene() : nullptr;
}

bool Node::SetParent(Node* parent, bool keepWorld) {
    if (parent == parent_) return true;
    // Starts at the new parent itself, so parenting a node to itself is refused too. Without this
    // check the upward walks over parent_ would never end.
    for (Node* p = parent; p != nullptr; p = p->parent_) {
        if (p == this) {
            log::Warning("node '", name, "' cannot become a child of its own descendant '",
                         parent->name, "'");
            return false;
        }
    }
    if (parent != nullptr && (parent->scene_ != scene_ || !parent->Alive())) {
        log::Warning("node '", name,
                     "' cannot be parented to a node of another scene or a "
                     "destroyed node");
        return false;
    }
    // Read before the links change, since both values depend on the old ancestors.
    const Vec3 worldPos = WorldPosition();
    const float worldRot = WorldRotation();
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    // The node becomes the last sibling, whatever its index was under the old parent.
    if (parent_ != nullptr) parent_->children_.push_back(this);
    if (keepWorld) {
        SetWorldPosition(worldPos);
        SetWorldRotation(worldRot);
    }
    return true;
}

int Node::SiblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Node::SetSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the node is taken out: of three siblings two remain, so index 9 becomes 2 and
    // puts the node last.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty() && at != nullptr) {
        // Each round consumes one path part. The first live match is followed without
        // backtracking, so with two children "a" only the first is searched for "a/b". An empty
        // path ends with at still on this node and gives nullptr.
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* found = nullptr;
        for (const Node* child : at->children_)
            if (child->Alive() && child->name == part) {
                found = child;
                break;
            }
        at = found;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Node*>(at);
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (!n->activeSelf_ || !n->Alive()) return false;
    return true;
}

Affine2 Node::WorldMatrix() const {
    // Each ancestor is multiplied on the left, so a point passes through this node's transform
    // first and the root's last.
    Affine2 m = Affine2::FromTRS(localPosition.XY(), localRotation, localScale);
    for (const Node* p = parent_; p != nullptr; p = p->parent_)
        m = Affine2::FromTRS(p->localPosition.XY(), p->localRotation, p->localScale) * m;
    return m;
}

Vec3 Node::WorldPosition() const {
    float z = localPosition.z;
    for (const Node* p = parent_; p != nullptr; p = p->parent_) z += p->localPosition.z;
    const Affine2 m = WorldMatrix();
    return {m.tx, m.ty, z};
}

namespace {
// +1, or -1 when an odd number of mirrored (one negative scale) nodes lie above: they turn their
// children the other way.
float MirrorSign(const Node* from) {
    float sign = 1;
    for (const Node* p = from; p != nullptr; p = p->Parent())
        if ((p->localScale.x < 0) != (p->localScale.y < 0)) sign = -sign;
    return sign;
}
}  // namespace

float Node::WorldRotation() const {
    if (parent_ == nullptr) return localRotation;
    // With a parent at 30 degrees and scale (-1, 1), a local 10 gives 30 - 10 = 20.
    return parent_->WorldRotation() + MirrorSign(parent_) * localRotation;
}

Vec2 Node::WorldScale() const {
    const Affine2 m = WorldMatrix();
    // The determinant carries the mirroring, so sx is never negative and the sign ends up in sy:
    // an unrotated root with scale (-2, 3) gives det -6, sx 2 and sy -3.
    const float det = m.a * m.d - m.b * m.c;
    const float sx = std::sqrt(m.a * m.a + m.b * m.b);
    const float sy = sx > 0 ? det / sx : std::sqrt(m.c * m.c + m.d * m.d);
    return {sx, sy};
}

void Node::SetWorldPosition(Vec3 position) {
    if (parent_ == nullptr) {
        localPosition = position;
        return;
    }
    // If an ancestor has zero scale the inverse is the zero map, and local x and y become 0.
    const Affine2 inv = parent_->WorldMatrix().Inverse();
    const Vec2 local = inv.Apply(position.XY());
    localPosition = {local.x, local.y, position.z - parent_->WorldPosition().z};
}

void Node::SetWorldRotation(float rotationDeg) {
    // The sign is its own inverse: for a world 20 under a mirrored parent at 30, -1 * (20 - 30)
    // gives back the local 10.
    localRotation = parent_ == nullptr
                        ? rotationDeg
                        : MirrorSign(parent_) * (rotationDeg - parent_->WorldRotation());
}

Vec3 Node::TransformPoint(Vec3 local) const {
    const Vec2 p = WorldMatrix().Apply(local.XY());
    return {p.x, p.y, WorldPosition().z + local.z};
}

Vec3 Node::InverseTransformPoint(Vec3 world) const {
    const Vec2 p = WorldMatrix().Inverse().Apply(world.XY());
    return {p.x, p.y, world.z - WorldPosition().z};
}

Vec2 Node::TransformDirection(Vec2 local) const {
    return Rotate(local, WorldRotation());
}

Vec2 Node::InverseTransformDirection(Vec2 world) const {
    return Rotate(world, -WorldRotation());
}

std::vector<Component*> Node::Components() const {
    std::vector<Component*> list;
    for (const auto& c : components_)
        if (c->Alive()) list.push_back(c.get());
    return list;
}

void Node::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The node link and the registration come before Awake, so Awake can already reach its node
    // and scene. Start follows in a later RunStarts.
    c->node_ = this;
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (scene_ != nullptr) scene_->Register(b);
        b->Awake();
    }
}

}  // namespace apo::engine
