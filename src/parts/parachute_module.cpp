/*
 * Steps a parachute through its states by writing target times to the linked MoveModule, and reads
 * the state back from that target, so no separate state field can drift from the animation.
 * OnPartUsed handles the player's steps after checking the flight conditions, while LateFrame
 * handles automatic opening and release. Both go through DeployParachute and RelaseParachute. The
 * canopy's direction comes from lastPos, a trailing point that is set on half deployment and
 * updated each frame while the canopy is out.
 */
#include "parts/parachute_module.h"

#include <cmath>

#include "orbits/celestial_body_data.h"
#include "parts/flight_util.h"
#include "parts/move_module.h"
#include "parts/part.h"
#include "parts/template_reader.h"
#include "parts/vessel.h"
#include "platform/noise/noise_json.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

// A part without a vessel or body counts as standing still, which OnPartUsed reports as too slow
// if the earlier checks pass.
float SceneSpeed(const Part* part) {
    const physics::Body* b = part && part->vessel ? part->vessel->Body() : nullptr;
    return b ? b->LinearVelocity().Length() : 0.0f;
}

}  // namespace

FloatCallback ParachuteModule::FloatMethod(std::string_view name) {
    if (name == "UpdateDeploymentPercent") return [this](float v) { UpdateDeploymentPercent(v); };
    return {};
}

bool ParachuteModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                   std::string& error) {
    maxDeployVelocity = json::GetFloat(record, "maxDeployVelocity", 0);
    minDeployHeight = json::GetDouble(record, "minDeployHeight", 0);
    drag = json::GetFloat(record, "drag", 0);
    if (!std::isfinite(maxDeployVelocity) || !std::isfinite(minDeployHeight) ||
        !std::isfinite(drag) || drag < 0) {
        error = "maxDeployVelocity, minDeployHeight and drag must be numbers (drag at least 0)";
        return false;
    }
    if (record.contains("dragCurve")) {
        auto curve = noise::CurveFromJson(record["dragCurve"], &error);
        if (!curve) return false;
        dragCurve = std::move(*curve);
    }
    if (auto it = record.find("moveModule"); it != record.end()) {
        moveModule = reader.ComponentAs<MoveModule>(*it, "moveModule", "MoveModule", error);
        if (!moveModule) return false;
    }
    return true;
}

// Rounds the target to the nearest state, so 1.4 reads as SemiDeployed. Values outside 0 to 3, or
// a missing moveModule, read as Packed.
ParachuteModule::State ParachuteModule::GetState() const {
    const float t = moveModule ? moveModule->targetTime.FloatValue() : 0.0f;
    const int s = int(std::lround(t));
    return s >= 0 && s <= 3 ? State(s) : State::Packed;
}

void ParachuteModule::OnPartUsed() {
    if (!moveModule || !part || !part->vessel) return;
    const State state = GetState();
    const FlightState* flight = FlightOf(part);
    if (flight && flight->timeWarping) {
        // During time warp only a packed chute explains itself; in the other states a use is
        // silently ignored.
        if (state == State::Packed) ShowMessage(part, TextsOf(part).Get("parachute.warp"));
        return;
    }
    const float speed = SceneSpeed(part);
    const orbits::CelestialBodyData* planet = flight ? flight->loadedPlanet : nullptr;
    const double height = flight ? flight->mainVesselHeight : 0;
    const double terrainHeight = flight ? flight->mainVesselTerrainHeight : 0;
    switch (state) {
        case State::Packed:
            // The first failed check decides the message. With an atmosphere 30000 m high,
            // deployment is refused above 24000 m. Without flight data there is no planet, so the
            // answer is the vacuum message.
            if (!planet || !planet->atmosphereData.hasAtmosphere ||
                height > planet->atmosphereData.atmosphereHeightM * 0.8) {
                ShowMessage(part, TextsOf(part).Get("parachute.vacuum"));
            } else if (terrainHeight > minDeployHeight) {
                ShowMessage(part,
                            TextsOf(part).Format("parachute.tooHigh",
                                                 {design::FloatText(float(minDeployHeight))}));
            } else if (speed > maxDeployVelocity) {
                ShowMessage(part, TextsOf(part).Format("parachute.tooFast",
                                                       {design::FloatText(maxDeployVelocity)}));
            } else if (speed < 3) {
                ShowMessage(part, TextsOf(part).Get("parachute.tooSlow"));
            } else {
                ShowMessage(part, TextsOf(part).Get("parachute.half"));
                DeployParachute(1, true);
            }
            break;
        case State::SemiDeployed:
            if (terrainHeight > 500) {
                // Full opening by hand needs at most 500 m above the terrain and a fifth of the
                // half-deployment speed: with maxDeployVelocity 250, no more than 50 m/s.
                ShowMessage(part, TextsOf(part).Get("parachute.fullTooHigh"));
            } else if (speed > maxDeployVelocity / 5) {
                ShowMessage(part, TextsOf(part).Format("parachute.fullTooFast",
                                                       {design::FloatText(maxDeployVelocity / 5)}));
            } else {
                ShowMessage(part, TextsOf(part).Get("parachute.full"));
                DeployParachute(2, false);
            }
            break;
        case State::Deployed:
            // Checks the current time, not the target, so a use while the canopy is still
            // unfolding cannot cut it.
            if (moveModule->time.FloatValue() >= 2) {
                ShowMessage(part, TextsOf(part).Get("parachute.cut"));
                RelaseParachute();
            }
            break;
        case State::Relased:
            break;
    }
}

