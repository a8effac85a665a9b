/*
 * Turns the parts' drag surfaces into one force per call on the vessel's body. ApplyDragForce
 * drives the rest: for each part the joints give the covered amounts, these reduce the surfaces,
 * and ExposedArea weighs what is left against the direction of motion. The areas are summed over
 * the vessel and also average the parts' centres of drag into the point where the force acts.
 * Nothing is cached here, so a changed joint, canopy or fairing counts at the next call.
 */
#include "flight/drag.h"

#include <algorithm>

#include "parts/fairing_module.h"
#include "parts/joint.h"
#include "parts/parachute_module.h"
#include "parts/part.h"
#include "parts/parts_manager.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {

ActiveDragSurface::ActiveDragSurface(const PartData::DragSurface& s, const Orientation& o,
                                     float coveredArea)
    : point(s.point), size(s.size - coveredArea) {
    // A point surface has no direction, so its angle stays not a number and must not be read.
    if (point) return;
    // The flips act on the outward normal (a quarter turn past the surface's own angle); flipping
    // the stored angle itself would turn a mirrored part's surfaces inside out.
    constexpr float kQuarter = 1.5707963f;
    // The flips come before the rotation. With x = -1, a normal pointing right (0 degrees) becomes
    // 180 and points left, while one pointing up (90) stays at 90.
    float a = s.angleRad + kQuarter;
    if (o.y == -1) a = -a;
    if (o.x == -1) a = 3.14159265f - a;
    angleRad = a - kQuarter + float(o.z) * 0.017453292f;
}

std::vector<float> GetSurfacesCoveredAmount(const Part& part) {
    std::vector<float> covered(part.partData ? part.partData->attachmentSurfaces.size() : 0, 0.0f);
    for (const auto& joint : part.joints) {
        // A joint records a surface index for each of its two parts, so the side belonging to this
        // part has to be picked. Several joints on one surface add up.
        const int s = joint->fromPart == &part ? joint->fromSurfaceIndex : joint->toSurfaceIndex;
        if (s >= 0 && std::size_t(s) < covered.size())
            covered[std::size_t(s)] += joint->coveredAmount;
        else
            log::Warning("surface index");
    }
    return covered;
}

std::vector<ActiveDragSurface> UpdateDragSurfaces(const Part& part, const std::vector<float>& c) {
    std::vector<ActiveDragSurface> active;
    if (!part.partData) return active;
    // This comes before the canopies are added, so a parachute inside a fairing gives no drag
    // either.
    if (part.vessel && InsideFairing(part.vessel->partsManager, part.LocalCenterOfMass()))
        return active;
    for (const auto& m : part.modules)
        if (const auto* chute = dynamic_cast<const ParachuteModule*>(m.get());
            chute && chute->CanopyDrag() > 0) {
            // The canopy enters as a point surface with id -1, which makes it independent of
            // heading and of covering neighbours.
            PartData::DragSurface canopy(-1, true, 0, chute->CanopyDrag());
            active.emplace_back(canopy, part.orientation, 0.0f);
        }
    for (const auto& s : part.partData->dragSurfaces) {
        if (s.surfaceId == -1) {
            active.emplace_back(s, part.orientation, 0.0f);
            continue;
        }
        const float k = (s.surfaceId >= 0 && std::size_t(s.surfaceId) < c.size())
                            ? c[std::size_t(s.surfaceId)]
                            : 0.0f;
        // Dropping fully covered surfaces keeps sizes positive: size 2 with 1.5 covered leaves
        // 0.5, with 2 or more covered nothing.
        if (s.size > k) active.emplace_back(s, part.orientation, k);
    }
    return active;
}

