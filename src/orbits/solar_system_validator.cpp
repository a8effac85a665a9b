/*
 * Checks a finished tree body by body, then sibling against sibling, and collects every problem
 * instead of stopping at the first. The root is tested first, since the planets' checks measure
 * against it. The main loop relies on bodies() listing a parent before its satellites, both to
 * compare orbits and to notice the home body's moon. An empty result means the tree passed.
 */
#include <cmath>
#include <set>

#include "orbits/solar_system.h"

namespace apo::orbits {

namespace {

// Authored values are written to about 15 digits; anything looser is a typing error.
constexpr double kRelativeTolerance = 1e-9;

// The tolerance scales with the larger value: around 1e9 a difference of 1 still passes. Two zeros
// count as near, while NaN or two equal infinities do not, because their difference is NaN and the
// comparison fails.
bool Near(double a, double b) {
    return std::fabs(a - b) <= kRelativeTolerance * std::max(std::fabs(a), std::fabs(b));
}

std::string Name(const CelestialBodyData& b) {
    return "body '" + b.bodyName + "'";
}

}  // namespace

std::vector<std::string> ValidateSolarSystem(const SolarSystem& system) {
    std::vector<std::string> problems;
    auto fail = [&](const std::string& text) { problems.push_back(text); };
    const CelestialBodyData* star = system.root();
    if (star == nullptr) {
        fail("no bodies");
        return problems;
    }
    if (star->type != CelestialBodyData::Type::Star)
        fail(Name(*star) + ": the root must be a Star");
    // isinf also accepts negative infinity, hence the second test. An infinite SOI lets any finite
    // planet orbit pass the containment check against the star below.
    if (!std::isinf(star->orbitData.SOI) || star->orbitData.SOI < 0)
        fail(Name(*star) + ": the star's SOI must be infinite (\"inf\")");

    std::set<std::string> names;
    bool homeHasMoon = false;
    const CelestialBodyData* home = nullptr;
    for (const CelestialBodyData* body : system.bodies()) {
        const CelestialBodyData& b = *body;
        std::string who = Name(b);
        if (b.bodyName.empty()) fail("a body has no bodyName");
        if (!names.insert(b.bodyName).second) fail(who + ": the name is used twice");
        if (b.bodyName == kHomeBodyName) home = body;
        // Written as !(x > 0) and not x <= 0, so that NaN is reported too; the other range checks
        // follow the same pattern.
        if (!(b.radius > 0) || !std::isfinite(b.radius)) fail(who + ": radius must be positive");
        if (!(b.mass > 0) || !std::isfinite(b.mass)) fail(who + ": mass must be positive");
        if (!(b.surfaceGravity >= 0) || !std::isfinite(b.surfaceGravity))
            fail(who + ": surfaceGravity must not be negative");
        if (!(b.minTimewarpHeightKm >= 0) || !std::isfinite(b.minTimewarpHeightKm))
            fail(who + ": minTimewarpHeightKm must not be negative");
        const auto& atmo = b.atmosphereData;
        if (atmo.hasAtmosphere &&
            !(atmo.atmosphereHeightM > 0 && std::isfinite(atmo.atmosphereHeightM)))
            fail(who + ": an atmosphere needs a positive atmosphereHeightM");

        const CelestialBodyData* parent = b.parentBody;
        // The root has no orbit to check. Comparing pointers, not types, lets a second Star
        // further down be reported on the next line.
        if (body == star) continue;
        if (b.type == CelestialBodyData::Type::Star) fail(who + ": only the root may be a Star");
        if (b.type == CelestialBodyData::Type::Planet && parent != star)
            fail(who + ": a Planet must orbit the star");
        if (b.type == CelestialBodyData::Type::Moon &&
            (parent == nullptr || parent->type != CelestialBodyData::Type::Planet))
            fail(who + ": a Moon must orbit a Planet");
        // The checks below read the parent. A planet or moon without one has already been reported
        // above.
        if (parent == nullptr) continue;
        if (!b.ParentHasThisBodyAsSatellite()) fail(who + ": missing from its parent's satellites");

        const auto& o = b.orbitData;
        double R = o.orbitHeightM();
        // The remaining orbit checks are all computed from R, so a bad value would only add
        // follow-on messages.
        if (!(R > 0) || !std::isfinite(R)) {
            fail(who + ": orbitHeightMm must be positive");
            continue;
        }
        if (!(o._meanMotion < 0))
            fail(who + ": _meanMotion must be negative (orbits run clockwise)");
        // Velocity carries the sign of the mean motion: -2e-7 rad/s at 1.5e11 m needs -30000 m/s.
        // The transfer code adds this signed value to a speed.
        if (!Near(o.orbitalVelocity, o._meanMotion * R))
            fail(who + ": orbitalVelocity must equal _meanMotion x orbitHeightM");
        // Kepler's third law with mass as the gravitational parameter, not kilograms. The same
        // orbit gives 4e-14 x 3.375e33 = 1.35e20 for the parent's mass.
        if (!Near(o._meanMotion * o._meanMotion * R * R * R, parent->mass))
            fail(who + ": _meanMotion^2 x orbitHeightM^3 must equal the parent's mass");
        if (!(o.SOI > b.radius) || !std::isfinite(o.SOI))
            fail(who + ": SOI must be finite and larger than the radius");
        if (!(R + o.SOI < parent->orbitData.SOI))
            fail(who + ": orbit radius + SOI must lie inside the parent's SOI");
        if (!(R - o.SOI > parent->radius))
            fail(who + ": the sphere of influence must clear the parent's surface");
        // Moons need no such test: their orbit and SOI must fit inside their planet's SOI, which
        // this limit already covers.
        if (b.type == CelestialBodyData::Type::Planet && !(R + o.SOI <= kMapMaxExtentM))
            fail(who + ": lies beyond the map's reach of 2e11 m");
        // home is already set when its moons come up, because the planet precedes them. A moon
        // with a bad orbit height has left the loop body earlier and does not count.
        if (parent == home && b.type == CelestialBodyData::Type::Moon) homeHasMoon = true;
    }
    // Two spheres of influence around one parent must not overlap: the craft can only be in one.
    for (const CelestialBodyData* body : system.bodies()) {
        const auto& s = body->satellites;
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::size_t j = i + 1; j < s.size(); ++j) {
                // On circular orbits the closest two siblings can come is the difference of their
                // radii, whatever their phases. Radii 100 and 160 leave a gap of 60: SOIs of 20
                // and 30 fit, while 20 and 40 just touch and are reported.
                double gap =
                    std::fabs(s[i]->orbitData.orbitHeightM() - s[j]->orbitData.orbitHeightM());
                if (!(gap > s[i]->orbitData.SOI + s[j]->orbitData.SOI))
                    fail(Name(*s[i]) + " and " + Name(*s[j]) + ": spheres of influence overlap");
            }
    }
    if (home == nullptr)
        fail(std::string("the home body '") + kHomeBodyName + "' is missing");
    else if (home->type != CelestialBodyData::Type::Planet || !homeHasMoon)
        fail(std::string("the home body '") + kHomeBodyName + "' must be a planet with a moon");
    return problems;
}

}  // namespace apo::orbits
