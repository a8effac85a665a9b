// apoapsis-sim bodies: the solar system as loaded and checked by the game.

#include <ostream>

#include "orbits/orbit_json.h"
#include "orbits/solar_system.h"
#include "sim_command.h"

namespace {

// Loads the solar system file and prints a summary of its bodies as one indented JSON array. It
// takes no positional argument: a stray word returns 2, and a file that cannot be loaded returns 1
// with the loader's reason.
int RunBodies(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    apo::sim::ArgReader reader(args);
    if (!reader.Positional({"--content-dir"}).empty()) {
        err << "apoapsis-sim bodies: unexpected argument (usage: bodies [--content-dir DIR])\n";
        return 2;
    }
    std::string path =
        apo::orbits::SolarSystem::FilePath(reader.Value("--content-dir").value_or(""));
    std::string error;
    auto system = apo::orbits::SolarSystem::LoadFile(path, &error);
    if (!system) {
        err << "apoapsis-sim bodies: " << error << "\n";
        return 1;
    }
    apo::json::Json list = apo::json::Json::array();
    // The array keeps the order of bodies(), which the help text gives as tree order.
    for (const auto* body : system->bodies()) list.push_back(apo::orbits::BodySummaryJson(*body));
    out << apo::json::Dump(list, 2) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND("bodies", "[--content-dir DIR]  the celestial bodies as a JSON array in tree order",
                RunBodies);
