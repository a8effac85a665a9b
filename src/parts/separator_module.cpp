/*
 * Splits a vessel at a separator and pushes the pieces apart. The template lists actions, which
 * OnPartUsed runs once in order: cutting the joints on one surface, applying a force, replacing
 * the part by two halves, or calling a method of another module on the part. Cutting or replacing
 * can divide the vessel, so bodies are looked up after the joints have changed and not before.
 * SideSeparator ends by destroying the part, so nothing may use the part's state after it.
 */
#include "parts/separator_module.h"

#include <cmath>

#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/flight_util.h"
#include "parts/joint.h"
#include "parts/part.h"
#include "parts/part_database.h"
#include "parts/template_reader.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

// A joint numbers its surface separately for each end, so the answer depends on which end p is.
int SideOf(const Part::Joint& j, const Part* p) {
    return j.fromPart == p ? j.fromSurfaceIndex : j.toSurfaceIndex;
}

// Side-mounted boosters let go while they still burn outrun the core along its flank, and the
// half separator they carry puts their centre of mass a little off their thrust line, so their
// noses swing in. The halves' push over one step is far too short to clear that; the spring in
// the joint gives the two sides at least this parting speed (m/s) across the joint line.
constexpr float kSideParting = 1.5f;

// Equal and opposite impulses at the joint point (momentum and angular momentum kept) so that
// b moves away from a along `away` at no less than `speed`. Pushed at the joint, a booster's
// nose also turns out, away from the core.
void PartAtLeast(physics::Body& a, physics::Body& b, Vec2 away, Vec2 point, float speed) {
    const float length = away.Length();
    // Two parts still on the same body cannot be driven apart, and a zero or NaN direction gives
    // nothing to push along.
    if (!(length > 0) || &a == &b) return;
    const Vec2 n = away * (1.0f / length);
    const Vec2 rel = b.LinearVelocity() - a.LinearVelocity();
    const float parting = rel.x * n.x + rel.y * n.y;
    // Sides that already part fast enough are left alone, so this only ever adds speed.
    if (!(parting < speed)) return;
    const float ma = a.Mass(), mb = b.Mass();
    if (!(ma > 0) || !(mb > 0)) return;
    // The missing speed times the reduced mass. With masses 3 and 1, a wanted 1.5 and a present
    // 0.5, the impulse is 0.75: the heavy side loses 0.25, the light one gains 0.75, and the gap
    // grows by exactly 1.
    const float impulse = (speed - parting) * ma * mb / (ma + mb);
    constexpr float kDegPerRad = 57.29578f;
    const auto push = [&](physics::Body& body, float j, float m) {
        const Vec2 r = point - body.WorldCenter();
        body.SetLinearVelocity(body.LinearVelocity() + n * (j / m));
        const float inertia = body.Inertia();
        // The arm crossed with the impulse, over the inertia, is the change of spin in radians per
        // second, converted to degrees for the body. Without inertia the spin is left as it is,
        // which avoids a division by zero.
        if (inertia > 0)
            body.SetAngularVelocityDeg(body.AngularVelocityDeg() +
                                       (r.x * n.y - r.y * n.x) * j / inertia * kDegPerRad);
    };
    push(a, -impulse, ma);
    push(b, impulse, mb);
}

}  // namespace

std::vector<std::string> SeparatorModule::DescriptionVariables() const {
    if (!showParametersDescription) return {};
    return {TextsOf(part).Format("part.separationForce",
                                 {DescriptionNumber(separationForce.Length())})};
}

