#include "parts/assembly_report.h"

#include "build/build_save.h"
#include "game/ref.h"
#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/part_database.h"
#include "parts/resource_group.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace apo::parts {
namespace {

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

std::optional<json::Json> AssembleDesign(std::string_view designText,
                                         const PartDatabase& partDatabase, std::string* error) {
    auto design = build::BuildSave::Parse(designText, error);
    if (!design) return std::nullopt;
    physics::World world;
    Vessel* const previousMain = game::Ref::mainVessel;
    json::Json out;
    {
        Fleet fleet(world);
        LaunchDesign(*design, partDatabase, fleet);
        out = DescribeVessels(fleet);
    }
    game::Ref::mainVessel = previousMain;
    return out;
}

}  // namespace apo::parts
