/*
 * Describes a fleet's vessels as JSON, either from an existing fleet or by launching a design in a
 * temporary scene. AssembleDesign parses the text, launches it and passes the fleet to
 * DescribeVessels, which only reads it.
 */
#include "parts/assembly_report.h"

#include "design/build_save.h"
#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/part_database.h"
#include "parts/resource_group.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace apo::parts {
namespace {

// A value outside the enum falls through to an empty string.
const char* TypeName(Resource::Type t) {
    switch (t) {
        case Resource::Type::Fuel:
            return "Fuel";
        case Resource::Type::SolidFuel:
            return "SolidFuel";
        case Resource::Type::Power:
            return "Power";
    }
    return "";
}

}  // namespace

json::Json DescribeVessels(const Fleet& fleet) {
    json::Json vessels = json::Json::array();
    for (const auto& v : fleet.Vessels()) {
        json::Json j = json::Json::object();
        j["parts"] = v->partsManager.parts.size();
        const physics::Body* body = v->Body();
        // A vessel without a physics body is still listed, with mass 0 and its centre at (0, 0),
        // so entries keep matching the fleet's order.
        j["mass"] = body ? json::FloatForJson(body->Mass()) : 0.0;
        const Vec2 c = body ? body->WorldCenter() : Vec2{};
        j["centerOfMass"] = {json::FloatForJson(c.x), json::FloatForJson(c.y)};
        j["controlAuthority"] = v->controlAuthority;
        json::Json groups = json::Json::array();
        for (const auto& g : v->partsManager.resourceGrups)
            groups.push_back({{"type", TypeName(g->resourceType)},
                              {"amount", g->resourceAmount},
                              {"capacity", g->resourceSpace}});
        j["resourceGroups"] = groups;
        vessels.push_back(j);
    }
    return {{"vessels", vessels}};
}

// Each call builds its own world and state, so reports do not affect one another. The error is
// written through Parse alone, before anything is launched.
std::optional<json::Json> AssembleDesign(std::string_view designText,
                                         const PartDatabase& partDatabase, std::string* error) {
    auto design = design::BuildSave::Parse(designText, error);
    if (!design) return std::nullopt;
    physics::World world;
    FlightState state;
    // The fleet is built from world and state, so they are declared first and destroyed after it.
    // The JSON is made before all three go.
    Fleet fleet(world, state);
    LaunchDesign(*design, partDatabase, fleet);
    return DescribeVessels(fleet);
}

}  // namespace apo::parts
