/*
 * Keeps one part's shapes, joints and modules in step with the body of its vessel. AttachColliders
 * places the oriented shapes on the body and caches their area moments, which OwnInertia later
 * combines with the mass, so it must run before inertia is asked for. World placement comes from
 * the body while the part has a vessel with one, and from the stored loose values otherwise.
 * Destroying a part or a joint edits the joint lists at both ends and leaves splitting the craft
 * to the fleet or the parts manager. Save and FromJson carry the part's name, orientation and
 * module records.
 */
#include "parts/part.h"

#include <algorithm>
#include <cmath>

#include "parts/fleet.h"
#include "parts/joint.h"
#include "parts/module_registry.h"
#include "parts/part_template.h"
#include "parts/resource_module.h"
#include "parts/values_module.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

physics::Collider Oriented(const physics::Collider& c, const Orientation& o, Vec2 offset) {
    physics::Collider out = c;
    auto place = [&](Vec2 v) { return Apply(o, v) + offset; };
    out.center = place(c.center);
    for (Vec2& p : out.points) p = place(p);
    // Only a single mirror changes the sign of the angle. With x and y both -1 the product is
    // positive: that is a half turn, and a box looks the same after it.
    if (c.shape == physics::Collider::Shape::Box) {
        // A box is symmetric: a mirror negates its own turn, the orientation adds its own.
        const float mirrored = (o.x * o.y < 0) ? -c.angleDeg : c.angleDeg;
        // A box at 30 degrees with x = -1, y = 1 and z = 90 ends at -30 + 90 = 60 degrees.
        out.angleDeg = mirrored + float(o.z);
    }
    if (c.shape == physics::Collider::Shape::EdgeChain && o.x * o.y < 0)
        std::reverse(out.points.begin(), out.points.end());  // keep the solid side facing out
    return out;
}

}  // namespace

Part::Part() = default;

// Detaching calls into the body, so the body must still exist here unless the colliders were
// detached earlier.
Part::~Part() {
    DetachColliders();
}

// An unknown name gives an empty callback. The one for SetMass captures this part, so it must not
// be called after the part is gone.
FloatCallback Part::FloatMethod(std::string_view name) {
    if (name == "SetMass") return [this](float m) { SetMass(m); };
    return {};
}

const std::string& Part::Name() const {
    // The return type is a reference, so a part without a definition needs an empty string that
    // outlives the call.
    static const std::string none;
    return partData ? partData->name : none;
}

void Part::UsePart() {
    if (useEvent)
        for (std::size_t i = 0; i < onPartUsed.size(); ++i) onPartUsed[i]();
    for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->OnPartUsed();
}

void Part::SetMass(float newMass) {
    mass = newMass;
}

ResourceModule* Part::GetResourceModule() const {
    return GetModule<ResourceModule>();
}

int Part::GetPartListIndex(const Part* part, const std::vector<Part*>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] == part) return int(i);
    return -1;
}

Vec2 Part::GetPartPosition(Vec2 worldCenterOfMass, Vec2 localCenterOfMass, float rotationDeg,
                           Vec2 partLocalPosition) {
    // With the world centre at (10, 5), the local centre at (0, 1), the part at (0, 3) and a turn
    // of 180 degrees, the offset (0, 2) becomes (0, -2) and the result is (10, 3).
    return worldCenterOfMass + engine::Rotate(partLocalPosition - localCenterOfMass, rotationDeg);
}

Vec2 Part::GetPartPosition(const physics::Body& body) const {
    return GetPartPosition(body.WorldCenter(), body.LocalCenter(), body.AngleDeg(), localPosition);
}

Vec2 Part::LocalCenterOfMass() const {
    return localPosition + Apply(orientation, {centerOfMass.x, centerOfMass.y});
}

Vec2 Part::WorldPosition() const {
    if (vessel && vessel->Body()) return vessel->Body()->LocalToWorld(localPosition);
    return looseWorldPosition;
}

float Part::WorldRotationDeg() const {
    if (vessel && vessel->Body()) return vessel->Body()->AngleDeg() + float(orientation.z);
    return looseWorldRotationDeg;
}

void Part::DestroyPart(bool createExplosion, bool disablePartToPartDamage) {
    if (vessel && vessel->fleet) {
        vessel->fleet->DestroyParts({this}, createExplosion, disablePartToPartDamage);
        return;
    }
    // A part on no vessel only loses its joints.
    while (!joints.empty()) {
        // A copy of the pointer keeps the joint alive while both lists drop it. This part must be
        // one of the joint's ends, because the loop ends only when its own list is empty.
        auto joint = joints.front();
        auto drop = [&](Part* p) {
            if (!p) return;
            auto& list = p->joints;
            list.erase(std::remove(list.begin(), list.end(), joint), list.end());
        };
        drop(joint->fromPart);
        drop(joint->toPart);
    }
    active = false;
    DetachColliders();
}

void Part::DestroyJoint(const std::shared_ptr<Joint>& joint, bool disablePartToPartDamage) {
    if (!joint) return;
    const std::shared_ptr<Joint> keep = joint;  // the lists below may hold the last references
    for (Part* p : {keep->fromPart, keep->toPart}) {
        if (!p) continue;
        auto& list = p->joints;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    }
    // Both lists must have lost the joint by now: the regrouping walks along them and would
    // otherwise still cross the broken connection.
    if (keep->fromPart && keep->fromPart->vessel)
        keep->fromPart->vessel->partsManager.UpdatePartsGruping(disablePartToPartDamage,
                                                                keep->fromPart->vessel);
}