float ExposedArea(const std::vector<ActiveDragSurface>& surfaces, float velocityAngle, float rot) {
    float s = 0;
    for (const auto& a : surfaces) {
        if (a.point) {
            s += a.size;
            continue;
        }
        // The 90 degrees within rot turn the stored surface angle into its outward normal.
        // Surfaces facing away have c <= 0 and add nothing; at 60 degrees off the motion c is 0.5,
        // so an area of 4 adds 1.
        const float c = std::cos(a.angleRad + rot - velocityAngle);
        if (c > 0) s += c * c * a.size;
    }
    return s;
}

bool InsideFairing(const PartsManager& pm, Vec2 p) {
    for (const Module* m : pm.fairingModules) {
        const Part* f = m->part;
        if (!f || !f->partData) continue;
        for (const auto& area : f->partData->areas) {
            const Vec2 c1 = f->localPosition + Apply(f->orientation, area.start);
            // The orientation can make the size negative, as a half turn makes (2, 3) into (-2,
            // -3), so the corners are sorted below.
            const Vec2 c2 = c1 + Apply(f->orientation, area.size);
            const bool inX = p.x >= std::min(c1.x, c2.x) && p.x <= std::max(c1.x, c2.x);
            const bool inY = p.y >= std::min(c1.y, c2.y) && p.y <= std::max(c1.y, c2.y);
            if (inX && inY) return true;
        }
    }
    return false;
}

double AtmosphereDensity(const orbits::CelestialBodyData& planet, double h) {
    const auto& a = planet.atmosphereData;
    if (!a.hasAtmosphere || !(a.atmosphereHeightM > 0) || h > a.atmosphereHeightM) return 0;
    return std::exp(-(h / a.atmosphereHeightM) * a.atmoCurvePow) * a.atmoDensity;
}

DragResult ApplyDragForce(PartsManager& pm, const orbits::CelestialBodyData& planet,
                          const orbits::Double3& pos, const orbits::Double3& v, float dt) {
    DragResult result;
    physics::Body* body = pm.rb2d;
    if (!body || !planet.atmosphereData.hasAtmosphere) return result;
    const double speedSquared = v.sqrMagnitude2d();
    // Written as a negated test so that a speed that is not a number leaves here too, along with
    // speeds below 1.
    if (!(speedSquared >= 1)) return result;
    const double h = pos.magnitude2d() - planet.radius;
    if (h > planet.atmosphereData.atmosphereHeightM) return result;
    const double rho = AtmosphereDensity(planet, h);
    const float velocityAngle = float(std::atan2(v.y, v.x));
    const float rot = (body->AngleDeg() + 90.0f) * 0.017453292f;

    // Position and sum weighted alike (area x multiplier), so the multiplier does not move the
    // lever arm and a part with nothing exposed adds nothing.
    double sum = 0, cx = 0, cy = 0;
    for (const Part* p : pm.parts) {
        if (!p->partData) continue;
        const double s = double(ExposedArea(CurrentDragSurfaces(*p), velocityAngle, rot)) *
                         p->partData->dragMultiplier;
        // One infinite or undefined part would spoil the sums for the whole vessel, so it is left
        // out.
        if (!(s > 0) || !std::isfinite(s)) continue;
        const Vec2 at = p->localPosition + Apply(p->orientation, p->centerOfDrag);
        sum += s;
        cx += s * at.x;
        cy += s * at.y;
    }
    if (!(sum > 0)) return result;
    result.dragSum = sum;
    result.centerOfDrag = {float(cx / sum), float(cy / sum)};

    const double speed = std::sqrt(speedSquared);
    double magnitude = speedSquared * rho * sum;
    // An explicit step must not reverse the vessel against the air.
    const double stopping = double(body->Mass()) * speed / dt;
    if (magnitude > stopping) magnitude = stopping;
    result.force = {float(-v.x / speed * magnitude), float(-v.y / speed * magnitude)};
    if (!physics::IsFinite(result.force)) return result;
    // Acting at the centre of drag rather than the centre of mass lets the force also turn the
    // vessel.
    body->ApplyForce(result.force, body->LocalToWorld(result.centerOfDrag));
    result.applied = true;
    return result;
}

}  // namespace apo::parts
