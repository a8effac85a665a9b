#pragma once
// A flight part: its definition, mass, orientation, joints and modules, and where it sits on its
// vessel's body. Positions are metres in the body's frame; masses tonnes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parts/build_bridge.h"
#include "parts/component.h"
#include "parts/kept_records.h"
#include "parts/module.h"
#include "platform/physics/collider.h"

namespace apo::physics {
class Body;
class Fixture;
}  // namespace apo::physics

namespace apo::parts {

class PartTemplate;
class ResourceModule;
class Vessel;

struct Vec3f {
    float x = 0;
    float y = 0;
    float z = 0;
};

class Part : public Component {
  public:
    struct Joint;

    struct Save {
        std::string partName;
        Orientation orientation;
        std::vector<Module::Save> moduleSaves;

        Save() = default;
        Save(Part& part, const Orientation& orientation, const std::vector<Part*>& parts);
        json::Json ToJson() const;
        static Save FromJson(const json::Json& j);
    };

    // One collision shape of the part in its unoriented frame. A shape with a break velocity is
    // a child shape that breaks the part at that impact speed; the others are the part's own.
    struct Collider {
        physics::Collider shape;
        std::optional<float> breakVelocity;
    };

    // What a fixture on the vessel body is: the part and which of its shapes.
    struct ColliderTag {
        Part* part = nullptr;
        std::optional<float> breakVelocity;
    };

    Vessel* vessel = nullptr;
    int connectionCheckId = 0;
    const PartData* partData = nullptr;
    const PartTemplate* partTemplate = nullptr;
    float mass = 0;
    Vec3f centerOfMass;
    Vec2 centerOfDrag;
    Orientation orientation;
    std::vector<std::shared_ptr<Joint>> joints;
    std::vector<std::unique_ptr<Module>> modules;
    bool useEvent = false;
    std::vector<std::function<void()>> onPartUsed;

    // Placement on the vessel body; the body's origin is the vessel's root part unless
    // re-centred.
    Vec2 localPosition;
    // Where the part is while it belongs to no vessel (between regroups, before launch).
    Vec2 looseWorldPosition;
    float looseWorldRotationDeg = 0;
    // False once destroyed or taken out of the scene.
    bool active = true;
    std::vector<Collider> colliders;
    // Saved records this build could not rebuild, carried with the part and written back with it:
    // kept parts joined to it, and the leading module saves its modules did not take.
    std::vector<KeptLink> keptLinks;
    std::vector<Module::Save> keptModuleSaves;

    Part();
    ~Part() override;

    std::string_view ClassName() const override { return "Part"; }
    std::vector<std::string_view> FloatMethodNames() const override { return {"SetMass"}; }
    FloatCallback FloatMethod(std::string_view name) override;

    const std::string& Name() const;

    virtual void UsePart();
    void SetMass(float newMass);
    // The part's first module of type T, or none.
    template <typename T>
    T* GetModule() const {
        for (const auto& m : modules)
            if (auto* typed = dynamic_cast<T*>(m.get())) return typed;
        return nullptr;
    }
    ResourceModule* GetResourceModule() const;
    static int GetPartListIndex(const Part* part, const std::vector<Part*>& parts);

    // World position of the part's origin from the body's centre of mass and rotation.
    Vec2 GetPartPosition(const physics::Body& body) const;
    static Vec2 GetPartPosition(Vec2 worldCenterOfMass, Vec2 localCenterOfMass, float rotationDeg,
                                Vec2 partLocalPosition);
    // Centre of mass in the body frame.
    Vec2 LocalCenterOfMass() const;
    // World placement of the part's origin; its rotation includes the orientation's turn.
    Vec2 WorldPosition() const;
    float WorldRotationDeg() const;

    void DestroyPart(bool createExplosion, bool disablePartToPartDamage);
    // Removes the joint from both parts and regroups the first part's vessel.
    static void DestroyJoint(const std::shared_ptr<Joint>& joint, bool disablePartToPartDamage);

    // Called once when the part object starts: binds shared values and starts the modules.
    void Start();
    bool Started() const { return started_; }

    // Fixtures on the vessel body; kept when the body and the position have not changed.
    void AttachColliders(physics::Body& body);
    void DetachColliders();
    physics::Body* FixtureBody() const { return fixtureBody_; }
    // Rotational inertia about the part's own centre of mass (t·m²), its mass spread evenly
    // over its collision shapes; 0 for a part without shapes.
    float OwnInertia() const;

    // Tag kind of part fixtures in the physics world.
    static constexpr std::uint32_t kColliderKind = 0x50415254;

  private:
    std::vector<physics::Fixture*> fixtures_;
    std::vector<std::unique_ptr<ColliderTag>> tags_;
    physics::Body* fixtureBody_ = nullptr;
    Vec2 fixturesAt_;
    // Of the attached shapes, in the part's position on the body: area, centroid and second
    // moment about that centroid.
    float shapeArea_ = 0;
    Vec2 shapeCentroid_;
    float shapeSecondMoment_ = 0;
    bool started_ = false;
};

}  // namespace apo::parts