void ParachuteModule::DeployParachute(float targetTime, bool align) {
    if (!moveModule) return;
    moveModule->SetTargetTime(targetTime);
    if (!align || !part || !part->vessel || !part->vessel->Body()) return;
    // Places the trailing point where the craft was one second ago at its present velocity, so the
    // canopy starts out pointing against the motion. Going from half to full skips this and keeps
    // the existing trail.
    lastPos = part->WorldPosition() - part->vessel->Body()->LinearVelocity();
    CalculateParachuteRotation();
}

void ParachuteModule::CalculateParachuteRotation() {
    if (!part) return;
    const Vec2 here = part->WorldPosition();
    const Vec2 d = lastPos - here;
    const FlightState* flight = FlightOf(part);
    const double t = flight ? flight->sceneTime : 0;
    // Zero degrees is straight up, hence the 90 taken off. Falling straight down puts the trailing
    // point above the part, atan2 gives 90, and the result is 0 plus a sway of up to 3 degrees
    // either way.
    canopyRotationDeg = std::atan2(d.y, d.x) * engine::kRadToDeg - 90 + float(std::sin(t)) * 3;
    // Drags the trailing point along like the end of a rope 10 units long: at 50 units away it is
    // pulled in to 10, and within 10 it stays put. The test also keeps the division away from a
    // zero length.
    if (d.SqrLength() > 100) lastPos = here + d / d.Length() * 10;
}

void ParachuteModule::RelaseParachute() {
    if (!moveModule) return;
    // Both calls are needed. Setting only the target would play the animation from 2 to 3, and
    // setting only the time would let FrameStep move it back to the old target.
    moveModule->SetTime(3);
    moveModule->SetTargetTime(3);
}

void ParachuteModule::UpdateDeploymentPercent(float) {
    // Drag surfaces are worked out from the joints each step; the canopy's share is CanopyDrag.
}

float ParachuteModule::CanopyDrag() const {
    if (!moveModule) return 0;
    // Follows the current animation time, so drag changes gradually as the canopy opens. With drag
    // 10 and a curve value of 0.5 the result is 5; negative or non-finite products give 0.
    const float d = drag * dragCurve.Evaluate(moveModule->time.FloatValue());
    return std::isfinite(d) && d > 0 ? d : 0.0f;
}

void ParachuteModule::LateFrame(double sceneTime, std::optional<double> ownTerrainHeight) {
    const State state = GetState();
    if (state != State::SemiDeployed && state != State::Deployed) return;
    const FlightState* flight = FlightOf(part);
    // A dropped stage's chute opens by its own height, not by the player's.
    const double terrainHeight =
        ownTerrainHeight ? *ownTerrainHeight : (flight ? flight->mainVesselTerrainHeight : 0);
    // Automatic opening skips the speed limit that applies to the player. If neither height is
    // known, terrainHeight is 0 and a half-open chute opens fully.
    if (state == State::SemiDeployed && terrainHeight < 110.0) DeployParachute(2, false);
    CalculateParachuteRotation();
    const physics::Body* body = part && part->vessel ? part->vessel->Body() : nullptr;
    if (!body) return;
    // Compares squares to avoid a root: 0.0025 is 0.05 m/s squared. Any faster frame restarts the
    // half-second wait, and after release the state check at the top ends later calls early.
    if (body->LinearVelocity().SqrLength() > 0.0025f)
        lastMovingTime = float(sceneTime);
    else if (sceneTime > double(lastMovingTime) + 0.5)
        RelaseParachute();
}

}  // namespace apo::parts