bool SeparatorModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                   std::string& error) {
    if (auto it = record.find("separationForce"); it != record.end()) {
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
            error = "separationForce must be [x, y]";
            return false;
        }
        separationForce = {(*it)[0].get<float>(), (*it)[1].get<float>()};
        if (!physics::IsFinite(separationForce)) {
            error = "separationForce must be finite";
            return false;
        }
    }
    leftHalfTemplate = json::GetString(record, "leftHalfTemplate", "");
    rightHalfTemplate = json::GetString(record, "rightHalfTemplate", "");
    showParametersDescription = json::GetBool(record, "showParametersDescription", true);
    separated.boolValue = json::GetBool(record, "separated", false);
    if (auto it = record.find("onSeparate"); it != record.end()) {
        if (!it->is_array()) {
            error = "onSeparate must be a list of calls";
            return false;
        }
        for (const auto& call : *it) {
            Action action;
            // An action that names no component is meant for this separator itself.
            action.component = call.is_object() && call.contains("component")
                                   ? reader.ComponentAt(call["component"])
                                   : this;
            action.method = json::GetString(call, "method", "");
            action.argument = json::GetFloat(call, "argument", 0);
            if (!action.component) {
                error = "onSeparate names a component that is not on this part";
                return false;
            }
            // These three are run by name in OnPartUsed and are not float methods, so they are
            // accepted here. Other names must be known to the component, which makes a misspelt
            // method fail at load and not in flight.
            const bool own = dynamic_cast<SeparatorModule*>(action.component) &&
                             (action.method == "SeparateSurface" || action.method == "ApplyForce" ||
                              action.method == "SideSeparator");
            if (!own && !action.component->FloatMethod(action.method)) {
                error = "onSeparate: '" + action.method + "' is not a method of its component";
                return false;
            }
            onSeparate.push_back(std::move(action));
        }
    }
    return true;
}

void SeparatorModule::OnPartUsed() {
    // A separator works once. The flag is also read from the template, so a part can start out
    // already separated.
    if (separated.boolValue) return;
    if (TimeWarping(part)) {
        ShowMessage(part, TextsOf(part).Get("part.warp"));
        return;
    }
    // Set before the actions run, so a use that comes back here during them does nothing. It is
    // set after the warp check, so a refused tap can be repeated later.
    separated.boolValue = true;
    // An action may destroy this part (side separator): copy what is needed first.
    const std::vector<Action> actions = onSeparate;
    for (const Action& a : actions) {
        // Checked before every action because an earlier one may have taken the part out of play.
        if (!part || !part->active) break;
        if (auto* sep = dynamic_cast<SeparatorModule*>(a.component)) {
            if (a.method == "SeparateSurface") {
                sep->SeparateSurface(int(std::lround(a.argument)));
                continue;
            }
            if (a.method == "ApplyForce") {
                sep->ApplyForce();
                continue;
            }
            if (a.method == "SideSeparator") {
                sep->SideSeparator();
                // SideSeparator has destroyed this module's own part, so the loop must not go
                // round again and read it.
                if (sep == this) return;
                continue;
            }
        }
        if (FloatCallback f = a.component->FloatMethod(a.method)) f(a.argument);
    }
}

Vec2 SeparatorModule::WorldForce() const {
    if (!part) return {};
    // Flips come before the rotation, as the force is given in the unflipped part frame: (2, 0) on
    // a mirrored part with orientation.x of -1 becomes (-2, 0), and is then turned into the world.
    const Vec2 f{separationForce.x * float(part->orientation.x),
                 separationForce.y * float(part->orientation.y)};
    return engine::Rotate(f, part->WorldRotationDeg());
}

void SeparatorModule::SeparateSurface(int surfaceId) {
    if (!part) return;
    struct Cut {
        Part* other;
        float covered;
    };
    // All joints are cut first and the forces come afterwards, so each neighbour is pushed through
    // the body it belongs to once the vessel has split.
    std::vector<Cut> cuts;
    float total = 0;
    // A copy, because destroying joints changes the part's own list during the loop; it also keeps
    // the joints alive until the end.
    const auto joints = part->joints;
    for (const auto& j : joints) {
        if (SideOf(*j, part) != surfaceId) continue;
        cuts.push_back({j->Other(part), j->coveredAmount});
        total += j->coveredAmount;
        Part::DestroyJoint(j, true);
    }
    if (cuts.empty()) return;
    const Vec2 f = WorldForce();
    // Fetched after the cuts, since this part may have ended up on a different vessel.
    physics::Body* own = part->vessel ? part->vessel->Body() : nullptr;
    const Vec2 point =
        own ? own->LocalToWorld(part->LocalCenterOfMass()) : part->looseWorldPosition;
    for (const Cut& c : cuts) {
        // Each neighbour gets force in proportion to its contact: covered amounts of 1 and 3
        // receive a quarter and three quarters. If nothing is covered the share is 0/0, and the
        // finite check below skips the push.
        const float w = c.covered / total;
        if (!c.other || !c.other->vessel || !c.other->vessel->Body() || !std::isfinite(w)) continue;
        c.other->vessel->Body()->ApplyForce(f * w, point);
    }
    // The opposite of the whole force, at the same point. A neighbour still held to this vessel by
    // another path is on the same body, so its share cancels out.
    if (own) own->ApplyForce(-f, point);
}

