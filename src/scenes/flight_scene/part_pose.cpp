/*
 * Builds a part's current picture by copying its template's node tree and overwriting node values
 * in the copy, so the shared template stays as authored. Animators are applied first, in module
 * order, and where two write the same value the later one wins. Wheels and open parachutes follow
 * in a second pass, because their rotation must replace whatever an animator left on the same
 * node.
 */
#include "scenes/flight_scene/part_pose.h"

#include "design/part_data.h"
#include "parts/move_module.h"
#include "parts/parachute_module.h"
#include "parts/part.h"
#include "parts/wheel_module.h"

namespace apo::game::flight {
namespace {

using parts::MoveModule;

void Apply(const MoveModule& move, design::ArtNode& root) {
    // An engine's flame is drawn with its exhaust, which stops at the ground (exhaust_draw.h);
    // the picture's own flame would reach through it.
    if (move.pourpose == "flame") {
        for (const MoveModule::MoveData& e : move.animationElements)
            if (design::ArtNode* node = e.path.empty() ? nullptr : root.ByPath(e.path))
                node->active = false;
        return;
    }
    const float t = move.time.FloatValue();
    for (const MoveModule::MoveData& e : move.animationElements) {
        if (e.path.empty()) continue;
        design::ArtNode* node = root.ByPath(e.path);
        if (!node) continue;
        // Each element reads its curves on its own shifted clock: at time 0.75 with offset 0.5
        // they are evaluated at 0.25. The results replace the template's values rather than add to
        // them.
        const float u = t - e.offset;
        switch (e.type) {
            case MoveModule::Type::RotationZ:
                node->rotation = e.X.Evaluate(u);
                break;
            case MoveModule::Type::Scale:
                node->scale = {e.X.Evaluate(u), e.Y.Evaluate(u)};
                break;
            case MoveModule::Type::Position:
                node->position = {e.X.Evaluate(u), e.Y.Evaluate(u)};
                break;
            case MoveModule::Type::Active:
                // Exactly 0 hides the node here and shows it under Inactive.
                node->active = e.X.Evaluate(u) > 0;
                break;
            case MoveModule::Type::Inactive:
                node->active = !(e.X.Evaluate(u) > 0);
                break;
            default:
                break;
        }
    }
}

}  // namespace

bool HasPose(const parts::Part& part) {
    for (const auto& m : part.modules)
        if (dynamic_cast<const MoveModule*>(m.get()) ||
            dynamic_cast<const parts::WheelModule*>(m.get()))
            return true;
    return false;
}

design::ArtNode PosedVisual(const parts::Part& part, float bodyAngleDeg) {
    // A part without data or a template yields an empty node, on which the passes below still run.
    design::ArtNode visual = part.partData && part.partData->partTemplate
                                 ? part.partData->partTemplate->visual
                                 : design::ArtNode{};
    for (const auto& m : part.modules)
        if (const auto* move = dynamic_cast<const MoveModule*>(m.get())) Apply(*move, visual);
    for (const auto& m : part.modules) {
        if (const auto* wheel = dynamic_cast<const parts::WheelModule*>(m.get())) {
            if (design::ArtNode* tyre = visual.ByPath(wheel->wheel.node))
                tyre->rotation = wheel->wheel.spinDeg;
        } else if (const auto* chute = dynamic_cast<const parts::ParachuteModule*>(m.get())) {
            using State = parts::ParachuteModule::State;
            const State s = chute->GetState();
            // In other states the canopy keeps the pose its animator gave it.
            if (!chute->moveModule || (s != State::SemiDeployed && s != State::Deployed)) continue;
            // The canopy is what its animator scales; it points along the chute's own world turn.
            for (const auto& e : chute->moveModule->animationElements)
                if (e.type == MoveModule::Type::Scale && !e.path.empty())
                    if (design::ArtNode* canopy = visual.ByPath(e.path)) {
                        // The node turns with the part and the part with its body, so both turns
                        // are taken off the world angle: canopy 90, body 30 and part 20 leave 40.
                        canopy->rotation =
                            chute->canopyRotationDeg - bodyAngleDeg - float(part.orientation.z);
                        // Only the first scaled element whose path finds a node is turned;
                        // unresolved paths are passed over.
                        break;
                    }
        }
    }
    return visual;
}

}  // namespace apo::game::flight
