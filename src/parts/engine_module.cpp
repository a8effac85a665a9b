/*
 * Switches an engine on and off, sets its working throttle and pushes the vessel's body. engineOn
 * is the switch; UpdateEngineThrottle combines it with the vessel's throttle and time warp into
 * the engine's own throttle value, which also drives the sound. ApplyThrust works out its force
 * from the vessel throttle passed in, not from that stored value. Flow modules report back through
 * callbacks added in Start, and sources that fail while the throttle is above 0 shut the engine
 * down.
 */
#include "parts/engine_module.h"

#include <cmath>

#include "parts/flight_util.h"
#include "parts/joint.h"
#include "parts/move_module.h"
#include "parts/part.h"
#include "parts/resource_module.h"
#include "parts/template_reader.h"
#include "parts/throttle.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace apo::parts {
namespace {

// How many of the part's surfaces are covered by joints (attachment sprites follow this).
float CoveredOn(const Part& part, int surfaceId) {
    // Adds up coveredAmount for the joints on this one surface. The part can be either end of a
    // joint, so its own surface index is taken from the matching side.
    float c = 0;
    for (const auto& j : part.joints) {
        const int s = j->fromPart == &part ? j->fromSurfaceIndex : j->toSurfaceIndex;
        if (s == surfaceId) c += j->coveredAmount;
    }
    return c;
}

}  // namespace

std::vector<std::string> EngineModule::DescriptionVariables() const {
    if (!showParametersDescription) return {};
    const float c = consumption.FloatValue();
    // Thrust 100 with consumption 0.5 gives 100 / 0.5 / 9.8 = 20.4, shown as 20 because the text
    // drops the fraction. Zero consumption shows 0 instead of dividing by zero.
    const float isp = c > 0 ? thrust / c / 9.8f : 0.0f;
    const texts::MessageTable& t = TextsOf(part);
    return {t.Format("part.thrust", {DescriptionNumber(thrust)}),
            t.Format("part.isp", {std::to_string(int(isp))})};
}

bool EngineModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                std::string& error) {
    thrust = json::GetFloat(record, "thrust", 0);
    if (!std::isfinite(thrust) || thrust < 0) {
        error = "thrust must be a number of at least 0";
        return false;
    }
    if (!reader.ReadHolder(record, "consumption", consumption, error) ||
        !reader.ReadHolder(record, "throttle", throttle, error))
        return false;
    flameLenght = json::GetFloat(record, "flameLenght", 0);
    // A bad flame length does not fail the template as a bad thrust does; it becomes 0, which
    // turns off the splash ray in ApplyThrust.
    if (!std::isfinite(flameLenght) || flameLenght < 0) flameLenght = 0;
    particleCollisionMask =
        std::uint16_t(json::GetInt(record, "particleCollisionMask", kGroundCategory) & 0xFFFF);
    hasDeflectedParticles = json::GetBool(record, "deflectedParticles", false);
    showParametersDescription = json::GetBool(record, "showParametersDescription", true);
    engineOn.boolValue = json::GetBool(record, "engineOn", false);
    if (auto it = record.find("interstagePath"); it != record.end() && it->is_array())
        for (const auto& i : *it)
            if (i.is_number_integer()) interstagePath.push_back(i.get<int>());
    if (!reader.ComponentListAs<FlowModule>(record, "resourceSources", "FlowModule",
                                            resourceSources, error))
        return false;
    // The nozzle is optional, but one that is named and cannot be resolved fails the template.
    if (auto it = record.find("nozzleMove"); it != record.end() && !it->is_null()) {
        nozzleMove = reader.ComponentAs<MoveModule>(*it, "nozzleMove", "MoveModule", error);
        if (!nozzleMove) return false;
    }
    return true;
}

void EngineModule::Start() {
    // Each call adds another callback per source, so Start should run once, after ReadTemplate has
    // filled resourceSources. The callbacks hold a plain pointer to this engine.
    for (FlowModule* f : resourceSources)
        f->onStateChange.push_back([this] { OnSourceStateChange(); });
}

void EngineModule::OnPartUsed() {
    if (TimeWarping(part)) {
        ShowMessage(part, TextsOf(part).Get("engine.warp"));
        return;
    }
    ToggleEngine(true);
}