void Part::Start() {
    if (started_) return;
    // Set before any module runs, so a nested call to Start returns at once.
    started_ = true;
    // Every values module is bound before the first module starts, whatever their order in the
    // list.
    for (const auto& m : modules)
        if (auto* values = dynamic_cast<ValuesModule*>(m.get())) values->BindSubscribers();
    for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->Start();
}

void Part::AttachColliders(physics::Body& body) {
    // Orientation and the collider list are not compared. After changing either, call
    // DetachColliders first, or the old fixtures stay.
    if (fixtureBody_ == &body && fixturesAt_ == localPosition) return;
    DetachColliders();
    fixtureBody_ = &body;
    fixturesAt_ = localPosition;
    for (const Collider& c : colliders) {
        // Each tag has its own heap allocation because the fixture keeps its raw address, which
        // must not move when tags_ grows.
        auto tag = std::make_unique<ColliderTag>();
        tag->part = this;
        tag->breakVelocity = c.breakVelocity;
        physics::Collider shape = Oriented(c.shape, orientation, localPosition);
        shape.userData = tag.get();
        shape.userKind = kColliderKind;
        // When the body returns no fixture, the tag is freed at the end of the pass and both lists
        // stay the same length.
        if (physics::Fixture* f = body.AddCollider(shape)) {
            fixtures_.push_back(f);
            tags_.push_back(std::move(tag));
        }
    }
    double area = 0, mx = 0, my = 0, second = 0;
    for (const physics::Fixture* f : fixtures_) {
        const auto m = f->ComputeAreaMoments();
        area += m.area;
        mx += double(m.area) * m.centroid.x;
        my += double(m.area) * m.centroid.y;
        second += m.secondMoment;
    }
    shapeArea_ = float(area);
    // Without area there is no centroid to divide out, so the part's position stands in;
    // OwnInertia then returns 0 anyway.
    shapeCentroid_ = area > 0 ? Vec2{float(mx / area), float(my / area)} : localPosition;
    // Moves the second moment from the body's origin to the centroid. An area of 2, a centroid at
    // (3, 0) and a sum of 20 leave 20 - 2 * 9 = 2. Rounding could push a tiny result below zero,
    // hence the clamp.
    shapeSecondMoment_ =
        float(std::max(0.0, second - area * (double(shapeCentroid_.x) * shapeCentroid_.x +
                                             double(shapeCentroid_.y) * shapeCentroid_.y)));
}

float Part::OwnInertia() const {
    // Written as negated comparisons so that NaN also gives 0.
    if (!(shapeArea_ > 0) || !(mass > 0)) return 0;
    const Vec2 d = shapeCentroid_ - LocalCenterOfMass();
    // Second moment per area, plus the squared distance between shape centroid and centre of mass.
    // A mass of 2, a moment of 6, an area of 3 and a distance of 1 give 2 * (2 + 1) = 6.
    return mass * (shapeSecondMoment_ / shapeArea_ + d.SqrLength());
}

void Part::DetachColliders() {
    // Fixtures leave the body before the tags are freed, since they point at them.
    if (fixtureBody_)
        for (physics::Fixture* f : fixtures_) fixtureBody_->RemoveCollider(f);
    fixtures_.clear();
    tags_.clear();
    fixtureBody_ = nullptr;
    shapeArea_ = 0;
    shapeSecondMoment_ = 0;
}

// Kept module saves come first and the live modules follow in order. A placeholder holding a saved
// record writes that record back unchanged instead of its own variables.
Part::Save::Save(Part& part, const Orientation& o, const std::vector<Part*>&)
    : partName(part.Name()), orientation(o), moduleSaves(part.keptModuleSaves) {
    for (const auto& m : part.modules) {
        const auto* placeholder = dynamic_cast<const PlaceholderModule*>(m.get());
        if (placeholder && placeholder->keptSave)
            moduleSaves.push_back(*placeholder->keptSave);
        else
            moduleSaves.emplace_back(std::string(m->ClassName()), m->GetSaveVariables());
    }
}

json::Json Part::Save::ToJson() const {
    json::Json j = json::Json::object();
    j["partName"] = partName;
    j["orientation"] = {{"x", orientation.x}, {"y", orientation.y}, {"z", orientation.z}};
    j["moduleSaves"] = json::Json::array();
    for (const auto& m : moduleSaves) j["moduleSaves"].push_back(m.ToJson());
    return j;
}

Part::Save Part::Save::FromJson(const json::Json& j) {
    Save s;
    s.partName = json::GetString(j, "partName", "");
    if (j.is_object()) {
        if (auto it = j.find("orientation"); it != j.end()) {
            // A missing key means no mirror and no turn.
            s.orientation.x = json::GetInt(*it, "x", 1);
            s.orientation.y = json::GetInt(*it, "y", 1);
            s.orientation.z = json::GetInt(*it, "z", 0);
        }
        if (auto it = j.find("moduleSaves"); it != j.end() && it->is_array())
            for (const auto& m : *it) s.moduleSaves.push_back(Module::Save::FromJson(m));
    }
    return s;
}

}  // namespace apo::parts