void SeparatorModule::ApplyForce() {
    if (!part || !part->vessel || !part->vessel->Body()) return;
    physics::Body* body = part->vessel->Body();
    // A one-sided push on the part's own vessel, with no counterforce on anything else.
    body->ApplyForce(WorldForce(), body->LocalToWorld(part->LocalCenterOfMass()));
}

// Hands every joint on surface s of part over to surface t of target. The joint object is changed
// in place, so the neighbour at its other end, which shares it, sees the new part without its own
// list being touched.
void SeparatorModule::TransferJoints(Part* part, int s, Part* target, int t) {
    if (!part || !target) return;
    for (std::size_t i = 0; i < part->joints.size();) {
        std::shared_ptr<Part::Joint> j = part->joints[i];
        if (SideOf(*j, part) != s) {
            ++i;
            continue;
        }
        if (j->fromPart == part) {
            j->fromPart = target;
            j->fromSurfaceIndex = t;
        } else {
            j->toPart = target;
            j->toSurfaceIndex = t;
        }
        target->joints.push_back(j);
        // Erasing moves the next joint into this slot, so the index is not raised.
        part->joints.erase(part->joints.begin() + std::ptrdiff_t(i));
    }
}

void SeparatorModule::SideSeparator() {
    Vessel* vessel = part ? part->vessel : nullptr;
    const PartDatabase* database = vessel && vessel->fleet ? vessel->fleet->database : nullptr;
    if (!vessel || !vessel->fleet || !database) {
        log::Warning("side separator without a vessel or part database");
        return;
    }
    const PartData* leftData = database->GetPartByName(leftHalfTemplate);
    const PartData* rightData = database->GetPartByName(rightHalfTemplate);
    Part* halves[2] = {nullptr, nullptr};
    const PartData* data[2] = {leftData, rightData};
    // The index is both the half and the separator surface it takes over: the left half gets
    // surface 0 and the right half surface 1. A half whose template is not found is skipped, and
    // its joints stay on the old part.
    for (int i = 0; i < 2; ++i) {
        if (!data[i]) continue;
        halves[i] = CreateRocket::CreatePart(*data[i], part->orientation, *vessel->fleet, *database,
                                             part->WorldPosition());
        if (!halves[i]) continue;
        halves[i]->looseWorldRotationDeg = part->WorldRotationDeg();
        // What was attached to the old part's surface i now hangs on surface 0 of the half.
        TransferJoints(part, i, halves[i], 0);
        halves[i]->vessel = vessel;
        halves[i]->localPosition = part->localPosition;
        vessel->partsManager.parts.push_back(halves[i]);
    }
    // Regrouping needs the joints moved and both halves listed on the vessel. The old part no
    // longer links the two sides by then, so they can come out as separate vessels.
    vessel->partsManager.UpdatePartsGruping(true, vessel);
    for (Part* h : halves)
        if (h) {
            // Started and used only after regrouping, so the halves act on the vessels they ended
            // up in. Using them can change things again, which is why the vessels and bodies are
            // checked afresh below.
            h->Start();
            h->UsePart();
        }
    // The right half goes with what was on the separator's outer side (surface 1).
    if (halves[0] && halves[1] && halves[0]->vessel && halves[1]->vessel &&
        halves[0]->vessel != halves[1]->vessel && halves[0]->vessel->Body() &&
        halves[1]->vessel->Body()) {
        // The part's own x direction in the world, flipped when the part is mirrored, so it points
        // from the left half to the right one.
        const Vec2 outwards =
            engine::Rotate(Vec2{float(part->orientation.x), 0}, part->WorldRotationDeg());
        physics::Body& inner = *halves[0]->vessel->Body();
        physics::Body& outer = *halves[1]->vessel->Body();
        // The joint line between the halves.
        const Vec2 joint = (inner.LocalToWorld(halves[0]->LocalCenterOfMass()) +
                            outer.LocalToWorld(halves[1]->LocalCenterOfMass())) *
                           0.5f;
        PartAtLeast(inner, outer, outwards, joint, kSideParting);
    }
    // Comes last because the steps above still read the old part's orientation, position and
    // rotation.
    part->DestroyPart(false, true);
}

}  // namespace apo::parts