void EngineModule::ToggleEngine(bool showMsg) {
    // A covered engine ignores the toggle in both directions.
    if (IsCovered()) return;
    if (engineOn.boolValue) {
        engineOn.boolValue = false;
        if (showMsg) ShowMessage(part, TextsOf(part).Get("engine.off"));
        // ApplyThrust stops steering the nozzle once the engine is off, so it is sent back to 0
        // here.
        if (nozzleMove) nozzleMove->SetTargetTime(0);
    } else {
        // Every source must be flowing before the engine starts. The first that is not shows its
        // message, even when showMsg is false, and leaves the engine off. An engine with no
        // sources starts at once.
        for (const FlowModule* f : resourceSources) {
            if (f->state == FlowModule::State::Flowing) continue;
            const texts::MessageTable& t = TextsOf(part);
            ShowMessage(part, t.Format(f->state == FlowModule::State::NoSource ? "resource.noSource"
                                                                               : "resource.none",
                                       {LowerResourceName(f->resourceType, t)}));
            return;
        }
        engineOn.boolValue = true;
        if (showMsg) ShowMessage(part, TextsOf(part).Get("engine.on"));
    }
    // Brings the throttle value and sound in line with the new switch state straight away.
    if (part && part->vessel) UpdateEngineThrottle(part->vessel->throttle);
}

// The interstage cover is the attachment sprite at interstagePath; it shows when a part hangs
// below the engine. An engine without one is never covered.
bool EngineModule::IsCovered() const {
    if (interstagePath.empty() || !part || !part->partData) return false;
    for (const auto& sprite : part->partData->attachmentSprites) {
        if (sprite.path != interstagePath) continue;
        const bool covered = CoveredOn(*part, sprite.surfaceId) > 0;
        // An inverse sprite shows when its surface is free, so the answer flips: covered and
        // inverse gives false, free and inverse gives true. The first sprite with the matching
        // path decides.
        return covered != sprite.inverse;
    }
    return false;
}

bool EngineModule::Runs(const Vessel::Throttle& t) const {
    return engineOn.boolValue && t.throttleOn && t.throttleRaw > 0 && !TimeWarping(part);
}

void EngineModule::UpdateEngineThrottle(const Vessel::Throttle& t) {
    const bool runs = Runs(t);
    throttle.SetFloatValue(runs ? EffectiveThrottle(t) : 0.0f);
    // Volume follows the value just set, so a throttle of 0.5 plays at 0.3 and a stopped engine at
    // 0.
    soundVolume = throttle.FloatValue() * 0.6f;
    if (runs != soundPlaying) soundPlaying = runs;
}

void EngineModule::OnSourceStateChange() {
    // An engine that draws nothing does not react to its sources. A shutdown below sets the
    // throttle to 0, so later reports stop here.
    if (throttle.FloatValue() == 0) return;
    const bool main = part && IsMainVessel(part->vessel);
    // engineOn is known to be true when the toggle is reached, so it can only switch off, and it
    // does so without the "off" message.
    if (!FlowModule::ConfirmSources(resourceSources, main) && engineOn.boolValue)
        ToggleEngine(false);
}

void EngineModule::ApplyThrust(float& totalThrust, physics::Body& body, float xAxis,
                               const Vessel::Throttle& t, bool /*mainVessel*/) {
    if (!engineOn.boolValue || !part) return;
    // Comes before the throttle test, so the nozzle steers even with the lever at zero. The
    // product flips the sign for a part mirrored on one axis: x = -1, y = 1 and xAxis 0.5 give
    // -0.5.
    if (nozzleMove)
        nozzleMove->SetTargetTime(float(part->orientation.x * part->orientation.y) * xAxis);
    const float effective = EffectiveThrottle(t);
    if (!t.throttleOn || effective == 0) return;
    const float f = effective * thrust;
    // Added to the caller's running total, so several engines can share one sum.
    totalThrust += f;
    // The part's own axis turned by the body's angle plus the part's angle; an orientation.y of -1
    // reverses the push.
    const Vec2 d = engine::Rotate({0, float(part->orientation.y)},
                                  body.AngleDeg() + float(part->orientation.z));
    // The force acts at the part's centre of mass, so an engine off the body's centre line also
    // turns the craft.
    body.ApplyForce(d * f, body.LocalToWorld(part->LocalCenterOfMass()));

    if (!hasDeflectedParticles) return;
    splash = {};
    const FlightState* flight = FlightOf(part);
    const double terrainHeight = flight ? flight->mainVesselTerrainHeight : 0;
    // Saves the ray cast when the ground is 100 or more below. Without flight state the height
    // counts as 0 and the ray is cast.
    if (terrainHeight >= 100.0 || flameLenght <= 0) return;
    const Vec2 from = body.LocalToWorld(part->localPosition);
    // The ray follows the exhaust, opposite to the push, for one flame length.
    if (auto hit = body.GetWorld().RayCast(from, from - d * flameLenght, particleCollisionMask)) {
        // With a flame of 10, a hit at fraction 0.25 and a raw throttle of 0.8, the distance is
        // 2.5 and the alpha 0.8 * 0.75 = 0.6.
        const float h = hit->fraction * flameLenght;
        splash = {true, h, t.throttleRaw * (1 - h / flameLenght)};
    }
}

}  // namespace apo::parts
