/*
 * Reads a thruster from its template and, step by step, decides whether it helps the requested
 * turn or push, then applies its force and adds up the fuel. ReadTemplate settles the push
 * direction in the part frame, UseRcs turns it into the world frame and asks TorqueThrust and
 * DirectionThrust, and SetEffect makes the plume follow the answer. UseRcs does not look at the
 * vessel's RCS flag, so its caller has to. That flag is switched by ToggleRCS, which a tap on the
 * part also reaches.
 */
#include "parts/rcs_module.h"

#include <cmath>

#include "parts/fleet.h"
#include "parts/flight_util.h"
#include "parts/move_module.h"
#include "parts/part.h"
#include "parts/resource.h"
#include "parts/template_reader.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "platform/physics/vec2.h"

namespace apo::parts {
namespace {

using engine::kRadToDeg;

// NaN and infinity are refused as well as negatives, so later angle and force sums start from
// finite numbers.
bool FiniteAtLeastZero(float v) {
    return std::isfinite(v) && v >= 0;
}

}  // namespace

std::vector<std::string> RcsModule::DescriptionVariables() const {
    if (!showParametersDescription) return {};
    // Thrust over consumption over 9.8, with 0 shown when nothing is consumed so there is no
    // division by zero. The cast below cuts the fraction off: thrust 1.5 at 0.01 per second gives
    // 15.3 and reads "15".
    const float isp = resourceConsuption > 0 ? thrust / resourceConsuption / 9.8f : 0.0f;
    const texts::MessageTable& t = TextsOf(part);
    return {t.Format("part.rcsThrust", {DescriptionNumber(thrust)}),
            t.Format("part.rcsIsp", {std::to_string(int(isp))})};
}

bool RcsModule::ReadTemplate(const json::Json& record, TemplateReader& reader, std::string& error) {
    torqueAngle = json::GetFloat(record, "torqueAngle", 0);
    directionAngle = json::GetFloat(record, "directionAngle", 0);
    thrust = json::GetFloat(record, "thrust", 0);
    resourceConsuption = json::GetFloat(record, "resourceConsuption", 0);
    showParametersDescription = json::GetBool(record, "showParametersDescription", true);
    if (!FiniteAtLeastZero(torqueAngle) || !FiniteAtLeastZero(directionAngle) ||
        !FiniteAtLeastZero(thrust) || !FiniteAtLeastZero(resourceConsuption)) {
        error =
            "torqueAngle, directionAngle, thrust and resourceConsuption must be numbers of at "
            "least 0";
        return false;
    }
    if (auto it = record.find("thrustNormal"); it != record.end()) {
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
            error = "thrustNormal must be [x, y]";
            return false;
        }
        const Vec2 n{(*it)[0].get<float>(), (*it)[1].get<float>()};
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || n.SqrLength() < 1e-12f) {
            error = "thrustNormal must be a finite direction";
            return false;
        }
        // Stored at unit length because UseRcs multiplies it by thrust; [0, 2] becomes (0, 1). A
        // thrustNode read below replaces this direction.
        thrustNormal = n / n.Length();
    }
    if (auto it = record.find("thrustNode"); it != record.end() && it->is_array()) {
        std::vector<int> path;
        for (const auto& i : *it)
            if (i.is_number_integer()) path.push_back(i.get<int>());
        if (!NormalFromNode(path, error)) return false;
    }
    if (auto it = record.find("effect"); it != record.end() && !it->is_null()) {
        effect = reader.ComponentAs<MoveModule>(*it, "effect", "MoveModule", error);
        if (!effect) return false;
    }
    return true;
}

// The node's local -x axis, carried up through its ancestors' turns and flips to the part frame.
bool RcsModule::NormalFromNode(const std::vector<int>& path, std::string& error) {
    const design::PartData::Template* t =
        part && part->partData ? part->partData->partTemplate.get() : nullptr;
    // Without a template picture to walk, the direction set so far stays and the read still
    // succeeds.
    if (!t) return true;
    std::vector<const design::ArtNode*> chain;
    const design::ArtNode* node = &t->visual;
    for (int i : path) {
        if (i < 0 || std::size_t(i) >= node->children.size()) {
            error = "thrustNode leaves the picture";
            return false;
        }
        node = &node->children[std::size_t(i)];
        chain.push_back(node);
    }
    Vec2 n{-1, 0};
    // Only the flips of a scale turn a direction (a plume may rest at scale 0).
    auto sign = [](float s) { return s < 0 ? -1.0f : 1.0f; };
    // Runs from the innermost node outwards, at each node flipping first and then turning, since a
    // node's own scale applies inside its rotation. An unrotated node with scale.x of -1 turns
    // (-1, 0) into (1, 0).
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        n = engine::Rotate({n.x * sign((*it)->scale.x), n.y * sign((*it)->scale.y)},
                           (*it)->rotation);
    if (!physics::IsFinite(n) || n.SqrLength() < 1e-12f) {
        error = "thrustNode has no direction";
        return false;
    }
    thrustNormal = n / n.Length();
    return true;
}

