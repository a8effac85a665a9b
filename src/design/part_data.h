#pragma once
// One kind of part as the catalogue defines it: where it sits on the grid (areas), where it
// attaches (surfaces), which sub-pictures follow attachment, its drag surfaces and snap points,
// and its template: mass, centre of mass, modules, picture and colliders, from which the
// build icon and the flying part are both made. Immutable once loaded.
//
// Units: grid units (one world unit, metres in flight), tonnes, kN, degrees unless a name says
// radians.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design/part_art.h"
#include "platform/engine/vector.h"
#include "platform/json/json.h"
#include "texts/message_table.h"

namespace apo::design {

using engine::Vec2;
using engine::Vec3;

class PartData {
  public:
    struct Area {
        Vec2 size;
        Vec2 start;
        // Counts for touching, bounds and limits, not for overlap between parts.
        bool hitboxOnly = false;
    };

    struct AttachmentSurface {
        Vec2 size;
        Vec2 start;
        bool fuelFlow = false;

        AttachmentSurface() = default;
        AttachmentSurface(Vec2 size_, Vec2 start_) : size(size_), start(start_) {}
        // Length of the axis-aligned segment.
        float surfaceLenght() const;
    };

    struct AttachmentSprite {
        int surfaceId = -1;
        bool showInPick = false;
        bool inverse = false;
        std::vector<int> path;
    };

    struct DragSurface {
        int surfaceId = -1;
        bool point = false;
        float angleDeg = 0;
        float angleRad = 0;
        float size = 0;

        DragSurface() = default;
        DragSurface(int surfaceId_, bool point_, float angleRad_, float size_)
            : surfaceId(surfaceId_), point(point_), angleRad(angleRad_), size(size_) {}
        bool ShowAngleDeg() const { return surfaceId == -1 && !point; }
    };

    struct SnapPoint {
        enum class Type { FuelTank = 0, Separator = 1, Fairing = 2 };
        Type type = Type::FuelTank;
        Vec2 position;
        bool snapX = false;
        bool snapY = false;
    };

    // One module of the template: its class name and its authored record (the whole JSON
    // object, "type" included). The flight parts read the record; the order of a part's
    // modules is part of the game save format and never changes for a released part.
    struct ModuleRecord {
        std::string type;
        json::Json record;
    };

    // A collision shape of the flying part. With breakVelocity > 0 it is a child shape that
    // breaks the part at that impact speed (m/s); 0 marks the part's own shape.
    struct Collider {
        enum class Kind { Box, Polygon, Circle };
        Kind kind = Kind::Box;
        std::vector<Vec2> points;  // Box: 4 corners; Polygon: convex, counter-clockwise
        Vec2 center;               // Circle
        float radius = 0;
        float breakVelocity = 0;
    };

    // The flying part this definition makes, and the source of its build icon.
    struct Template {
        float mass = 0;  // tonnes, as launched (full tanks)
        Vec3 centerOfMass;
        Vec2 centerOfDrag;
        Vec2 scale{1, 1};  // the icon's scale
        std::vector<ModuleRecord> modules;
        ArtNode visual;
        std::vector<Collider> colliders;

        const ModuleRecord* FindModule(std::string_view type) const;
        bool HasModule(std::string_view type) const { return FindModule(type) != nullptr; }
    };

    // The asset name: what build saves store as partName.
    std::string name;
    // One of pod, probe, tank, engine, booster, separator, side-separator, fairing, parachute,
    // docking-port, leg, wheel, rcs, reaction-wheel, battery, generator, nose-cone, structural.
    std::string kind;
    // Pieces such as separator halves that are made in flight and never offered in the picker.
    bool hidden = false;

    std::string displayName;
    std::string description;
    // Empty when the definition has no template (such parts are skipped at launch).
    std::shared_ptr<const Template> partTemplate;
    float breakVelocity = 5;
    std::vector<Area> areas;
    std::vector<AttachmentSurface> attachmentSurfaces;
    std::vector<AttachmentSprite> attachmentSprites;
    float dragMultiplier = 1;
    std::vector<DragSurface> dragSurfaces;
    Vec2 centerOfRotation;
    float depth = 0;
    float pickGridScale = 1;
    bool flip2stickX = false;
    bool simX = false;
    std::vector<SnapPoint> snapPoints;

    // The mass line ("part.mass") and "/", then every module's description lines each
    // followed by "/", then the part's description, all in the table's words. "/" separates
    // lines and "&" stands for a slash (Utility::SplitLines).
    std::string GetDescriptionRaw(
        const texts::MessageTable& table = texts::MessageTable::Default()) const;
    // Rebuilds dragSurfaces: one per attachment surface facing away from the pivot, then the
    // free-standing ones in their old order.
    void TransferSurfaces();
    // Sets angleRad of free-standing drag surfaces from angleDeg.
    void OnValidate();

    // Largest distance of any area corner or surface end from the part's origin, whatever the
    // orientation: parts further apart than their reaches cannot touch. Set by the catalogue
    // loader; computed on the spot while negative.
    float reach = -1;
    float Reach() const;

    // Convenience for the launch checks and the catalogue listing.
    float Mass() const { return partTemplate ? partTemplate->mass : 0; }
};

// The default text of a float: up to 7 significant digits, no exponent for ordinary values.
std::string FloatText(float value);

}  // namespace apo::design
