#pragma once
// Small part definitions made in code for the flight-part tests.

#include <memory>
#include <string>
#include <vector>

#include "design/part_data.h"
#include "platform/json/json.h"

namespace apo::parts::testing {

// A w x h rectangle part with its origin at the lower left, surfaces on all four sides
// (bottom, top, left, right) that pass fuel, one box collider, and the given modules.
inline std::unique_ptr<design::PartData> Block(const std::string& name, float w, float h,
                                               float mass,
                                               const json::Json& modules = json::Json::array(),
                                               float breakVelocity = 0, bool fuelFlow = true) {
    auto d = std::make_unique<design::PartData>();
    d->name = name;
    d->areas.push_back({{w, h}, {0, 0}, false});
    design::PartData::AttachmentSurface bottom({w, 0}, {0, 0}), top({w, 0}, {0, h}),
        left({0, h}, {0, 0}), right({0, h}, {w, 0});
    for (auto* s : {&bottom, &top, &left, &right}) {
        s->fuelFlow = fuelFlow;
        d->attachmentSurfaces.push_back(*s);
    }
    auto t = std::make_shared<design::PartData::Template>();
    t->mass = mass;
    t->centerOfMass = {w / 2, h / 2, 0};
    design::PartData::Collider c;
    c.kind = design::PartData::Collider::Kind::Box;
    c.points = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    c.breakVelocity = breakVelocity;
    t->colliders.push_back(c);
    // A braced single module arrives as the object itself.
    const json::Json list = modules.is_object() ? json::Json::array({modules}) : modules;
    for (const auto& m : list) t->modules.push_back({m.value("type", ""), m});
    d->partTemplate = t;
    return d;
}

inline json::Json Tank(float space, float amount, const char* type = "Fuel") {
    return {{"type", "ResourceModule"},
            {"resourceType", type},
            {"resourceSpace", space},
            {"resourceAmount", amount}};
}

inline json::Json Consumer(float perSecond, const char* type = "Fuel", bool positive = false) {
    return {{"type", "FlowModule"},
            {"resourceType", type},
            {"flowType", positive ? "Positive" : "Negative"},
            {"flowPerSecond", perSecond},
            {"maxFlow", perSecond}};
}

inline json::Json Control() {
    return {{"type", "ControlModule"}};
}

}  // namespace apo::parts::testing
