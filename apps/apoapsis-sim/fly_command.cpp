// apoapsis-sim fly FILE: puts a design on the launch pad of the home body, flies it headless and
// prints one JSON line at t = 0, one per simulated second and one at the end.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "build/build_save.h"
#include "game/ref.h"
#include "orbits/solar_system.h"
#include "parts/flight_modules.h"
#include "parts/flight_pilot.h"
#include "parts/flight_readout.h"
#include "parts/flight_world.h"
#include "parts/part_database.h"
#include "sim_command.h"

namespace {

constexpr double kMaxSeconds = 86400;

bool ReadCheats(const std::string& list, std::string& bad) {
    std::stringstream in(list);
    std::string word;
    while (std::getline(in, word, ',')) {
        if (word == "nogravity")
            apo::game::Ref::noGravity = true;
        else if (word == "nodrag")
            apo::game::Ref::noDrag = true;
        else if (word == "infinitefuel")
            apo::game::Ref::infiniteFuel = true;
        else if (word == "unbreakable")
            apo::game::Ref::unbreakableParts = true;
        else if (!word.empty()) {
            bad = word;
            return false;
        }
    }
    return true;
}

// "T1:DEG1,T2:DEG2"
bool ReadSteer(const std::string& text, std::vector<std::pair<double, float>>& out) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) return false;
        auto t = apo::sim::ArgReader::Number(item.substr(0, colon));
        auto deg = apo::sim::ArgReader::Number(item.substr(colon + 1));
        if (!t || !deg || *t < 0 || std::fabs(*deg) > 360) return false;
        out.emplace_back(*t, float(*deg));
    }
    return !out.empty();
}

int RunFly(const apo::sim::Args& args, std::ostream& out, std::ostream& err) {
    using apo::sim::ArgReader;
    const char* usage =
        "apoapsis-sim fly: usage: fly FILE [--seconds S] [--throttle X] [--cheats LIST] "
        "[--stage-at T1,T2,...] [--steer T1:DEG1,...] [--content-dir DIR]\n";
    ArgReader reader(args);
    const auto words = reader.Positional(
        {"--seconds", "--throttle", "--cheats", "--stage-at", "--steer", "--content-dir"});
    if (words.size() != 1) {
        err << usage;
        return 2;
    }
    double seconds = 30;
    if (auto v = reader.Value("--seconds")) {
        auto n = ArgReader::Number(*v);
        if (!n || *n <= 0 || *n > kMaxSeconds) {
            err << "apoapsis-sim fly: --seconds must be a number above 0 and at most "
                << kMaxSeconds << "\n";
            return 2;
        }
        seconds = *n;
    }
    apo::parts::FlightPilot::Plan plan;
    if (auto v = reader.Value("--throttle")) {
        auto n = ArgReader::Number(*v);
        if (!n || *n < 0 || *n > 1) {
            err << "apoapsis-sim fly: --throttle must be a number from 0 to 1\n";
            return 2;
        }
        plan.throttle = float(*n);
    }
    if (auto v = reader.Value("--stage-at")) {
        auto list = ArgReader::NumberList(*v);
        if (!list || list->empty() ||
            std::any_of(list->begin(), list->end(), [](double t) { return t < 0; })) {
            err << "apoapsis-sim fly: --stage-at must be times in seconds, e.g. 20,45\n";
            return 2;
        }
        plan.stageAt = *list;
    }
    if (auto v = reader.Value("--steer"); v && !ReadSteer(*v, plan.steer)) {
        err << "apoapsis-sim fly: --steer must be TIME:DEGREES pairs, e.g. 5:10,20:45\n";
        return 2;
    }
    if (auto v = reader.Value("--cheats")) {
        std::string bad;
        if (!ReadCheats(*v, bad)) {
            err << "apoapsis-sim fly: unknown cheat '" << bad
                << "' (nogravity, nodrag, infinitefuel, unbreakable)\n";
            return 2;
        }
    }

    const std::string& path = words[0];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "apoapsis-sim fly: " << path << " is not a readable file\n";
        return 1;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > apo::build::BuildSave::kMaxTextBytes) {
        err << "apoapsis-sim fly: " << path << " is larger than a design can be ("
            << apo::build::BuildSave::kMaxTextBytes << " bytes)\n";
        return 1;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    auto design = apo::build::BuildSave::Parse(text.str(), &error);
    if (!design) {
        err << "apoapsis-sim fly: " << path << ": " << error << "\n";
        return 1;
    }
    const std::string contentDir = reader.Value("--content-dir").value_or("");
    apo::parts::RegisterFlightModules();
    auto database = apo::parts::PartDatabase::LoadContent(contentDir, &error);
    if (!database) {
        err << "apoapsis-sim fly: " << error << "\n";
        return 1;
    }
    auto system =
        apo::orbits::SolarSystem::LoadFile(apo::orbits::SolarSystem::FilePath(contentDir), &error);
    if (!system) {
        err << "apoapsis-sim fly: " << error << "\n";
        return 1;
    }

    apo::parts::FlightWorld world(*system, *database);
    if (!world.Launch(*design, &error)) {
        err << "apoapsis-sim fly: " << path << ": " << error << "\n";
        return 1;
    }
    apo::parts::FlightPilot pilot(world, plan);
    out << apo::json::Dump(apo::parts::FlightReadout::Of(world).ToJson()) << "\n";
    pilot.Start();
    const long steps = std::lround(std::ceil(seconds / world.StepSeconds() - 1e-6));
    const long perSecond = std::lround(1.0 / world.StepSeconds());
    for (long i = 1; i <= steps; ++i) {
        pilot.BeforeStep();
        world.Step();
        if (i % perSecond == 0 && i != steps)
            out << apo::json::Dump(apo::parts::FlightReadout::Of(world).ToJson()) << "\n";
    }
    out << apo::json::Dump(apo::parts::FlightReadout::Of(world).ToJson()) << "\n";
    return 0;
}

}  // namespace

APO_SIM_COMMAND(
    "fly",
    "FILE [--seconds S] [--throttle X] [--cheats LIST] [--stage-at T,...] [--steer T:DEG,...]  "
    "flies a design from the launch pad and prints its state once a second",
    RunFly);