void RcsModule::OnPartUsed() {
    if (part && part->vessel) ToggleRCS(*part->vessel, IsMainVessel(part->vessel));
}

void RcsModule::SetEffect(float target) {
    // The flag follows the target even when the thruster has no plume to animate.
    firing = target > 0;
    if (effect) effect->SetTargetTime(target);
}

void RcsModule::UseRcs(physics::Body& body, Vessel&, float horizontalAxis, float rcsInputDirection,
                       bool directionInput, double& fuelUsed, float turnInput, float dt) {
    // Rest is set first so that every early return below leaves the plume off.
    SetEffect(0);
    if (!part) return;
    const Vec2 n = WorldDirection(*part, thrustNormal);
    const Vec2 p = part->LocalCenterOfMass();
    // Points from the part to the craft's centre of mass, in body coordinates.
    const Vec2 r = body.LocalCenter() - p;
    // Both reasons to fire share one burn: a thruster that suits the turn and the push still
    // applies its force and costs its fuel once.
    const bool fire = TorqueThrust(n, r, body, horizontalAxis, turnInput) ||
                      (directionInput && DirectionThrust(n, rcsInputDirection));
    if (!fire) return;
    // Only adds to the caller's running sum; no tank is touched here.
    fuelUsed += double(resourceConsuption) * dt;
    body.ApplyForce(n * thrust, body.LocalToWorld(p));
    SetEffect(0.9f);
}

bool RcsModule::TorqueThrust(Vec2 n, Vec2 r, const physics::Body& body, float axis,
                             float turnInput) const {
    // With no turn input a thruster still answers the axis while the craft spins at 2 degrees per
    // second or more. Slower spin is left alone and burns nothing.
    if (turnInput == 0 && std::fabs(body.AngularVelocityDeg()) < 2) return false;
    // n is a world direction and r a body one, so the body's angle is taken off before they are
    // compared.
    const float a = std::atan2(n.y, n.x) * kRadToDeg - body.AngleDeg();
    const float b = std::atan2(r.y, r.x) * kRadToDeg;
    // The best push is at right angles to the arm. For a thruster straight above the centre of
    // mass, r points down and b is -90, so axis 1 wants a push near 0 degrees, which turns the
    // craft clockwise. With torqueAngle 30 it fires between -30 and 30.
    if (axis == 1) return std::fabs(DeltaAngle(a, b + 90)) < torqueAngle;
    if (axis == -1) return std::fabs(DeltaAngle(a, b - 90)) < torqueAngle;
    return false;
}

bool RcsModule::DirectionThrust(Vec2 n, float direction) const {
    // Both angles are in the world frame, so the craft's own rotation is not taken off. The
    // comparison is strict: a directionAngle of 0 never fires.
    return std::fabs(DeltaAngle(std::atan2(n.y, n.x) * kRadToDeg, direction)) < directionAngle;
}

void StopRcsEffects(Vessel& vessel) {
    for (RcsModule* r : vessel.partsManager.rcsModules) r->SetEffect(0);
}

void ToggleRCS(Vessel& vessel, bool showMsg) {
    if (!vessel.fleet) return;
    auto say = [&](std::string_view text) {
        if (showMsg && vessel.fleet) vessel.fleet->ShowMessage(text);
    };
    if (!vessel.RCS) {
        if (vessel.partsManager.rcsFuel.empty()) {
            say(vessel.fleet->Texts().Get("rcs.noSource"));
            return;
        }
        // Taking an amount of 0 serves as a question whether the groups can supply fuel, without
        // using any.
        if (!vessel.partsManager.TakeFromAllFuelGrups(0)) {
            say(vessel.fleet->Texts().Get("rcs.noFuel"));
            return;
        }
        vessel.RCS = true;
        say(vessel.fleet->Texts().Get("rcs.on"));
        return;
    }
    vessel.RCS = false;
    StopRcsEffects(vessel);
    say(vessel.fleet->Texts().Get("rcs.off"));
}

}  // namespace apo::parts
